#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;

// Keyweave's presence on the desktop while its window is hidden: the tray icon with its tooltip,
// its menu and its messages. It knows nothing of the window; it asks for it to be shown, or for
// the program to end, by its signals.
class DesktopIntegration : public QObject
{
    Q_OBJECT

public:
    // `window` owns this object and the tray menu (a menu is a widget); the icon is shown at once.
    explicit DesktopIntegration(QWidget* window);

    QSystemTrayIcon* trayIcon() const { return icon; }
    QMenu* trayMenu() const { return menu; }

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

signals:
    void showWindowRequested();
    void exitRequested();

private:
    void showStatus(const QString& message, bool running);

    QSystemTrayIcon* icon;
    QMenu* menu;
};
