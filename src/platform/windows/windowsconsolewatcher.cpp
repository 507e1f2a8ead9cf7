// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/windowsconsolewatcher.h"

#include "core/console/kaldenocodec.h"
#include "platform/windows/devicearrivalwindow.h"

#include <QDebug>
#include <QMetaObject>

WindowsConsoleWatcher::WindowsConsoleWatcher(QObject* parent)
    : ConsoleWatcher(parent)
{}

WindowsConsoleWatcher::~WindowsConsoleWatcher() = default;

void WindowsConsoleWatcher::watch()
{
    // A second call while watching does nothing, so only one arrival window exists.
    if (arrivals)
        return;
    // Queued: the notification arrives inside the window procedure, and a receiver may stop
    // watching, which destroys that window.
    arrivals = std::make_unique<DeviceArrivalWindow>(KaldenoCodec::kVendorId, KaldenoCodec::kProductId, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again on delivery, because stopWatching may have run after the call was
                // queued.
                if (isWatching())
                    emit consoleArrived();
            },
            Qt::QueuedConnection);
    });
    if (!arrivals->isListening()) {
        qWarning() << "Cannot watch for the console's arrival; press START once it is plugged in";
        // Dropped so isWatching reports false when Windows refused the registration.
        arrivals.reset();
    }
}

void WindowsConsoleWatcher::stopWatching()
{
    // Destroying the window withdraws its device registration too.
    arrivals.reset();
}
