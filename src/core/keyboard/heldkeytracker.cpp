// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/keyboard/heldkeytracker.h"

#include <algorithm>
#include <cassert>
#include <utility>

HeldKeyTracker::HeldKeyTracker(std::unique_ptr<KeyInjector> backend)
    : m_backend(std::move(backend))
{
    // The tracker needs a backend: every key event and every release goes through it.
    assert(m_backend);
}

HeldKeyTracker::~HeldKeyTracker()
{
    // Destroying the tracker lets go of every key it still holds, so none stays down in the
    // focused application.
    releaseHeldKeys();
}

void HeldKeyTracker::keyEvent(std::uint8_t virtualKey, bool keyUp)
{
    m_backend->keyEvent(virtualKey, keyUp);
    remember({virtualKey, keyUp});
}

void HeldKeyTracker::keyEvents(const KeyEvent* events, std::size_t count)
{
    m_backend->keyEvents(events, count);
    for (std::size_t i = 0; i < count; ++i)
        remember(events[i]);
}

std::string HeldKeyTracker::name() const
{
    return m_backend->name();
}

void HeldKeyTracker::releaseHeldKeys()
{
    if (m_held.empty())
        return;
    std::vector<KeyEvent> release;
    release.reserve(m_held.size());
    // Let go in the reverse of the press order: Ctrl pressed before C goes up after C.
    for (auto key = m_held.rbegin(); key != m_held.rend(); ++key)
        release.push_back({*key, true});
    // Cleared before sending, so a second call finds nothing to let go.
    m_held.clear();
    m_backend->keyEvents(release.data(), release.size());
}

void HeldKeyTracker::remember(const KeyEvent& event)
{
    // Virtual key 0 is never held or released by the tracker.
    if (event.virtualKey == 0)
        return;
    // A repeated key-down moves the key to the end: it is now the most recently pressed.
    m_held.erase(std::remove(m_held.begin(), m_held.end(), event.virtualKey), m_held.end());
    // The key-up of a held key only removes it; only a key-down puts the key back at the end.
    if (!event.keyUp)
        m_held.push_back(event.virtualKey);
}
