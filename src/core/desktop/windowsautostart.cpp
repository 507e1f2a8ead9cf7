// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/desktop/windowsautostart.h"

#include <windows.h>

namespace {

// The Run key under the current user's hive; every method here opens it afresh and never keeps a
// handle.
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kValueName[] = L"Keyweave";

// Appends the registry status to the user's words: status 5 with "Cannot open the Run key of the
// registry" gives "Cannot open the Run key of the registry (Windows error 5)".
std::string failure(const char* what, LONG status)
{
    return std::string(what) + " (Windows error " + std::to_string(status) + ")";
}

} // namespace

WindowsAutostart::WindowsAutostart(std::wstring program)
    : programPath(std::move(program))
{}

bool WindowsAutostart::isEnabled() const
{
    HKEY key = nullptr;
    // A Run key that cannot be opened, absent or not, reads as off rather than as an error.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // Only whether the value exists is asked; its contents are not compared with programPath, so
    // an entry naming another path still reads as on.
    const LONG status = RegQueryValueExW(key, kValueName, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string WindowsAutostart::setEnabled(bool enabled)
{
    HKEY key = nullptr;
    // RegCreateKeyExW opens the key or creates it when absent, so enabling works even where the
    // user has no Run key yet.
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return failure("Cannot open the Run key of the registry", status);
    if (enabled) {
        // The quotes keep a path with spaces together as one program name when the desktop runs
        // the entry.
        const std::wstring command = L"\"" + programPath + L"\"";
        // The size is in bytes and counts the terminating null: a 10-character command is written
        // as 11 wide characters, 22 bytes.
        status = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteValueW(key, kValueName);
        // Removing an entry that is already gone counts as success, so turning autostart off twice
        // does not fail.
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    // Closed before the status is looked at, so the handle is let go on the failing path too.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return failure(enabled ? "Cannot add Keyweave to the Run key" : "Cannot remove Keyweave from the Run key",
                       status);
    return std::string();
}

std::unique_ptr<Autostart> createAutostart()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A length equal to the buffer size means the path may have been cut short, so the buffer
        // doubles (260, 520, 1040 wide characters) until the length comes back smaller.
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::make_unique<WindowsAutostart>(path);
}
