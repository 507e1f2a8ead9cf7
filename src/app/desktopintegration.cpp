/*
 * Puts a tray icon with an Exit menu beside a window, turns a plain click on the icon or on its
 * message into a request to show the window, and shows the link status in the icon and a tray
 * message. The constructor owns the icon, the tray host and itself belongs to the window; the
 * host's availability changes are passed on as this object's signal.
 */
#include "app/desktopintegration.h"

#include "app/trayhost.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

const char kTrayTitle[] = "Novalt KWR";
const char kOfflineIcon[] = ":/resources/png/kaldeno_offline.png";
const char kOnlineIcon[] = ":/resources/png/kaldeno_online.png";
constexpr int kTrayMessageMs = 10000;

} // namespace

DesktopIntegration::DesktopIntegration(QWidget* window, TrayHost* trayHost)
    : QObject(window)
    , icon(new QSystemTrayIcon(this))
    , menu(new QMenu(QStringLiteral("MyMenu"), window))
    , host(trayHost)
{
    // Reparenting the host ties its lifetime to this object, which the window owns in turn.
    host->setParent(this);
    connect(host, &TrayHost::availabilityChanged, this, &DesktopIntegration::trayAvailabilityChanged);

    QAction* exitAction = menu->addAction(tr("Exit"));
    connect(exitAction, &QAction::triggered, this, &DesktopIntegration::exitRequested);

    icon->setIcon(QIcon(QString::fromLatin1(kOfflineIcon)));
    icon->setToolTip(QString::fromLatin1(kTrayTitle));
    icon->setContextMenu(menu);
    connect(icon, &QSystemTrayIcon::activated, this, &DesktopIntegration::iconActivated);
    connect(icon, &QSystemTrayIcon::messageClicked, this, &DesktopIntegration::messageClicked);
    icon->setVisible(true);
}

bool DesktopIntegration::trayAvailable() const
{
    return host->isAvailable();
}

void DesktopIntegration::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain activation shows the window; a context, double or middle click does nothing
    // here.
    if (reason == QSystemTrayIcon::Trigger)
        emit showWindowRequested();
}

void DesktopIntegration::messageClicked()
{
    // Some tray hosts report any press on the icon as a click on the message while one is
    // shown; a right click has then just opened the tray menu, which must stay open.
    if (menu->isVisible())
        return;
    emit showWindowRequested();
}

void DesktopIntegration::showLinkStatus(int status)
{
    const QString title = QString::fromLatin1(kTrayTitle);
    // A status other than 0 or 1 changes neither the icon nor shows a message.
    if (status == 0) {
        icon->showMessage(title, tr("Stopped"), QSystemTrayIcon::Information, kTrayMessageMs);
        icon->setIcon(QIcon(QString::fromLatin1(kOfflineIcon)));
    } else if (status == 1) {
        icon->showMessage(title, tr("Running"), QSystemTrayIcon::Information, kTrayMessageMs);
        icon->setIcon(QIcon(QString::fromLatin1(kOnlineIcon)));
    }
}
