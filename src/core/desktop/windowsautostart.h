// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/desktop/autostart.h"

#include <string>

// The Windows way: a value named "Keyweave" under the user's
// Software\Microsoft\Windows\CurrentVersion\Run key, holding the quoted path of the program.
class WindowsAutostart : public Autostart
{
public:
    // `program`: the absolute path of the program to start.
    explicit WindowsAutostart(std::wstring program);

    bool isEnabled() const override;
    std::string setEnabled(bool enabled) override;

private:
    std::wstring programPath;
};
