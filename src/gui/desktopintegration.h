// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;
class TrayHost;

// Keyweave's presence on the desktop while its window is hidden: the tray icon with its tooltip,
// its menu and its messages, and whether there is a tray to show them in. It knows nothing of the
// window; it asks for it to be shown, or for the program to end, by its signals.
class DesktopIntegration final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopIntegration)

public:
    // `window` owns this object and the tray menu (a menu is a widget); this object takes
    // `trayHost`. The icon is shown at once, and appears by itself should a tray come later.
    DesktopIntegration(QWidget* window, TrayHost* trayHost);

    QSystemTrayIcon* trayIcon() const { return icon; }
    // Whether the icon can be seen: without a tray it is no way to the window.
    bool trayAvailable() const;

public slots:
    // The icon was activated: only a single click (Trigger) asks for the window.
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    // A tray message was clicked.
    void messageClicked();
    // The console link's state: 0 stopped, 1 running; a message and the matching icon. Other
    // values do nothing.
    void showLinkStatus(int status);
    // The console went away and is being waited for: the stopped icon and a message saying so.
    void showConsoleWaiting();
    // The console came back and the link runs again: the running icon and a message saying so.
    void showConsoleBack();
    // Something the operator must hear of although nobody may be at the window (a start-up preset
    // that could not be read, settings that cannot be written): a warning message; the icon
    // stays as it is.
    void showProblem(const QString& message);

    // The tooltip names `preset` (a file name) as the one in effect; empty: the plain tooltip.
    void showActivePreset(const QString& preset);

signals:
    // A message has been shown at the tray icon (whether a tray shows it or not).
    void messageShown(const QString& message);
    void showWindowRequested();
    void exitRequested();
    // A tray host appeared or went away.
    void trayAvailabilityChanged(bool available);

private:
    void showStatus(const QString& message, bool running);
    void showMessage(const QString& message, QSystemTrayIcon::MessageIcon kind);

    QSystemTrayIcon* icon;
    QMenu* menu;
    TrayHost* host;
};
