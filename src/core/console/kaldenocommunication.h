// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/kaldenocodec.h"
#include "core/console/kaldenomessages.h"
#include "core/expected.h"

#include <QObject>
#include <QString>

#include <memory>

class ConsoleTransport;

// The USB HID link to the console, and the only code that talks to it. While open it handles
// every input report as it arrives (its transport says when), one at a time and in order: one
// signal per changed control (the codec says which). It sends LED, firmware version and switch
// state requests as output reports.
// Everything runs on the GUI thread; connect to its signals directly.
class kaldenocommunication final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(kaldenocommunication)

public:
    static constexpr int kReportLength = KaldenoCodec::kReportLength;
    // Reports handled before the event loop gets its turn again; the rest wait for the next one,
    // so that a flood of reports cannot freeze the window.
    static constexpr int kMaxReportsPerWakeUp = 64;

    // Reaches the console through `transport`, which it keeps: the system's own, from
    // createConsoleTransport() (platform/consoletransportfactory.h), or a stand-in.
    explicit kaldenocommunication(std::unique_ptr<ConsoleTransport> transport, QObject* parent = nullptr);
    ~kaldenocommunication() override;

    bool isOpen() const;
    // Handles the reports waiting now, as their arrival would, one at a time and in order. For
    // long work on the GUI thread (building a form), so that a key does not wait for it. Closed, or
    // inside a report's own handling, it reads nothing: the reports wait until that report is done.
    void letWaitingReportsThrough();
    // Why the last start() failed (may be empty); empty after a successful start.
    QString lastError() const { return openError; }

public slots:
    // Opens the console. False when there is none or it cannot be opened; the owner tells the
    // user (lastError() says why).
    bool start();
    // Opens the console again after it was lost, or says why not. As start(), except that the
    // first switch state message received becomes the reference silently (normally the answer to
    // the switch state request): the state from before the loss would report as presses and
    // releases what happened while the console was away.
    Expected<void> reopen();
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
    // The console went away (a failed read, or the system hung the device up); press_stop_button()
    // follows at once.
    void console_lost();
    void press_stop_button();
    void switch_pressed(int n);
    void switch_released(int n);
    void encoder_increment();
    void encoder_decrement();
    // The pointers of these three, and that of usb_controls_image_update, point to the event's own
    // copy of the received record and are valid only while the signal is delivered.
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
    // Handles the reports that are waiting, one at a time; runs when the transport says so. While
    // it runs, no further report is read, even by a nested event loop of a slot.
    void timerhandler();

private:
    void handleWaitingReports();
    Expected<void> openTransport();
    int writeMessage(const KaldenoCodec::Message& message);
    void emitEvent(KaldenoCodec::Event& event);
    KaldenoCodec::Events decodeReport();

    // A child of the link, so that it goes with it (after the destructor's stop()).
    ConsoleTransport* transport;
    QString openError;
    // Counts opens and closes, so that report handling notices a slot that closed or reopened
    // the link meanwhile.
    quint64 connection = 0;
    // A report is being handled (its slots may be running a nested event loop).
    bool handlingReports = false;
    // The transport was paused because it announced reports while one was being handled.
    bool pausedWhileHandling = false;
    // Set by reopen(): the next switch state message is the reference, not a change.
    bool awaitingReference = false;
    // The report being handled; cleared after each one.
    KaldenoCodec::Report rxBuffer{};
    // The last switch state message, against which the next switch change is compared.
    KaldenoCodec::Report previousState{};
};
