// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/kaldenomessages.h"
#include "core/mapping/controlsources.h"

#include <QString>
#include <QVector>

#include <array>
#include <variant>

// The console's byte layout, and the only code that knows it: decoding an input report into the
// control events it stands for, and encoding every message the program sends. Pure functions of
// their arguments: no device, no timer, no signal.
namespace KaldenoCodec {

// The console's USB identity; the first attached device with it is the console.
constexpr unsigned short kVendorId = 0x03EB;
constexpr unsigned short kProductId = 0x2402;

// Report ID byte plus 8 message bytes. The installed hidapi cannot tell an opened device's report
// lengths, and the console's are this size in both directions.
constexpr int kReportLength = 9;
constexpr int kMessageLength = 8;

// A received report: hidapi delivers the 8 message bytes at 0..7 (it drops the zero report ID),
// byte 8 stays 0. Byte 1 is the message code.
using Report = std::array<unsigned char, kReportLength>;
// The 8 bytes of a message the program sends; unused bytes are 0.
using Message = std::array<unsigned char, kMessageLength>;

// Message codes, byte 1 of a message. The LED records' codes are their `code` defaults in
// kaldenomessages.h.
enum MessageCode : unsigned char
{
    kFirmwareVersionRequest = 0x41,
    kSwitchStateRequest = 0x45,
    kFirmwareVersionResponse = 0x81,
    kSwitchStateResponse = 0x85,
    kLedEvent = 0xC2,
    kLedBlinkEvent = 0xC3,
    kIgnoredEvent = 0xC4,
    kSwitchChangeEvent = 0xC5,
    kEncoderIncrementEvent = 0xC6,
    kEncoderDecrementEvent = 0xC7,
};

// LED colour codes. Which colour the console shows for 1..3 is its own; the program lights a
// switch by what its mapping holds.
enum LedColor : unsigned char
{
    kLedOff = 0,
    kLedReleasedAction = 1,
    kLedPressedAction = 2,
    kLedBothActions = 3,
};

// Blink speed codes, passed through to the console: all LEDs while quick learn waits for a
// control, and the learned switch while its action is being chosen.
enum BlinkSpeed : unsigned char
{
    kBlinkWaiting = 1,
    kBlinkLearned = 2,
};

// One thing a report stands for. `source` is the control source number for the switch, encoder
// switch and USB channel events, 0 otherwise. The events of the console's records carry a copy of
// their record, so they stay whole whatever becomes of the report they came from.
struct Event
{
    enum class Kind
    {
        FirmwareVersion, // 0x81; the payload is the firmware_version_response_st
        SwitchState,     // 0x85: the full state, which becomes the reference state; the payload is its Report
        LedEvent,        // 0xC2; the payload is the led_st
        LedBlinkEvent,   // 0xC3; the payload is the led_blink_st
        SwitchPressed,   // switches 1..24 and the encoder switch (25)
        SwitchReleased,
        EncoderIncrement, // 0xC6
        EncoderDecrement, // 0xC7
        NonStopPressed,
        NonStopReleased,
        FaderStartPressed, // USB channel contacts, sources 28..39
        FaderStartReleased,
        OnPressed,
        OnReleased,
        CuePressed,
        CueReleased,
        StopRequested, // a code the program does not handle, or a failed read
    };
    using Payload = std::variant<std::monostate, firmware_version_response_st, Report, led_st, led_blink_st>;

    Kind kind;
    int source = 0;
    // The record as received, byte for byte (its `code` is the received message code); empty for
    // the kinds without one.
    Payload payload{};
};
using Events = QVector<Event>;

// One received report: its message code (byte 1, any value, also one the program does not
// handle) and its events, in the order the link emits them.
struct Decoded
{
    MessageCode code;
    Events events;
};

// Decodes one received report given `state`, the last switch state seen. `state` is updated as the
// console protocol asks: replaced by a full state (0x85) and by a switch change (0xC5) after
// comparing against it, untouched otherwise. A switch change reports each control whose bit
// differs, switches 1..24 first, then the encoder switch, the non-stop key and the USB channel
// contacts; bits that stand for no control are carried into `state` but never reported.
Decoded decode(const Report& report, Report& state);

// The event list of a failed read: the link must stop.
Events failedRead();

// "switch_pressed(3)", "encoder_increment()", ...: the link's signal for the event.
QString describe(const Event& event);

// Whether a full state (or switch change) message shows `source` pressed or active: switches
// 1..24, the encoder switch (25) and the USB channel contacts (28..39); false for other sources.
bool controlActive(const unsigned char* state, int source);
// Whether a full state (or switch change) message shows the non-stop key active.
bool nonStopActive(const unsigned char* state);

// Outgoing messages.
led_st ledRecord(unsigned char lednr, unsigned char color);
led_blink_st ledBlinkRecord(unsigned char lednr, unsigned char colorOn, unsigned char colorOff,
                            unsigned char blinkSpeed);
Message firmwareVersionRequest();
Message switchStateRequest();
// The bytes of a message record as sent: the record, then zeros.
Message messageOf(const led_st& led);
Message messageOf(const led_blink_st& led);
Message messageOf(const led_all_st& leds);
// The output report for hidapi: report ID 0, then the message.
Report outputReport(const Message& message);

// The colour of a switch LED for a switch whose pressed and released actions have a key or not.
LedColor switchLedColor(bool pressedHasKey, bool releasedHasKey);
// All 24 switch LED colours in one message: switch N (1..24) at colors[N - 1].
led_all_st ledAllMessage(const std::array<LedColor, ControlSources::kSwitchCount>& colors);

} // namespace KaldenoCodec
