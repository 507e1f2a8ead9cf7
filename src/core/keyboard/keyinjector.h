// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Kept free of Qt: the Windows backend includes this header and is compiled
// without the toolkit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One key-down or key-up of a Windows virtual-key code (the low byte of a key table code).
struct KeyEvent
{
    std::uint8_t virtualKey;
    bool keyUp;
};

// One way of placing key events into the system's keyboard input, in the codes of the key
// table. Events are delivered before the call that sends them returns, so they reach the focused
// application in call order.
class KeyInjector
{
public:
    virtual ~KeyInjector() = default;

    // Sends one key event.
    virtual void keyEvent(std::uint8_t virtualKey, bool keyUp) = 0;

    // Sends the events of one action, in order. A backend that can hands them to the system in
    // one piece (one write to the X server or to the kernel) instead of one per event, so that
    // the focused application and the system wake once for the whole combination. The default
    // sends them one by one.
    virtual void keyEvents(const KeyEvent* events, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            keyEvent(events[i].virtualKey, events[i].keyUp);
    }

    // Short name for diagnostics, for example "XTest".
    virtual std::string name() const = 0;
};
