// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/mapping/ckeycodes.h"
#include "core/mapping/controlsources.h"
#include "core/mapping/mappingentry.h"

#include <QObject>
#include <QString>

// The keystroke mapping of the 27 sources that have an entry (switches 1..24, the encoder push
// switch and the encoder's two steps), the key table, and whether the mapping changed since it was
// last loaded or saved. Writers only store; callers finish a change with setModified(), whose
// updateView() signal refreshes the mapping view and the console's LEDs.
//
// Entry indexes outside 0..26 (the USB channel controls come in as 27..38) have no entry: readers
// answer 0 or the empty text and writers ignore them.
class CDatabase final : public QObject, public Ckeycodes
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDatabase)

public:
    static constexpr int kEntryCount = ControlSources::kEntryCount;

    explicit CDatabase(QObject* parent = nullptr);

    QString sourceName(int databaseindex) const;
    int pressedKey1(int databaseindex) const;
    int pressedKey2(int databaseindex) const;
    int pressedKey3(int databaseindex) const;
    int pressedOrder(int databaseindex) const;
    QString pressedDescription(int databaseindex) const;
    int releasedKey1(int databaseindex) const;
    int releasedKey2(int databaseindex) const;
    int releasedKey3(int databaseindex) const;
    int releasedOrder(int databaseindex) const;
    QString releasedDescription(int databaseindex) const;
    // The whole entry; a default (empty) entry outside 0..26.
    MappingEntry entry(int databaseindex) const;
    // An action's keys and order in one value; no keys and PressRelease outside 0..26.
    KeyAction pressedAction(int databaseindex) const;
    KeyAction releasedAction(int databaseindex) const;

    void setPressedKey1(int key, int databaseindex);
    void setPressedKey2(int key, int databaseindex);
    void setPressedKey3(int key, int databaseindex);
    // true stores ReleasePress (1), false PressRelease (0).
    void setPressedOrder(bool order, int databaseindex);
    void setPressedDescription(const QString& description, int databaseindex);
    void setReleasedKey1(int key, int databaseindex);
    void setReleasedKey2(int key, int databaseindex);
    void setReleasedKey3(int key, int databaseindex);
    void setReleasedOrder(bool order, int databaseindex);
    void setReleasedDescription(const QString& description, int databaseindex);
    // Store the three keys and the order together (any order but PressRelease stores
    // ReleasePress, as the order setters do) and leave the description as it is.
    void setPressedAction(const KeyAction& action, int databaseindex);
    void setReleasedAction(const KeyAction& action, int databaseindex);

    // Stores the flag and always emits updateView(), so it doubles as a refresh request.
    void setModified(bool value);
    bool isModified() const;
    // Clears every action of every entry (names stay), marks the mapping modified and emits
    // updateView() once.
    void reset();

signals:
    void updateView();

private:
    // A field of entry `databaseindex`: its value, or the empty value where there is no entry;
    // for a change, the field itself, or null where there is no entry. Every reader and writer
    // goes through these, so the entry range is checked in one place.
    template<typename T>
    T valueOf(T MappingEntry::*field, int databaseindex) const
    {
        return ControlSources::isEntryIndex(databaseindex) ? entries[databaseindex].*field : T();
    }
    template<typename T>
    T* fieldToChange(T MappingEntry::*field, int databaseindex)
    {
        return ControlSources::isEntryIndex(databaseindex) ? &(entries[databaseindex].*field) : nullptr;
    }

    MappingEntry entries[kEntryCount];
    bool modified = false;
};
