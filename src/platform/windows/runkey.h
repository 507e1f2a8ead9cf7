// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The user's Run key of the registry (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run):
// a value there names a program that Windows starts when the user logs in. Free of Qt so that the
// MinGW cross compiler can check it; WindowsAutostart puts it into words.
namespace RunKey {

// How a change of the key ended: `status` is 0 (ERROR_SUCCESS) when done, otherwise Windows'
// error code, for the key itself when `keyOpened` is false, else for the value.
struct Change
{
    long status = 0;
    bool keyOpened = true;
};

bool hasValue(const std::wstring& name);
// Writes `command` as the value `name`.
Change setValue(const std::wstring& name, const std::wstring& command);
// Removes the value `name`; one that is not there counts as removed.
Change removeValue(const std::wstring& name);

// The absolute path of the running program, of any length.
std::wstring programPath();

} // namespace RunKey
