// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consolewatcher.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Console arrivals on Linux: a udev monitor for hidraw devices, read through a QSocketNotifier.
// It listens to udev's own events, not the kernel's, because udev sends an event only after its
// rules have run, that is once the node exists with the access rights the console's rule gives.
class UdevConsoleWatcher final : public ConsoleWatcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UdevConsoleWatcher)

public:
    explicit UdevConsoleWatcher(QObject* parent = nullptr);
    ~UdevConsoleWatcher() override;

    void watch() override;
    void stopWatching() override;
    bool isWatching() const override { return monitor != nullptr; }

    // Whether a HID device's HID_ID ("0003:000003EB:00002402": bus, vendor, product) is the console's.
    static bool isConsoleHidId(const char* hidId);

private:
    void receive();

    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    QSocketNotifier* notifier = nullptr;
};
