#pragma once

#include "console/kaldenocodec.h"
#include "console/kaldenomessages.h"

#include <QObject>
#include <QString>

class QTimer;
typedef struct hid_device_ hid_device; // as hidapi declares it

// The USB HID link to the console, and the only code that talks to it. While open it polls the
// console every millisecond without blocking, turns each input report into one signal per
// changed control (the codec says which), and sends LED, firmware version and switch state
// requests as output reports.
// Everything runs on the GUI thread; connect to its signals directly.
class kaldenocommunication : public QObject
{
    Q_OBJECT

public:
    static constexpr unsigned short kVendorId = 0x03EB;
    static constexpr unsigned short kProductId = 0x2402;
    static constexpr int kReportLength = KaldenoCodec::kReportLength;

    explicit kaldenocommunication(QObject* parent = nullptr);
    ~kaldenocommunication() override;

    // The link is open exactly while it holds a device handle.
    bool isOpen() const { return deviceHandle != nullptr; }
    // Why the last start() failed, as hidapi put it (may be empty); empty after a successful start.
    QString lastError() const { return openError; }

public slots:
    // Opens the console. False when there is none or it cannot be opened; the owner tells the
    // user (lastError() says why).
    bool start();
    bool stop();

    // Each write returns 0 when the whole report went out, -1 when the link is closed or the
    // write failed or was short.
    int led_write(led_st led);
    int led_blink_write(led_blink_st led);
    int kaldeno_led_write(uchar lednr, uchar color);
    int kaldeno_led_all_write(led_all_st leds);
    int kaldeno_led_blink_write(uchar lednr, uchar color_on, uchar color_off, uchar blink_speed);
    int kaldeno_firmware_version_request();
    int kaldeno_switch_change_request();

signals:
    void RXled(int nPackets);
    void press_stop_button();
    void switch_pressed(int n);
    void switch_released(int n);
    void encoder_increment();
    void encoder_decrement();
    // The pointers of these three point into the receive buffer and are valid only while the
    // signal is delivered.
    void led_event(led_st* led);
    void led_blink_event(led_blink_st* led);
    void fimware_version(firmware_version_response_st* version);
    void cue_pressed(int n);
    void cue_released(int n);
    void on_pressed(int n);
    void on_released(int n);
    void faderstart_pressed(int n);
    void faderstart_released(int n);
    void usb_controls_image_update(unsigned char* data);
    void non_stop_pressed();
    void non_stop_released();

private slots:
    void timerhandler();

private:
    int writeMessage(const KaldenoCodec::Message& message);
    void emitEvent(const KaldenoCodec::Event& event);

    hid_device* deviceHandle = nullptr;
    QString openError;
    QTimer* pollTimer;
    // The report being handled; cleared after each one. The pointers that led_event,
    // led_blink_event, fimware_version and usb_controls_image_update pass point into it.
    KaldenoCodec::Report rxBuffer{};
    // The last switch state message, against which the next switch change is compared.
    KaldenoCodec::Report previousState{};
};
