#pragma once

#include <QString>

// In which order an action's keys are sent (see keystrokeoutput.h). Stored as 0 or 1 in the
// mapping database and in preset files.
enum KeyOrder : int
{
    PressRelease = 0, // all keys down, then up in reverse order: types a shortcut
    ReleasePress = 1  // all keys up, then down: leaves the keys held
};

// One control source's mapping: a pressed and a released action, each of up to three keys (key
// table indexes, 0 = no key), a KeyOrder and a description.
struct MappingEntry
{
    QString sourceName;
    qint32 pressedKey1 = 0;
    qint32 pressedKey2 = 0;
    qint32 pressedKey3 = 0;
    qint32 pressedOrder = PressRelease;
    QString pressedDescription;
    qint32 releasedKey1 = 0;
    qint32 releasedKey2 = 0;
    qint32 releasedKey3 = 0;
    qint32 releasedOrder = PressRelease;
    QString releasedDescription;
};
