// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Kept free of Qt, like the interface it wraps.
#include "core/keyboard/keyinjector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Wraps the keyboard backend and remembers which keys the program holds down, so that they can
// be let go when nothing else will: a "Release -> Press" action leaves its keys down until the
// source's other action sends their key-ups, and once the console is stopped or unplugged, or the
// program ends, that action never comes. A modifier left down would then stay pressed in the
// user's session (the X server and the kernel keep injected keys down after their sender is gone).
//
// A key counts as held from its key-down to its next key-up, however many key-downs came between,
// because that is how the system sees it. Code 0 is "no key" and is passed on but never held.
class HeldKeyTracker final : public KeyInjector
{
public:
    // `backend` must not be null; the tracker owns it.
    explicit HeldKeyTracker(std::unique_ptr<KeyInjector> backend);
    // Releases whatever is still held, before the backend goes.
    ~HeldKeyTracker() override;
    HeldKeyTracker(const HeldKeyTracker&) = delete;
    HeldKeyTracker& operator=(const HeldKeyTracker&) = delete;

    void keyEvent(std::uint8_t virtualKey, bool keyUp) override;
    // Hands the events to the backend in one call, as they came.
    void keyEvents(const KeyEvent* events, std::size_t count) override;
    // The backend's name: the tracker adds no way of typing.
    std::string name() const override;

    // Sends a key-up for every held key, the most recently pressed first (the reverse of how a
    // combination is built up), all in one call of the backend, and forgets them. Sends nothing
    // when no key is held.
    void releaseHeldKeys();

    // The held keys, the earliest pressed first.
    const std::vector<std::uint8_t>& heldKeys() const { return m_held; }

private:
    void remember(const KeyEvent& event);

    std::unique_ptr<KeyInjector> m_backend;
    std::vector<std::uint8_t> m_held;
};
