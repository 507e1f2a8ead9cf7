// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/kaldenocodec.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace KaldenoCodec {

namespace {

using ControlSources::UsbControl;

// Where a control sits in a switch state message (a set bit means pressed or active):
//   bytes 2..4   switches 1..24, bit 0 of byte 2 is switch 1
//   byte 5       bit 0 the encoder switch, bit 1 the non-stop key
//   bytes 6, 7   the USB channels' contacts, two channels per byte: fader start, ON, CUE of
//                channel 1 in bits 0..2 of byte 6, channel 2 in bits 3..5, channels 3 and 4 in
//                byte 7
constexpr int kFirstSwitchByte = 2;
constexpr int kEncoderByte = 5;
constexpr int kEncoderSwitchBit = 0;
constexpr int kNonStopBit = 1;
constexpr int kFirstUsbByte = 6;
constexpr int kChannelsPerByte = 2;

// A bit in the switch state message. Byte -1 marks a source with no bit, and bitSet reads it as
// not set.
struct BitPosition
{
    int byte = -1;
    int bit = 0;
};

// Switch 10 lands at byte 2 + 9 / 8 = 3, bit 9 % 8 = 1. For a USB contact, the channel picks the
// byte and the half within it, and the contact's UsbControl value is its offset inside that
// channel's kContactsPerChannel bits.
BitPosition positionOf(int source)
{
    if (ControlSources::isSwitch(source))
        return {kFirstSwitchByte + (source - 1) / 8, (source - 1) % 8};
    if (source == ControlSources::kEncoderSwitch)
        return {kEncoderByte, kEncoderSwitchBit};
    if (ControlSources::isUsbSource(source)) {
        const int channel = ControlSources::usbChannel(source) - 1;
        return {kFirstUsbByte + channel / kChannelsPerByte,
                (channel % kChannelsPerByte) * ControlSources::kContactsPerChannel +
                    static_cast<int>(ControlSources::usbControl(source))};
    }
    // Every other source gets the default position, byte -1.
    return {};
}

bool bitSet(const unsigned char* state, BitPosition position)
{
    // Only the lower bound is checked: the guard keeps state[-1] from being read. The positions
    // passed here come from positionOf or the fixed non-stop bit.
    return position.byte >= 0 && (state[position.byte] >> position.bit) & 1;
}

// Every control of a switch state message in the order a change is reported: by byte, then by
// bit. The non-stop key (no source number) is marked by source 0.
struct ReportedControl
{
    int source;
    BitPosition position;
};

// Sources 1..kEncoderSwitch, then the non-stop key, then the USB range: this list's order is the
// order in which appendSwitchChanges reports changes.
QVector<ReportedControl> reportedControls()
{
    QVector<ReportedControl> controls;
    for (int source = 1; source <= ControlSources::kEncoderSwitch; ++source)
        controls.append(ReportedControl{source, positionOf(source)});
    controls.append(ReportedControl{0, {kEncoderByte, kNonStopBit}});
    for (int source = ControlSources::kFirstUsbSource; source <= ControlSources::kSourceCount; ++source)
        controls.append(ReportedControl{source, positionOf(source)});
    return controls;
}

// Source 0 is the non-stop key. Every other non-USB source, the encoder switch included, reports
// as a switch under its own source number.
Event controlEvent(int source, bool pressed)
{
    using Kind = Event::Kind;
    if (source == 0)
        return {pressed ? Kind::NonStopPressed : Kind::NonStopReleased, 0};
    if (!ControlSources::isUsbSource(source))
        return {pressed ? Kind::SwitchPressed : Kind::SwitchReleased, source};
    switch (ControlSources::usbControl(source)) {
    case UsbControl::FaderStart:
        return {pressed ? Kind::FaderStartPressed : Kind::FaderStartReleased, source};
    case UsbControl::On:
        return {pressed ? Kind::OnPressed : Kind::OnReleased, source};
    case UsbControl::Cue:
        // Cue leaves the switch so that the final return serves it and every path returns a value.
        break;
    }
    return {pressed ? Kind::CuePressed : Kind::CueReleased, source};
}

void appendSwitchChanges(const Report& report, const Report& previous, Events& events)
{
    // Built once, on the first call, and shared by every later decode.
    static const QVector<ReportedControl> controls = reportedControls();
    for (const ReportedControl& control : controls) {
        const bool now = bitSet(report.data(), control.position);
        // Each control whose bit differs gives one event, with true meaning pressed. Bits that
        // belong to no listed control never produce one.
        if (now != bitSet(previous.data(), control.position))
            events.append(controlEvent(control.source, now));
    }
}

template<typename Record>
Message recordMessage(const Record& record)
{
    // A byte copy of the record is meaningful only for a trivially copyable, standard-layout type,
    // and the size bound keeps the copy inside the 8 message bytes.
    static_assert(std::is_trivially_copyable<Record>::value && std::is_standard_layout<Record>::value &&
                      sizeof(Record) <= kMessageLength,
                  "console records are sent byte for byte");
    // Zero-initialized, so the bytes past the record go out as 0.
    Message message{};
    std::memcpy(message.data(), &record, sizeof record);
    return message;
}

// A record as it arrived: the first bytes of the report, copied out of it.
template<typename Record>
Record recordOf(const Report& report)
{
    static_assert(std::is_trivially_copyable<Record>::value && std::is_standard_layout<Record>::value &&
                      sizeof(Record) <= kReportLength,
                  "console records are received byte for byte");
    Record record;
    std::memcpy(&record, report.data(), sizeof record);
    return record;
}

Message shortMessage(unsigned char code)
{
    // Byte 0 is 2 and byte 1 the code; the remaining six bytes are zero-initialized.
    return Message{2, code};
}

} // namespace

Decoded decode(const Report& report, Report& state)
{
    using Kind = Event::Kind;
    const MessageCode code = static_cast<MessageCode>(report[1]);
    switch (code) {
    case kFirmwareVersionResponse:
        return {code, {{Kind::FirmwareVersion, 0, recordOf<firmware_version_response_st>(report)}}};
    case kSwitchStateResponse:
        // A full state becomes the reference before any event is emitted; the event carries its
        // own copy of the report.
        state = report;
        return {code, {{Kind::SwitchState, 0, report}}};
    case kLedEvent:
        return {code, {{Kind::LedEvent, 0, recordOf<led_st>(report)}}};
    case kLedBlinkEvent:
        return {code, {{Kind::LedBlinkEvent, 0, recordOf<led_blink_st>(report)}}};
    // The code comes back with an empty event list rather than a stop request.
    case kIgnoredEvent:
        return {code, {}};
    case kSwitchChangeEvent: {
        Events events;
        // The comparison comes before the replacement: swapping these two lines would compare the
        // report with itself and find no change.
        appendSwitchChanges(report, state, events);
        state = report;
        return {code, std::move(events)};
    }
    case kEncoderIncrementEvent:
        return {code, {{Kind::EncoderIncrement}}};
    case kEncoderDecrementEvent:
        return {code, {{Kind::EncoderDecrement}}};
    default:
        // Any code not listed, for example 0x00, decodes as a stop request, the same events as a
        // failed read.
        return {code, failedRead()};
    }
}

Events failedRead()
{
    return {{Event::Kind::StopRequested}};
}

QString describe(const Event& event)
{
    using Kind = Event::Kind;
    // Set only for the kinds that carry a source, since every other kind returns from its case.
    // For SwitchPressed with source 3 this builds switch_pressed(3).
    const char* name = "";
    switch (event.kind) {
    case Kind::FirmwareVersion:
        return QStringLiteral("fimware_version()");
    case Kind::SwitchState:
        return QStringLiteral("usb_controls_image_update()");
    case Kind::LedEvent:
        return QStringLiteral("led_event()");
    case Kind::LedBlinkEvent:
        return QStringLiteral("led_blink_event()");
    case Kind::EncoderIncrement:
        return QStringLiteral("encoder_increment()");
    case Kind::EncoderDecrement:
        return QStringLiteral("encoder_decrement()");
    case Kind::NonStopPressed:
        return QStringLiteral("non_stop_pressed()");
    case Kind::NonStopReleased:
        return QStringLiteral("non_stop_released()");
    case Kind::StopRequested:
        return QStringLiteral("press_stop_button()");
    case Kind::SwitchPressed:
        name = "switch_pressed";
        break;
    case Kind::SwitchReleased:
        name = "switch_released";
        break;
    case Kind::FaderStartPressed:
        name = "faderstart_pressed";
        break;
    case Kind::FaderStartReleased:
        name = "faderstart_released";
        break;
    case Kind::OnPressed:
        name = "on_pressed";
        break;
    case Kind::OnReleased:
        name = "on_released";
        break;
    case Kind::CuePressed:
        name = "cue_pressed";
        break;
    case Kind::CueReleased:
        name = "cue_released";
        break;
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(event.source);
}

bool controlActive(const unsigned char* state, int source)
{
    // A source that positionOf does not place yields byte -1, and so false.
    return bitSet(state, positionOf(source));
}

bool nonStopActive(const unsigned char* state)
{
    return bitSet(state, {kEncoderByte, kNonStopBit});
}

led_st ledRecord(unsigned char lednr, unsigned char color)
{
    // Only lednr and color are set here; the message code is the record's own default.
    led_st led;
    led.lednr = lednr;
    led.color = color;
    return led;
}

led_blink_st ledBlinkRecord(unsigned char lednr, unsigned char colorOn, unsigned char colorOff,
                            unsigned char blinkSpeed)
{
    led_blink_st led;
    led.lednr = lednr;
    led.color_on = colorOn;
    led.color_off = colorOff;
    led.blink_speed = blinkSpeed;
    return led;
}

Message firmwareVersionRequest()
{
    return shortMessage(kFirmwareVersionRequest);
}

Message switchStateRequest()
{
    return shortMessage(kSwitchStateRequest);
}

Message messageOf(const led_st& led)
{
    return recordMessage(led);
}

Message messageOf(const led_blink_st& led)
{
    return recordMessage(led);
}

Message messageOf(const led_all_st& leds)
{
    return recordMessage(leds);
}

Report outputReport(const Message& message)
{
    // A report of 9 zeros. The message fills bytes 1..8, leaving byte 0 as report ID 0.
    Report report{};
    std::copy(message.begin(), message.end(), report.begin() + 1);
    return report;
}

LedColor switchLedColor(bool pressedHasKey, bool releasedHasKey)
{
    // The two action bits combine: keys on both actions give 2 | 1 = 3, kLedBothActions, and keys
    // on neither give kLedOff.
    return static_cast<LedColor>((pressedHasKey ? kLedPressedAction : kLedOff) |
                                 (releasedHasKey ? kLedReleasedAction : kLedOff));
}

led_all_st ledAllMessage(const std::array<LedColor, ControlSources::kSwitchCount>& colors)
{
    // Four 2-bit codes per byte: switch N at byte (N - 1) / 4, bits 2 * ((N - 1) % 4).
    led_all_st leds;
    // Switch 6 (index 5) goes to byte 5 / 4 = 1 at shift 2 * (5 % 4) = 2. The 0x03 mask keeps a
    // code above 3 from spilling into the next switch's bits.
    for (int index = 0; index < ControlSources::kSwitchCount; ++index)
        leds.colors[index / 4] |= static_cast<unsigned char>((colors[index] & 0x03) << (2 * (index % 4)));
    return leds;
}

} // namespace KaldenoCodec
