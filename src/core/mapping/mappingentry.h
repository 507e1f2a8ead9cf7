// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// In which order an action's keys are sent (see keystrokeoutput.h). Stored as 0 or 1 in the
// mapping database and in preset files.
enum KeyOrder : int
{
    PressRelease = 0, // all keys down, then up in reverse order: types a shortcut
    ReleasePress = 1  // all keys up, then down: leaves the keys held
};

// The keys of one action and the order they are sent in: what keystroke output needs of it. The
// description that goes with an action is kept apart, as only the editors and preset files use it.
struct KeyAction
{
    int key1 = 0; // key table indexes, 0 = no key
    int key2 = 0;
    int key3 = 0;
    KeyOrder order = PressRelease;

    // Any index but 0 counts, also one outside the key table: a preset file or the editor may
    // store such a value, and it still makes the action mapped.
    bool hasKey() const { return key1 != 0 || key2 != 0 || key3 != 0; }
};

inline bool operator==(const KeyAction& a, const KeyAction& b)
{
    return a.key1 == b.key1 && a.key2 == b.key2 && a.key3 == b.key3 && a.order == b.order;
}

inline bool operator!=(const KeyAction& a, const KeyAction& b)
{
    return !(a == b);
}

// One control source's mapping: a pressed and a released action, each of up to three keys (key
// table indexes, 0 = no key) and a KeyOrder, and a description for each. The per-field readers
// give an action's keys and order as the mapping database and preset lines number them.
struct MappingEntry
{
    QString sourceName;
    KeyAction pressed;
    QString pressedDescription;
    KeyAction released;
    QString releasedDescription;

    int pressedKey1() const { return pressed.key1; }
    int pressedKey2() const { return pressed.key2; }
    int pressedKey3() const { return pressed.key3; }
    int pressedOrder() const { return pressed.order; }
    int releasedKey1() const { return released.key1; }
    int releasedKey2() const { return released.key2; }
    int releasedKey3() const { return released.key3; }
    int releasedOrder() const { return released.order; }
};
