// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/desktop/autostart.h"

#include <QtGlobal>

#include <string>

// The Windows way: a value named "Keyweave" under the user's
// Software\Microsoft\Windows\CurrentVersion\Run key, holding the quoted path of the program.
class WindowsAutostart final : public Autostart
{
public:
    // `program`: the absolute path of the program to start.
    explicit WindowsAutostart(std::wstring program);
    Q_DISABLE_COPY_MOVE(WindowsAutostart)

    bool isEnabled() const override;
    Expected<void> setEnabled(bool enabled) override;

private:
    std::wstring m_programPath;
};
