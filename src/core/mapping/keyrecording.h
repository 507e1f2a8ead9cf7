// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"
#include "core/mapping/mappingentry.h"

#include <QString>
#include <QStringList>
#include <QVector>

// One recording of a key combination pressed on the PC's keyboard, fed with the key presses and
// releases as they come. It ends when the last key of the combination is let go: its keys are
// then the action's keys, the modifiers first in the order they were pressed, then the other keys
// in theirs. Esc pressed while no other key is down cancels it. A key outside the key table, or
// more keys than an action holds, spoils the combination; it still ends when the last key is let
// go, so that the keys still down do not start another one.
class KeyRecording
{
public:
    enum class State
    {
        Recording,
        Finished,   // keys() holds the combination
        Cancelled,  // Esc alone
        NotInTable, // a key of the combination is no key of the table
        TooManyKeys // more than three keys
    };

    static constexpr int kMaxKeys = 3;

    State press(const NativeKey& key);
    // A release of a key whose press the recording did not see (it was down before the recording
    // started) is ignored.
    State release(quint32 code);

    State state() const { return m_state; }
    // The recorded keys, key table indexes: modifiers first, the rest "none" (0). Only the keys,
    // the order of the action is not the recording's business.
    KeyAction keys() const;
    // The combination as the user pressed it, in press order: "AltGr+Q".
    QString combination() const;

private:
    State m_state = State::Recording;
    QVector<NativeKey> m_pressed; // every key of the combination, in press order
    QVector<quint32> m_down;
};
