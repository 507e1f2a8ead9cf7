// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/keyinjector.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>

// Test backend: records every key event it is asked to send, and how many came in each call.
class RecordingKeyInjector : public KeyInjector
{
public:
    struct Event
    {
        int virtualKey;
        bool keyUp;
        bool operator==(const Event& other) const { return virtualKey == other.virtualKey && keyUp == other.keyUp; }
    };

    void keyEvent(std::uint8_t virtualKey, bool keyUp) override
    {
        events.append({virtualKey, keyUp});
        calls.append(1);
    }
    void keyEvents(const KeyEvent* batch, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i)
            events.append({batch[i].virtualKey, batch[i].keyUp});
        calls.append(static_cast<int>(count));
    }
    std::string name() const override { return "recording"; }

    // The events as text, "down A2 up 53 ...", for readable test failures.
    QString toString() const
    {
        QStringList parts;
        for (const Event& e : events)
            parts << (e.keyUp ? QStringLiteral("up ") : QStringLiteral("down ")) +
                         QStringLiteral("%1").arg(e.virtualKey, 2, 16, QLatin1Char('0')).toUpper();
        return parts.join(QLatin1Char(' '));
    }

    QVector<Event> events;
    // The number of events of each call, in call order.
    QVector<int> calls;
};

// Hands every event to a recorder owned elsewhere, so that what its owner sends while being
// destroyed (held keys let go) can still be read after it is gone.
class ForwardingKeyInjector : public KeyInjector
{
public:
    explicit ForwardingKeyInjector(RecordingKeyInjector* target)
        : m_target(target)
    {}
    void keyEvent(std::uint8_t virtualKey, bool keyUp) override { m_target->keyEvent(virtualKey, keyUp); }
    void keyEvents(const KeyEvent* batch, std::size_t count) override { m_target->keyEvents(batch, count); }
    std::string name() const override { return m_target->name(); }

private:
    RecordingKeyInjector* m_target;
};
