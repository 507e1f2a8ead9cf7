// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Windows' notice that a HID device with the console's vendor and product ID arrived: a
// message-only window registered for HID interface arrivals. Windows sends WM_DEVICECHANGE to
// it through the thread's message loop (Qt's, on the GUI thread), so nothing runs in between.
// Free of Qt so that the MinGW cross compiler can check it.
class DeviceArrivalWindow final
{
public:
    // `arrived` runs on the creating thread for each arrival of a console.
    DeviceArrivalWindow(unsigned short vendorId, unsigned short productId, std::function<void()> arrived);
    ~DeviceArrivalWindow();
    DeviceArrivalWindow(const DeviceArrivalWindow&) = delete;
    DeviceArrivalWindow& operator=(const DeviceArrivalWindow&) = delete;

    // Whether the window exists and Windows accepted the registration.
    bool isListening() const { return notification != nullptr; }

    // Whether a device interface path ("\\?\HID#VID_03EB&PID_2402#...") names the device, in any case.
    static bool pathMatches(const wchar_t* path, unsigned short vendorId, unsigned short productId);

private:
    void deviceArrived(const wchar_t* path);
    friend struct DeviceArrivalWindowProc;

    unsigned short vendor;
    unsigned short product;
    std::function<void()> onArrival;
    void* window = nullptr;       // HWND
    void* notification = nullptr; // HDEVNOTIFY
};
