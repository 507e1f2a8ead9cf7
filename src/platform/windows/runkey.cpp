// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/runkey.h"

#include <windows.h>

namespace RunKey {

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

} // namespace

bool hasValue(const std::wstring& name)
{
    HKEY key = nullptr;
    // Opened for query only; a missing key means no value.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // Null buffers ask only whether the value exists, not for its data.
    const LONG status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

Change setValue(const std::wstring& name, const std::wstring& command)
{
    HKEY key = nullptr;
    // RegCreateKeyExW opens the key or creates it when absent, so writing works either way.
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return {status, false};
    status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return {status, true};
}

Change removeValue(const std::wstring& name)
{
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return {status, false};
    status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    // A value already absent maps to ERROR_SUCCESS, so removing twice succeeds.
    return {status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status, true};
}

std::wstring programPath()
{
    // Starts at MAX_PATH and doubles; a length equal to the buffer size means truncation, so only
    // a shorter length is accepted (260, then 520, and so on).
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace RunKey
