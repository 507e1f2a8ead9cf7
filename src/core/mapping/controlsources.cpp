// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/controlsources.h"

#include <QCoreApplication>

namespace ControlSources {
namespace {

// "USB2 ON" for source 32.
QString usbName(int source)
{
    // The array is indexed by the UsbControl value. For source 32: channel (32 - 28) / 3 + 1 = 2
    // and control (32 - 28) % 3 = 1, which gives "USB2 ON".
    static const char* const controls[] = {"faderstart", "ON", "CUE"};
    return QStringLiteral("USB%1 %2")
        .arg(usbChannel(source))
        .arg(QLatin1String(controls[static_cast<int>(usbControl(source))]));
}

} // namespace

bool isValid(int source)
{
    return source >= 1 && source <= kSourceCount;
}

int databaseIndex(int source)
{
    // Source 1 gives 0 and source 39 gives 38; 0, 40 and negative values give -1.
    return isValid(source) ? source - 1 : -1;
}

// The inverse of databaseIndex() over the full range 0..38. Indexes 27..38 map to the USB sources
// 28..39, which have no database entry.
int sourceForIndex(int databaseindex)
{
    // Compared before adding, so that no index overflows.
    return databaseindex >= 0 && databaseindex < kSourceCount ? databaseindex + 1 : 0;
}

bool hasEntry(int source)
{
    // Narrower than isValid(): sources 28..39 are valid but have no entry.
    return source >= 1 && source <= kEntryCount;
}

bool isEntryIndex(int databaseindex)
{
    return databaseindex >= 0 && databaseindex < kEntryCount;
}

QString entryName(int source)
{
    // The source number itself fills %1, so source 5 reads "Switch 5".
    if (isSwitch(source))
        return QCoreApplication::translate("ControlSources", "Switch %1").arg(source);
    switch (source) {
    case kEncoderSwitch:
        return QCoreApplication::translate("ControlSources", "Encoder Switch");
    case kEncoderIncrement:
        return QCoreApplication::translate("ControlSources", "Encoder Increment");
    case kEncoderDecrement:
        return QCoreApplication::translate("ControlSources", "Encoder Decrement");
    default:
        return QString();
    }
}

QString pressedCaption(int source)
{
    if (isSwitch(source))
        return QCoreApplication::translate("ControlSources", "Switch %1 (P)").arg(source);
    // Only the " (P)" suffix is added. The USB name itself is built from untranslated parts.
    if (isUsbSource(source))
        return usbName(source) + QStringLiteral(" (P)");
    switch (source) {
    case kEncoderSwitch:
        return QCoreApplication::translate("ControlSources", "Encoder switch (P)");
    case kEncoderIncrement:
        // The encoder steps get no "(P)" suffix, because they have only this one action.
        return QCoreApplication::translate("ControlSources", "Encoder increment");
    case kEncoderDecrement:
        return QCoreApplication::translate("ControlSources", "Encoder decrement");
    default:
        return QString();
    }
}

QString releasedCaption(int source)
{
    if (isSwitch(source))
        return QCoreApplication::translate("ControlSources", "Switch %1 (R)").arg(source);
    if (isUsbSource(source))
        return usbName(source) + QStringLiteral(" (R)");
    // The encoder steps (26, 27) and invalid sources fall through to the empty text.
    if (source == kEncoderSwitch)
        return QCoreApplication::translate("ControlSources", "Encoder switch (R)");
    return QString();
}

bool isEncoderStep(int source)
{
    return source == kEncoderIncrement || source == kEncoderDecrement;
}

bool hasReleasedAction(int source)
{
    return isValid(source) && !isEncoderStep(source);
}

int usbSource(int channel, UsbControl control)
{
    if (channel < 1 || channel > kUsbChannelCount)
        return 0;
    // Example: channel 4, Cue gives 28 + 3 * 3 + 2 = 39, the last source.
    return kFirstUsbSource + kContactsPerChannel * (channel - 1) + static_cast<int>(control);
}

bool isSwitch(int source)
{
    return source >= 1 && source <= kSwitchCount;
}

bool isUsbSource(int source)
{
    return source >= kFirstUsbSource && source <= kSourceCount;
}

int usbChannel(int source)
{
    // Example: source 39 gives (39 - 28) / 3 + 1 = 4.
    return isUsbSource(source) ? (source - kFirstUsbSource) / kContactsPerChannel + 1 : 0;
}

UsbControl usbControl(int source)
{
    // FaderStart is also the answer for any non-USB source, so it cannot be told apart from a real
    // fader-start contact without checking isUsbSource().
    if (!isUsbSource(source))
        return UsbControl::FaderStart;
    return static_cast<UsbControl>((source - kFirstUsbSource) % kContactsPerChannel);
}

} // namespace ControlSources
