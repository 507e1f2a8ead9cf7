// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Kept free of Qt: the Windows backend includes this header and is compiled
// without the toolkit.
#include <cstdint>
#include <memory>
#include <string>

// One way of placing key events into the system's keyboard input. Each call is
// one key-down or key-up of a Windows virtual-key code (the codes of the key
// table); the event is delivered before the call returns, so events reach the
// focused application in call order.
class KeyInjector
{
public:
    virtual ~KeyInjector() = default;

    // Sends one key event. `virtualKey` is the low byte of a key table code.
    virtual void keyEvent(std::uint8_t virtualKey, bool keyUp) = 0;

    // Short name for diagnostics, for example "XTest".
    virtual std::string name() const = 0;
};
