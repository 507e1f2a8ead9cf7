// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/kaldenocommunication.h"

#include "core/console/consoletransport.h"

#include <QDebug>

#include <variant>

kaldenocommunication::kaldenocommunication(std::unique_ptr<ConsoleTransport> consoleTransport, QObject* parent)
    : QObject(parent)
    , transport(consoleTransport.release())
{
    transport->setParent(this);
    connect(transport, &ConsoleTransport::reportsWaiting, this, &kaldenocommunication::timerhandler);
}

kaldenocommunication::~kaldenocommunication()
{
    kaldeno_led_write(kAllLeds, KaldenoCodec::kLedOff);
    stop();
    // The transport, a child, is deleted after this body, by QObject.
}

bool kaldenocommunication::isOpen() const
{
    return transport->isOpen();
}

bool kaldenocommunication::start()
{
    const auto opened = openTransport();
    openError = opened ? QString() : opened.error();
    if (!opened) {
        // The owner's message cannot tell a missing console from one the user may not open (no
        // udev rule); the log can.
        qWarning().noquote() << "Console not opened:" << openError;
        return false;
    }
    return true;
}

Expected<void> kaldenocommunication::reopen()
{
    // Quiet when it fails: it is tried on every device arrival while the console is away.
    auto opened = openTransport();
    if (opened)
        awaitingReference = true;
    return opened;
}

Expected<void> kaldenocommunication::openTransport()
{
    ++connection;
    awaitingReference = false;
    return transport->open();
}

bool kaldenocommunication::stop()
{
    kaldeno_led_write(kAllLeds, KaldenoCodec::kLedOff);
    ++connection;
    transport->close();
    return transport->shutdownLibrary() == 0;
}

int kaldenocommunication::writeMessage(const KaldenoCodec::Message& message)
{
    if (!transport->isOpen())
        return -1;
    const KaldenoCodec::Report report = KaldenoCodec::outputReport(message);
    return transport->write(report.data(), static_cast<int>(report.size())) == kReportLength ? 0 : -1;
}

int kaldenocommunication::led_write(led_st led)
{
    return writeMessage(KaldenoCodec::messageOf(led));
}

int kaldenocommunication::led_blink_write(led_blink_st led)
{
    return writeMessage(KaldenoCodec::messageOf(led));
}

int kaldenocommunication::kaldeno_led_write(uchar lednr, uchar color)
{
    return led_write(KaldenoCodec::ledRecord(lednr, color));
}

int kaldenocommunication::kaldeno_led_all_write(led_all_st leds)
{
    return writeMessage(KaldenoCodec::messageOf(leds));
}

int kaldenocommunication::kaldeno_led_blink_write(uchar lednr, uchar color_on, uchar color_off, uchar blink_speed)
{
    return led_blink_write(KaldenoCodec::ledBlinkRecord(lednr, color_on, color_off, blink_speed));
}

int kaldenocommunication::kaldeno_firmware_version_request()
{
    return writeMessage(KaldenoCodec::firmwareVersionRequest());
}

int kaldenocommunication::kaldeno_switch_change_request()
{
    return writeMessage(KaldenoCodec::switchStateRequest());
}

void kaldenocommunication::letWaitingReportsThrough()
{
    if (!handlingReports)
        timerhandler();
}

void kaldenocommunication::timerhandler()
{
    if (!transport->isOpen())
        return;
    // A slot may run a nested event loop (the learn dialog, a message box) while a report is
    // handled. The reports that arrive meanwhile wait, in order, until this one is done: read
    // inside that loop, they would be typed before the rest of this report's events, and a key
    // this report holds could be let go before it is pressed. The transport is paused only then,
    // at its first notice inside the loop, so that an ordinary report costs no pause and resume.
    if (handlingReports) {
        transport->setPaused(true);
        pausedWhileHandling = true;
        return;
    }
    handlingReports = true;
    handleWaitingReports();
    handlingReports = false;
    if (pausedWhileHandling) {
        pausedWhileHandling = false;
        transport->setPaused(false);
    }
}

void kaldenocommunication::handleWaitingReports()
{
    const quint64 current = connection;
    for (int handled = 0; handled < kMaxReportsPerWakeUp; ++handled) {
        const int received = transport->read(rxBuffer.data(), static_cast<int>(rxBuffer.size()));
        if (received == 0)
            return;
        emit RXled(0);
        // A failed read (the console was unplugged) is answered like an unknown message: it asks
        // the owner to stop the link.
        if (received < 0)
            emit console_lost();
        // The pointers that the signals pass point into these events, which live until every slot
        // of this report has returned.
        KaldenoCodec::Events events = received < 0 ? KaldenoCodec::failedRead() : decodeReport();
        for (KaldenoCodec::Event& event : events)
            emitEvent(event);
        rxBuffer.fill(0);
        // A slot closed or reopened the link: what is left belongs to another connection, or to none.
        if (received < 0 || connection != current)
            return;
    }
}

KaldenoCodec::Events kaldenocommunication::decodeReport()
{
    KaldenoCodec::Decoded report = KaldenoCodec::decode(rxBuffer, previousState);
    if (awaitingReference) {
        // A switch change that comes first is the reference, not a change: what the codec found
        // against the state from before the loss is dropped (it has taken the report as the
        // reference all the same).
        if (report.code == KaldenoCodec::kSwitchChangeEvent) {
            awaitingReference = false;
            report.events.clear();
        } else if (report.code == KaldenoCodec::kSwitchStateResponse) {
            awaitingReference = false;
        }
    }
    return report.events;
}

void kaldenocommunication::emitEvent(KaldenoCodec::Event& event)
{
    using Kind = KaldenoCodec::Event::Kind;
    const int n = event.source;
    switch (event.kind) {
    case Kind::FirmwareVersion:
        emit fimware_version(&std::get<firmware_version_response_st>(event.payload));
        break;
    case Kind::SwitchState:
        emit usb_controls_image_update(std::get<KaldenoCodec::Report>(event.payload).data());
        break;
    case Kind::LedEvent:
        emit led_event(&std::get<led_st>(event.payload));
        break;
    case Kind::LedBlinkEvent:
        emit led_blink_event(&std::get<led_blink_st>(event.payload));
        break;
    case Kind::SwitchPressed:
        emit switch_pressed(n);
        break;
    case Kind::SwitchReleased:
        emit switch_released(n);
        break;
    case Kind::EncoderIncrement:
        emit encoder_increment();
        break;
    case Kind::EncoderDecrement:
        emit encoder_decrement();
        break;
    case Kind::NonStopPressed:
        emit non_stop_pressed();
        break;
    case Kind::NonStopReleased:
        emit non_stop_released();
        break;
    case Kind::FaderStartPressed:
        emit faderstart_pressed(n);
        break;
    case Kind::FaderStartReleased:
        emit faderstart_released(n);
        break;
    case Kind::OnPressed:
        emit on_pressed(n);
        break;
    case Kind::OnReleased:
        emit on_released(n);
        break;
    case Kind::CuePressed:
        emit cue_pressed(n);
        break;
    case Kind::CueReleased:
        emit cue_released(n);
        break;
    case Kind::StopRequested:
        emit press_stop_button();
        break;
    }
}
