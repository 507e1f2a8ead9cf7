// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/devicearrivalwindow.h"

#include <windows.h>

#include <dbt.h>

#include <cwchar>
#include <cwctype>
#include <string>

namespace {

const wchar_t kWindowClass[] = L"KeyweaveDeviceArrival";
// GUID_DEVINTERFACE_HID, spelled out so that no HID SDK header or library is needed.
const GUID kHidInterface = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Builds an upper-case copy one character at a time with towupper, so pathMatches finds the
// upper-case "VID_…&PID_…" text however Windows cased the path.
std::wstring upper(const wchar_t* text)
{
    std::wstring result;
    for (; *text != L'\0'; ++text)
        result += static_cast<wchar_t>(std::towupper(*text));
    return result;
}

} // namespace

struct DeviceArrivalWindowProc
{
    // The window procedure: it reaches the owning object through the pointer the constructor
    // stored in GWLP_USERDATA, and passes every message that is not an arrival with a payload to
    // DefWindowProcW.
    static LRESULT CALLBACK handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_DEVICECHANGE && wParam == DBT_DEVICEARRIVAL && lParam != 0) {
            const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
            auto* self = reinterpret_cast<DeviceArrivalWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // The header's type is checked before the cast, because only a device interface
            // broadcast carries dbcc_name; arrivals of other kinds, or ones before the object
            // pointer is stored, are still answered TRUE but reach no object.
            if (self != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE)
                self->deviceArrived(reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header)->dbcc_name);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

DeviceArrivalWindow::DeviceArrivalWindow(unsigned short vendorId, unsigned short productId,
                                         std::function<void()> arrived)
    : vendor(vendorId)
    , product(productId)
    , onArrival(std::move(arrived))
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &DeviceArrivalWindowProc::handle;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass); // fails harmlessly when a second watcher registers it again

    // HWND_MESSAGE makes a message-only window: it is never shown but can still be the target of
    // the device notification registered below.
    HWND hwnd = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    // On failure both handles stay null, so isListening reports false and the destructor has
    // nothing to release.
    if (hwnd == nullptr)
        return;
    window = hwnd;
    // Must precede the registration so the first notification can find the object; copying is
    // deleted, so the stored pointer cannot be left behind by a copy.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = kHidInterface;
    notification = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

// The registration is withdrawn before the window it targets is destroyed.
DeviceArrivalWindow::~DeviceArrivalWindow()
{
    if (notification != nullptr)
        UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(notification));
    if (window != nullptr)
        DestroyWindow(static_cast<HWND>(window));
}

bool DeviceArrivalWindow::pathMatches(const wchar_t* path, unsigned short vendorId, unsigned short productId)
{
    if (path == nullptr)
        return false;
    wchar_t id[32];
    // Vendor 0x03EB and product 0x2402 give "VID_03EB&PID_2402", 17 characters, well within the 32
    // of the buffer; %04X pads and upper-cases to match upper().
    std::swprintf(id, sizeof id / sizeof id[0], L"VID_%04X&PID_%04X", vendorId, productId);
    return upper(path).find(id) != std::wstring::npos;
}

void DeviceArrivalWindow::deviceArrived(const wchar_t* path)
{
    // A path naming another HID device, or an empty callback, is ignored.
    if (pathMatches(path, vendor, product) && onArrival)
        onArrival();
}
