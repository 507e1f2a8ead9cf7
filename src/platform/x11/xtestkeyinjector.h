// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/keyinjector.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Keyboard backend for X11 through the XTest extension, on a display connection of
// its own. Each virtual-key code is sent as the key of the running server that
// carries the matching X keysym, so the user's keyboard layout decides the physical
// key just as it does for the Windows code. A key-up goes to the key that the
// matching key-down pressed, even across a layout switch. Keypad digits type their
// digit whatever the Num Lock state: Num Lock is switched for them while they are
// down and put back afterwards. The events of one call reach the server in one write.
// The X server keeps XTest keys pressed after the connection is gone: whoever owns the
// backend lets held keys go first (HeldKeyTracker).
class XTestKeyInjector final : public KeyInjector
{
public:
    // Connects to `displayName`, or to the display that DISPLAY names when it is
    // null. Returns null when there is no display, it cannot be reached or it lacks
    // XTest; `problem` (if given) then says why, in words for the user.
    static std::unique_ptr<XTestKeyInjector> open(const char* displayName, std::string* problem);

    ~XTestKeyInjector() override;
    XTestKeyInjector(const XTestKeyInjector&) = delete;
    XTestKeyInjector& operator=(const XTestKeyInjector&) = delete;

    void keyEvent(std::uint8_t virtualKey, bool keyUp) override;
    void keyEvents(const KeyEvent* events, std::size_t count) override;
    std::string name() const override;

    // The X keysyms that stand for a virtual-key code of the key table, best first;
    // empty for any other code.
    static std::vector<unsigned long> keysymCandidates(std::uint8_t virtualKey);

    // The keycode that the code is sent as on the server's current keyboard
    // mapping; 0 when the server has no key for it.
    unsigned int keycodeFor(std::uint8_t virtualKey);

private:
    struct Private;
    explicit XTestKeyInjector(std::unique_ptr<Private> state);

    std::unique_ptr<Private> d;
};
