// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heldkeytracker.h"

#include <algorithm>
#include <cassert>
#include <utility>

HeldKeyTracker::HeldKeyTracker(std::unique_ptr<KeyInjector> backend)
    : m_backend(std::move(backend))
{
    assert(m_backend);
}

HeldKeyTracker::~HeldKeyTracker()
{
    releaseHeldKeys();
}

void HeldKeyTracker::keyEvent(std::uint8_t virtualKey, bool keyUp)
{
    m_backend->keyEvent(virtualKey, keyUp);
    if (virtualKey == 0)
        return;

    // A repeated key-down moves the key to the end: it is now the most recently pressed.
    m_held.erase(std::remove(m_held.begin(), m_held.end(), virtualKey), m_held.end());
    if (!keyUp)
        m_held.push_back(virtualKey);
}

std::string HeldKeyTracker::name() const
{
    return m_backend->name();
}

void HeldKeyTracker::releaseHeldKeys()
{
    std::vector<std::uint8_t> held;
    held.swap(m_held);
    for (auto key = held.rbegin(); key != held.rend(); ++key)
        m_backend->keyEvent(*key, true);
}
