// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktopintegration.h"

#include "gui/trayhost.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

const char kTrayTitle[] = "Novalt KWR";
const char kOfflineIcon[] = ":/resources/png/kaldeno_offline.png";
const char kOnlineIcon[] = ":/resources/png/kaldeno_online.png";
// Ten seconds, in milliseconds, that each tray message asks to stay; Qt treats it as a hint that
// some platforms ignore.
constexpr int kTrayMessageMs = 10000;

} // namespace

DesktopIntegration::DesktopIntegration(QWidget* window, TrayHost* trayHost)
    : QObject(window)
    , icon(new QSystemTrayIcon(this))
    , menu(new QMenu(QStringLiteral("MyMenu"), window))
    , host(trayHost)
{
    // This object becomes the tray host's parent and so destroys it. The host's availability
    // changes are passed on unchanged as this object's own signal.
    host->setParent(this);
    connect(host, &TrayHost::availabilityChanged, this, &DesktopIntegration::trayAvailabilityChanged);

    QAction* exitAction = menu->addAction(tr("Exit"));
    // Exit only emits exitRequested(); ending the program is left to whoever listens.
    connect(exitAction, &QAction::triggered, this, &DesktopIntegration::exitRequested);

    // The stopped icon stays until showStatus() or showConsoleWaiting() sets another.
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
    if (status == 0)
        showStatus(tr("Stopped"), false);
    else if (status == 1)
        showStatus(tr("Running"), true);
}

void DesktopIntegration::showConsoleWaiting()
{
    // A warning: the console's controls type nothing until it is back.
    showMessage(tr("Console disconnected. Keyweave is waiting for it to come back."), QSystemTrayIcon::Warning);
    // Unlike showStatus(), this shows a warning message, but with the same stopped icon.
    icon->setIcon(QIcon(QString::fromLatin1(kOfflineIcon)));
}

void DesktopIntegration::showConsoleBack()
{
    showStatus(tr("Console connected again. Running."), true);
}

void DesktopIntegration::showProblem(const QString& message)
{
    showMessage(message, QSystemTrayIcon::Warning);
}

void DesktopIntegration::showActivePreset(const QString& preset)
{
    const QString title = QString::fromLatin1(kTrayTitle);
    // For a preset "live.kwp", the tooltip is the title, a line break, then "Preset: live.kwp".
    icon->setToolTip(preset.isEmpty() ? title : title + QLatin1Char('\n') + tr("Preset: %1").arg(preset));
}

void DesktopIntegration::showStatus(const QString& message, bool running)
{
    showMessage(message, QSystemTrayIcon::Information);
    // The icon follows the message: running picks the online picture, otherwise the offline one.
    icon->setIcon(QIcon(QString::fromLatin1(running ? kOnlineIcon : kOfflineIcon)));
}

void DesktopIntegration::showMessage(const QString& message, QSystemTrayIcon::MessageIcon kind)
{
    icon->showMessage(QString::fromLatin1(kTrayTitle), message, kind, kTrayMessageMs);
    // Every message passes here, so messageShown() is emitted for status, waiting and problem
    // messages alike.
    emit messageShown(message);
}
