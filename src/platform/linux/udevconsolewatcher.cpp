// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/udevconsolewatcher.h"

#include "core/console/kaldenocodec.h"

#include <QDebug>
#include <QSocketNotifier>

#include <libudev.h>

#include <cstdio>
#include <cstring>

UdevConsoleWatcher::UdevConsoleWatcher(QObject* parent)
    : ConsoleWatcher(parent)
{}

UdevConsoleWatcher::~UdevConsoleWatcher()
{
    stopWatching();
}

// HID_ID has the form bus:vendor:product, all in hex. Null input, fewer than three fields, or
// another vendor or product gives false; the bus is read but not compared.
bool UdevConsoleWatcher::isConsoleHidId(const char* hidId)
{
    unsigned int bus = 0;
    unsigned int vendor = 0;
    unsigned int product = 0;
    return hidId != nullptr && std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) == 3 &&
           vendor == KaldenoCodec::kVendorId && product == KaldenoCodec::kProductId;
}

void UdevConsoleWatcher::watch()
{
    // Already watching: a repeated call neither opens a second monitor nor leaks the first.
    if (monitor != nullptr)
        return;
    context = udev_new();
    if (context != nullptr)
        monitor = udev_monitor_new_from_netlink(context, "udev");
    // A failure at any step hands the partly built context and monitor to stopWatching. The
    // console is then found only when the user presses START.
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        qWarning() << "Cannot watch for the console through udev; press START once it is plugged in";
        stopWatching();
        return;
    }
    // The notifier is a child of the watcher, and it fires whenever the monitor's netlink socket
    // holds a device event.
    notifier = new QSocketNotifier(udev_monitor_get_fd(monitor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UdevConsoleWatcher::receive);
}

void UdevConsoleWatcher::stopWatching()
{
    if (notifier != nullptr) {
        // It is disabled before deleteLater, because receive may be running on its signal at this
        // moment, and it must not fire again before deletion.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (monitor != nullptr)
        udev_monitor_unref(monitor);
    monitor = nullptr;
    if (context != nullptr)
        udev_unref(context);
    context = nullptr;
}

void UdevConsoleWatcher::receive()
{
    // One device per notification; the notifier fires again while more are queued.
    udev_device* device = udev_monitor_receive_device(monitor);
    if (device == nullptr)
        return;
    bool console = false;
    // Only additions count; removals and changes are released without any signal.
    const char* action = udev_device_get_action(device);
    if (action != nullptr && std::strcmp(action, "add") == 0) {
        // The parent is owned by the device and must not be released on its own.
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
        // The hidraw node carries no ids itself; its parent in the hid subsystem holds the HID_ID
        // property.
        console = hid != nullptr && isConsoleHidId(udev_device_get_property_value(hid, "HID_ID"));
    }
    // The device is released before the signal, so a receiver that stops watching finds nothing of
    // this event still held.
    udev_device_unref(device);
    // Last: a receiver may stop watching, which releases the monitor.
    if (console)
        emit consoleArrived();
}
