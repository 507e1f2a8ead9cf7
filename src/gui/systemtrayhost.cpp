// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/systemtrayhost.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace {

// Declared by the X11 platform plugin's native interface, so only reachable by name.
const char kTrayWindowChanged[] = "systemTrayWindowChanged(QScreen*)";

// The native interface's class is private to Qt; it is a QObject and nothing else besides.
const QObject* nativeInterface()
{
    return reinterpret_cast<const QObject*>(QGuiApplication::platformNativeInterface());
}

} // namespace

SystemTrayHost::SystemTrayHost(QObject* parent)
    : TrayHost(parent)
    , available(QSystemTrayIcon::isSystemTrayAvailable())
{
    const QObject* native = nativeInterface();
    if (native == nullptr || native->metaObject()->indexOfSignal(kTrayWindowChanged) < 0)
        return;
    const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + kTrayWindowChanged;
    connect(native, signal.constData(), this, SLOT(recheck()));
}

void SystemTrayHost::recheck()
{
    const bool now = QSystemTrayIcon::isSystemTrayAvailable();
    if (now == available)
        return;
    available = now;
    emit availabilityChanged(available);
}
