// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/keyinjector.h"

// Keyboard backend for Windows. The key table holds Windows virtual-key codes, so
// each event is handed to the system as it is, one keybd_event call per event.
class WindowsKeyInjector final : public KeyInjector
{
public:
    void keyEvent(std::uint8_t virtualKey, bool keyUp) override;
    std::string name() const override;
};
