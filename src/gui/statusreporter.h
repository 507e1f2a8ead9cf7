// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class DesktopIntegration;
class QStatusBar;
class QWidget;

// What the program tells the operator besides the answers to a click: the window's status line
// (kept while the form does not exist, and shown once it does), tray messages, which are seen
// also where nobody opens the window, and the boxes for a console or keyboard that cannot be used.
class StatusReporter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusReporter)

public:
    // `window` parents the boxes and this object; `desktop` shows the tray messages.
    StatusReporter(QWidget* window, DesktopIntegration* desktop);

    // The form has been built: its status bar shows the message of the moment from now on.
    void attach(QStatusBar* statusBar);

    // In the status line only; the empty text clears it.
    void showStatus(const QString& message);
    // In the status line, and as a tray message too when `tray`.
    void notice(const QString& message, bool tray);
    // In the status line and as a tray message.
    void reportProblem(const QString& message);

    // No console could be opened (START, Auto Connect).
    void showCommunicationError();
    // The keyboard backend cannot type what was asked.
    void showKeyboardProblem(const QString& message);

private:
    QWidget* m_window;
    DesktopIntegration* m_desktop;
    QStatusBar* m_statusBar = nullptr;
    QString m_message;
};
