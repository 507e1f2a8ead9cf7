// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class ConsoleFeedback;
class ConsoleReconnector;
class ConsoleView;
class DesktopIntegration;
class StatusReporter;
class kaldenocommunication;

// The console link's life as the operator sees it: START opens the link and runs the start
// sequence, STOP closes it and shows it stopped, and a console that went away (or was not there
// at START) is waited for and taken back when it comes, with the tray saying so.
class ConsoleConnection final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsoleConnection)

public:
    // The objects stay the caller's and outlive this one.
    ConsoleConnection(kaldenocommunication* console, ConsoleReconnector* reconnector, ConsoleFeedback* feedback,
                      ConsoleView* view, StatusReporter* reporter, DesktopIntegration* desktop, QObject* parent);

    // START: opens the link and runs the start sequence. False when no console could be opened;
    // the console is then waited for, and the caller tells the user.
    bool start();
    // STOP: closes the link and shows it stopped, or, when closing reported a failure, leaves the
    // window as it was.
    void stop();

signals:
    // The link runs (started or back): the switch LEDs are to be written now, between the
    // firmware version request and the switch state request.
    void ledsDue();
    // The link was stopped and the window shows it; what blinks for the console stops now.
    void stopped();

private:
    // What START does once the link is open, and what a reconnection does too: ask for the
    // firmware version, show the link running, write the LEDs, ask for the full switch state.
    void runStartSequence();

    kaldenocommunication* m_console;
    ConsoleReconnector* m_reconnector;
    ConsoleFeedback* m_feedback;
    ConsoleView* m_view;
    StatusReporter* m_reporter;
    DesktopIntegration* m_desktop;
};
