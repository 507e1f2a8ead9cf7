#include "console/kaldenocommunication.h"

#include "mapping/controlsources.h"

#include <QDebug>
#include <QTimer>

#include <hidapi.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace {

constexpr int kPollIntervalMs = 1;
constexpr int kMessageLength = kaldenocommunication::kReportLength - 1;

// Message codes, byte 1 of a message.
enum : unsigned char
{
    kFirmwareVersionRequest = 0x41,
    kSwitchStateRequest = 0x45,
    kFirmwareVersionResponse = 0x81,
    kSwitchStateResponse = 0x85,
    kLedEvent = 0xC2,
    kLedBlinkEvent = 0xC3,
    kIgnoredEvent = 0xC4,
    kSwitchChangeEvent = 0xC5,
    kEncoderIncrement = 0xC6,
    kEncoderDecrement = 0xC7,
};

// Bits of a switch state message that stand for a control; the others are carried along in the
// reference state but never reported.
constexpr unsigned char kControlBits[kaldenocommunication::kReportLength] = {
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x03, 0x3F, 0x3F, 0x00,
};
constexpr int kFirstStateByte = 2;
constexpr int kLastStateByte = 7;

// The USB channels' contacts from byte 6 on: fader start, ON, CUE for each channel, two
// channels per byte.
constexpr int kContactsPerChannel = 3;
constexpr int kChannelsPerByte = 2;

template<typename Record>
const unsigned char* bytesOf(const Record& record)
{
    static_assert(std::is_trivially_copyable<Record>::value && std::is_standard_layout<Record>::value,
                  "console records are sent byte for byte");
    return reinterpret_cast<const unsigned char*>(&record);
}

} // namespace

kaldenocommunication::kaldenocommunication(QObject* parent)
    : QObject(parent)
    , pollTimer(new QTimer(this))
{
    pollTimer->setTimerType(Qt::PreciseTimer);
    connect(pollTimer, &QTimer::timeout, this, &kaldenocommunication::timerhandler);
}

kaldenocommunication::~kaldenocommunication()
{
    kaldeno_led_write(kAllLeds, 0);
    stop();
}

bool kaldenocommunication::start()
{
    deviceHandle = hid_open(kVendorId, kProductId, nullptr);
    if (deviceHandle == nullptr) {
        // The owner's message cannot tell a missing console from one the user may not open (no
        // udev rule); the log can.
        openError = QString::fromWCharArray(hid_error(nullptr));
        qWarning().noquote() << "Console not opened:" << openError;
        return false;
    }
    openError.clear();
    hid_set_nonblocking(deviceHandle, 1);
    pollTimer->start(kPollIntervalMs);
    return true;
}

bool kaldenocommunication::stop()
{
    kaldeno_led_write(kAllLeds, 0);
    pollTimer->stop();
    if (deviceHandle != nullptr)
        hid_close(deviceHandle);
    deviceHandle = nullptr;
    return hid_exit() == 0;
}

int kaldenocommunication::writeMessage(const unsigned char* message, int length)
{
    if (deviceHandle == nullptr)
        return -1;
    // Report ID 0 first: the console's reports carry no ID. Unused message bytes stay 0.
    unsigned char report[kReportLength] = {};
    std::memcpy(report + 1, message, static_cast<size_t>(std::min(length, kMessageLength)));
    return hid_write(deviceHandle, report, sizeof report) == kReportLength ? 0 : -1;
}

int kaldenocommunication::led_write(led_st led)
{
    return writeMessage(bytesOf(led), sizeof led);
}

int kaldenocommunication::led_blink_write(led_blink_st led)
{
    return writeMessage(bytesOf(led), sizeof led);
}

int kaldenocommunication::kaldeno_led_write(uchar lednr, uchar color)
{
    led_st led;
    led.lednr = lednr;
    led.color = color;
    return led_write(led);
}

int kaldenocommunication::kaldeno_led_all_write(led_all_st leds)
{
    return writeMessage(bytesOf(leds), sizeof leds);
}

int kaldenocommunication::kaldeno_led_blink_write(uchar lednr, uchar color_on, uchar color_off, uchar blink_speed)
{
    led_blink_st led;
    led.lednr = lednr;
    led.color_on = color_on;
    led.color_off = color_off;
    led.blink_speed = blink_speed;
    return led_blink_write(led);
}

int kaldenocommunication::kaldeno_firmware_version_request()
{
    const unsigned char message[] = {2, kFirmwareVersionRequest};
    return writeMessage(message, sizeof message);
}

int kaldenocommunication::kaldeno_switch_change_request()
{
    const unsigned char message[] = {2, kSwitchStateRequest};
    return writeMessage(message, sizeof message);
}

void kaldenocommunication::timerhandler()
{
    // Only the poll timer calls this, and it runs only while open; hidapi must never get a null handle.
    if (deviceHandle == nullptr)
        return;
    const int received = hid_read(deviceHandle, rxBuffer, kReportLength);
    if (received == 0)
        return;
    emit RXled(0);
    // A failed read (the console was unplugged) is answered like an unknown message: it asks
    // the owner to stop the link.
    dispatchReport(received < 0 ? 0x00 : rxBuffer[1]);
    std::fill(std::begin(rxBuffer), std::end(rxBuffer), 0);
}

void kaldenocommunication::dispatchReport(unsigned char code)
{
    switch (code) {
    case kFirmwareVersionResponse:
        emit fimware_version(reinterpret_cast<firmware_version_response_st*>(rxBuffer));
        break;
    case kSwitchStateResponse:
        std::copy(std::begin(rxBuffer), std::end(rxBuffer), std::begin(previousState));
        emit usb_controls_image_update(rxBuffer);
        break;
    case kLedEvent:
        emit led_event(reinterpret_cast<led_st*>(rxBuffer));
        break;
    case kLedBlinkEvent:
        emit led_blink_event(reinterpret_cast<led_blink_st*>(rxBuffer));
        break;
    case kIgnoredEvent:
        break;
    case kSwitchChangeEvent:
        emitSwitchStateChanges();
        std::copy(std::begin(rxBuffer), std::end(rxBuffer), std::begin(previousState));
        break;
    case kEncoderIncrement:
        emit encoder_increment();
        break;
    case kEncoderDecrement:
        emit encoder_decrement();
        break;
    default:
        emit press_stop_button();
        break;
    }
}

// Switches 1 to 24 first, then the encoder switch, the non-stop key and the USB channels:
// bytes in ascending order, bits in ascending order within a byte.
void kaldenocommunication::emitSwitchStateChanges()
{
    for (int byte = kFirstStateByte; byte <= kLastStateByte; ++byte) {
        const unsigned changed = (rxBuffer[byte] ^ previousState[byte]) & kControlBits[byte];
        if (changed == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            const unsigned mask = 1u << bit;
            if (changed & mask)
                emitControl(byte, bit, (rxBuffer[byte] & mask) != 0);
        }
    }
}

void kaldenocommunication::emitControl(int byte, int bit, bool pressed)
{
    if (byte < 5) {
        const int n = (byte - kFirstStateByte) * 8 + bit + 1;
        if (pressed)
            emit switch_pressed(n);
        else
            emit switch_released(n);
        return;
    }
    if (byte == 5) {
        if (bit == 0 && pressed)
            emit switch_pressed(ControlSources::kEncoderSwitch);
        else if (bit == 0)
            emit switch_released(ControlSources::kEncoderSwitch);
        else if (pressed)
            emit non_stop_pressed();
        else
            emit non_stop_released();
        return;
    }
    const int channel = (byte - 6) * kChannelsPerByte + bit / kContactsPerChannel + 1;
    const auto contact = static_cast<ControlSources::UsbControl>(bit % kContactsPerChannel);
    const int n = ControlSources::usbSource(channel, contact);
    switch (contact) {
    case ControlSources::UsbControl::FaderStart:
        if (pressed)
            emit faderstart_pressed(n);
        else
            emit faderstart_released(n);
        break;
    case ControlSources::UsbControl::On:
        if (pressed)
            emit on_pressed(n);
        else
            emit on_released(n);
        break;
    case ControlSources::UsbControl::Cue:
        if (pressed)
            emit cue_pressed(n);
        else
            emit cue_released(n);
        break;
    }
}
