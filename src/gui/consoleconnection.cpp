// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/consoleconnection.h"

#include "core/console/consolefeedback.h"
#include "core/console/consolereconnector.h"
#include "core/console/kaldenocommunication.h"
#include "gui/consoleview.h"
#include "gui/desktopintegration.h"
#include "gui/statusreporter.h"

ConsoleConnection::ConsoleConnection(kaldenocommunication* console, ConsoleReconnector* reconnector,
                                     ConsoleFeedback* feedback, ConsoleView* view, StatusReporter* reporter,
                                     DesktopIntegration* desktop, QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_reconnector(reconnector)
    , m_feedback(feedback)
    , m_view(view)
    , m_reporter(reporter)
    , m_desktop(desktop)
{
    connect(m_reconnector, &ConsoleReconnector::reconnected, this, [this]() {
        m_desktop->showConsoleBack();
        runStartSequence();
    });
}

bool ConsoleConnection::start()
{
    if (!m_console->start()) {
        // Whoever pressed START (or set Auto Connect) wants the console: take it when it comes.
        m_reconnector->startEnded(false);
        m_reporter->showStatus(tr("Console not found: waiting for it to be plugged in"));
        return false;
    }
    m_reconnector->startEnded(true);
    m_desktop->showLinkStatus(1);
    runStartSequence();
    return true;
}

void ConsoleConnection::stop()
{
    const bool closed = m_console->stop();
    // The link is closed even when stop() reports a failure: no console event can come to
    // release the keys that "Release -> Press" actions hold down.
    m_feedback->releaseHeldKeys();
    // Waits for the console again only when it went away; the user's STOP stands.
    m_reconnector->linkStopped();
    if (!closed)
        return;
    if (m_reconnector->isWaiting()) {
        m_desktop->showConsoleWaiting();
        m_reporter->showStatus(tr("Console disconnected: waiting for it to come back"));
    } else {
        m_desktop->showLinkStatus(0);
        m_reporter->showStatus(QString());
    }
    m_view->setConnectionText(tr("Disconnected"));
    m_view->setLinkRunning(false);
    m_view->resetUsb();
    emit stopped();
}

void ConsoleConnection::runStartSequence()
{
    m_reporter->showStatus(QString());
    m_console->kaldeno_firmware_version_request();
    m_view->setLinkRunning(true);
    emit ledsDue();
    m_console->kaldeno_switch_change_request();
}
