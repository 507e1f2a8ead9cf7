// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/keyinjector.h"

#include <cstddef>
#include <string>
#include <utility>

// Stand-in backend for when no way of typing keys could be set up: it drops every
// event, so the rest of the program runs unchanged, and keeps the reason for the user.
class UnavailableKeyInjector final : public KeyInjector
{
public:
    explicit UnavailableKeyInjector(std::string reason)
        : m_reason(std::move(reason))
    {}

    void keyEvent(std::uint8_t, bool) override { ++m_droppedEvents; }
    std::string name() const override { return "unavailable"; }

    const std::string& reason() const { return m_reason; }
    std::size_t droppedEvents() const { return m_droppedEvents; }

private:
    std::string m_reason;
    std::size_t m_droppedEvents = 0;
};
