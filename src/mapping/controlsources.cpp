/*
 * Translates control source numbers, counted from 1 up to kSourceCount, into mapping database
 * indexes and into the captions shown for their pressed and released actions. Sources 1 to 24 are
 * switches and the encoder has three sources of its own. The USB sources start at kFirstUsbSource
 * in groups of three per channel. Only sources up to kEntryCount have a database entry, while
 * captions and validity cover the full source range.
 */
#include "mapping/controlsources.h"

namespace ControlSources {
namespace {

constexpr int kSwitchCount = 24;

bool isUsbSource(int source)
{
    // The USB range runs up to the last source.
    return source >= kFirstUsbSource && source <= kSourceCount;
}

// "USB2 ON" for source 32.
QString usbName(int source)
{
    // offset / 3 picks the channel, counted from 1, and offset % 3 picks the control within that
    // channel's group.
    const int offset = source - kFirstUsbSource;
    const int channel = offset / 3 + 1;
    static const char* const controls[] = {"faderstart", "ON", "CUE"};
    return QStringLiteral("USB%1 %2").arg(channel).arg(QLatin1String(controls[offset % 3]));
}

} // namespace

bool isValid(int source)
{
    return source >= 1 && source <= kSourceCount;
}

int databaseIndex(int source)
{
    return isValid(source) ? source - 1 : -1;
}

// Inverse of databaseIndex: index 0 gives source 1, and an index outside the sources gives 0.
int sourceForIndex(int databaseindex)
{
    return isValid(databaseindex + 1) ? databaseindex + 1 : 0;
}

bool hasEntry(int source)
{
    return source >= 1 && source <= kEntryCount;
}

// USB sources get no entry name; only the switch range and the three encoder cases are named.
QString entryName(int source)
{
    if (source >= 1 && source <= kSwitchCount)
        return QStringLiteral("Switch %1").arg(source);
    switch (source) {
    case kEncoderSwitch:
        return QStringLiteral("Encoder Switch");
    case kEncoderIncrement:
        return QStringLiteral("Encoder Increment");
    case kEncoderDecrement:
        return QStringLiteral("Encoder Decrement");
    default:
        return QString();
    }
}

QString pressedCaption(int source)
{
    if (source >= 1 && source <= kSwitchCount)
        return QStringLiteral("Switch %1 (P)").arg(source);
    if (isUsbSource(source))
        return usbName(source) + QStringLiteral(" (P)");
    switch (source) {
    case kEncoderSwitch:
        return QStringLiteral("Encoder switch (P)");
    // Increment and decrement carry no (P) mark because they have no released action, as
    // hasReleasedAction reports.
    case kEncoderIncrement:
        return QStringLiteral("Encoder increment");
    case kEncoderDecrement:
        return QStringLiteral("Encoder decrement");
    default:
        return QString();
    }
}

QString releasedCaption(int source)
{
    if (source >= 1 && source <= kSwitchCount)
        return QStringLiteral("Switch %1 (R)").arg(source);
    if (isUsbSource(source))
        return usbName(source) + QStringLiteral(" (R)");
    if (source == kEncoderSwitch)
        return QStringLiteral("Encoder switch (R)");
    return QString();
}

bool hasReleasedAction(int source)
{
    return isValid(source) && source != kEncoderIncrement && source != kEncoderDecrement;
}

int usbSource(int channel, UsbControl control)
{
    // Inverse of usbName: the control's value is its place in the group of three. Channel 2 with a
    // control valued 1 gives kFirstUsbSource + 4. A channel outside 1 to kUsbChannelCount gives 0,
    // which isValid refuses.
    if (channel < 1 || channel > kUsbChannelCount)
        return 0;
    return kFirstUsbSource + 3 * (channel - 1) + static_cast<int>(control);
}

} // namespace ControlSources
