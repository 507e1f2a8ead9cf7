// SPDX-License-Identifier: GPL-3.0-or-later
// The report codec on any sequence of 9-byte reports. Besides not crashing, the events must tell
// the truth: a model of the console's controls, built only from the events seen and the full
// state answers (0x85) in between, must after every switch change report (0xC5) hold exactly the
// controls that report shows active. The bit layout is written out here from the protocol table,
// apart from the codec's own.
#include "fuzzcheck.h"

#include "core/console/kaldenocodec.h"

#include <array>
#include <cstring>
#include <variant>

namespace {

using KaldenoCodec::Event;

// Index 0 is the non-stop key; 1..25 the switches and the encoder switch; 28..39 the USB channel
// contacts. 26 and 27 (the encoder steps) stay false.
constexpr int kModelSize = 40;
using Model = std::array<bool, kModelSize>;

bool bit(const KaldenoCodec::Report& report, int byte, int position)
{
    return (report[byte] >> position) & 1;
}

Model controlsOf(const KaldenoCodec::Report& report)
{
    Model model{};
    for (int n = 1; n <= 24; ++n)
        model[n] = bit(report, 2 + (n - 1) / 8, (n - 1) % 8);
    model[25] = bit(report, 5, 0);
    model[0] = bit(report, 5, 1);
    for (int k = 0; k < 12; ++k) {
        const int channel = k / 3;
        const int contact = k % 3; // fader start, ON, CUE
        model[28 + k] = bit(report, 6 + channel / 2, (channel % 2) * 3 + contact);
    }
    return model;
}

// Applies a control event to the model: a control can only be pressed when it was not and released
// when it was.
void apply(const Event& event, Model& model)
{
    using Kind = Event::Kind;
    bool pressed = false;
    int index = event.source;
    switch (event.kind) {
    case Kind::SwitchPressed:
        pressed = true;
        FUZZ_REQUIRE(index >= 1 && index <= 25);
        break;
    case Kind::SwitchReleased:
        FUZZ_REQUIRE(index >= 1 && index <= 25);
        break;
    case Kind::NonStopPressed:
        pressed = true;
        FUZZ_REQUIRE(index == 0);
        break;
    case Kind::NonStopReleased:
        FUZZ_REQUIRE(index == 0);
        break;
    case Kind::FaderStartPressed:
    case Kind::OnPressed:
    case Kind::CuePressed:
        pressed = true;
        [[fallthrough]];
    case Kind::FaderStartReleased:
    case Kind::OnReleased:
    case Kind::CueReleased: {
        FUZZ_REQUIRE(index >= 28 && index <= 39);
        const int contact = (index - 28) % 3;
        const bool fader = event.kind == Kind::FaderStartPressed || event.kind == Kind::FaderStartReleased;
        const bool on = event.kind == Kind::OnPressed || event.kind == Kind::OnReleased;
        FUZZ_REQUIRE(contact == (fader ? 0 : on ? 1 : 2));
        break;
    }
    default:
        FUZZ_REQUIRE(!"a switch change report gives control events only");
    }
    FUZZ_REQUIRE(model[index] != pressed);
    model[index] = pressed;
}

Event::Kind expectedKind(unsigned char code)
{
    using Kind = Event::Kind;
    switch (code) {
    case 0x81:
        return Kind::FirmwareVersion;
    case 0x85:
        return Kind::SwitchState;
    case 0xC2:
        return Kind::LedEvent;
    case 0xC3:
        return Kind::LedBlinkEvent;
    case 0xC6:
        return Kind::EncoderIncrement;
    case 0xC7:
        return Kind::EncoderDecrement;
    default:
        return Kind::StopRequested;
    }
}

template<typename Record>
bool holdsRecordOf(const Event& event, const KaldenoCodec::Report& report)
{
    const Record* record = std::get_if<Record>(&event.payload);
    return record != nullptr && std::memcmp(record, report.data(), sizeof(Record)) == 0;
}

// The events of the console's records carry the record as received; every other event carries
// nothing.
bool payloadMatches(const Event& event, const KaldenoCodec::Report& report)
{
    using Kind = Event::Kind;
    switch (event.kind) {
    case Kind::FirmwareVersion:
        return holdsRecordOf<firmware_version_response_st>(event, report);
    case Kind::SwitchState:
        return holdsRecordOf<KaldenoCodec::Report>(event, report);
    case Kind::LedEvent:
        return holdsRecordOf<led_st>(event, report);
    case Kind::LedBlinkEvent:
        return holdsRecordOf<led_blink_st>(event, report);
    default:
        return std::holds_alternative<std::monostate>(event.payload);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzCheck::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    KaldenoCodec::Report state{};
    Model model{};
    for (size_t offset = 0; offset + KaldenoCodec::kReportLength <= size; offset += KaldenoCodec::kReportLength) {
        KaldenoCodec::Report report;
        std::copy(data + offset, data + offset + KaldenoCodec::kReportLength, report.begin());
        const KaldenoCodec::Report before = state;
        const KaldenoCodec::Decoded decoded = KaldenoCodec::decode(report, state);
        const KaldenoCodec::Events& events = decoded.events;
        for (const Event& event : events) {
            FUZZ_REQUIRE(!KaldenoCodec::describe(event).isEmpty());
            FUZZ_REQUIRE(payloadMatches(event, report));
        }

        const unsigned char code = report[1];
        FUZZ_REQUIRE(decoded.code == code);
        if (code == KaldenoCodec::kSwitchChangeEvent) {
            for (const Event& event : events)
                apply(event, model);
            FUZZ_REQUIRE(model == controlsOf(report));
            FUZZ_REQUIRE(state == report);
        } else if (code == KaldenoCodec::kIgnoredEvent) {
            FUZZ_REQUIRE(events.isEmpty());
            FUZZ_REQUIRE(state == before);
        } else {
            FUZZ_REQUIRE(events.size() == 1);
            FUZZ_REQUIRE(events.first().kind == expectedKind(code));
            if (code == KaldenoCodec::kSwitchStateResponse) {
                FUZZ_REQUIRE(state == report);
                model = controlsOf(report);
            } else {
                FUZZ_REQUIRE(state == before);
            }
        }
    }
    return 0;
}
