// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windows/windowskeyinjector.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

void WindowsKeyInjector::keyEvent(std::uint8_t virtualKey, bool keyUp)
{
    // No scan code and never the extended-key flag: the system derives both from
    // the virtual-key code, which is what the left and right modifiers rely on.
    keybd_event(virtualKey, 0, keyUp ? KEYEVENTF_KEYUP : 0, 0);
}

std::string WindowsKeyInjector::name() const
{
    return "Windows";
}
