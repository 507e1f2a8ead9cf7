// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/statusreporter.h"

#include "config-keyweave.h"
#include "gui/desktopintegration.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStatusBar>
#include <QWidget>

// Parented to `window`, so it is deleted along with the window.
StatusReporter::StatusReporter(QWidget* window, DesktopIntegration* desktop)
    : QObject(window)
    , m_window(window)
    , m_desktop(desktop)
{}

void StatusReporter::attach(QStatusBar* statusBar)
{
    // A message set before the form existed is kept in m_message and shown now, or the bar is
    // cleared when that message is empty.
    m_statusBar = statusBar;
    showStatus(m_message);
}

void StatusReporter::showStatus(const QString& message)
{
    // Kept even without a bar, so that attach() can show it later.
    m_message = message;
    if (m_statusBar == nullptr)
        return;
    if (message.isEmpty())
        m_statusBar->clearMessage();
    else
        m_statusBar->showMessage(message);
}

void StatusReporter::notice(const QString& message, bool tray)
{
    showStatus(message);
    // The tray gets the same text as the status line.
    if (tray)
        m_desktop->showProblem(message);
}

void StatusReporter::reportProblem(const QString& message)
{
    notice(message, true);
}

void StatusReporter::showCommunicationError()
{
    // critical() is modal and runs its own event loop until the box is closed, unlike the keyboard
    // box below.
    QMessageBox::critical(
        m_window, QCoreApplication::translate("kaldenocommunication", "Communication error"),
        QCoreApplication::translate("kaldenocommunication",
                                    "Zentmar Novalt console not found!\nMake sure the device is connected"));
}

void StatusReporter::showKeyboardProblem(const QString& message)
{
    // Not modal: this runs while a console report is handled, and the reports behind it must not wait.
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kKeyweaveApplicationName), message,
                                QMessageBox::Ok, m_window);
    // Nothing else keeps the pointer, so the box deletes itself once closed; until then `m_window`
    // is its parent.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
