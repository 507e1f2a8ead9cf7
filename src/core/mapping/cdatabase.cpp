// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"

namespace {

// The order setters take a bool; the action setters take any order and store it the same way.
KeyOrder storedOrder(bool releasePress)
{
    // Maps true to ReleasePress and false to PressRelease. The action setters pass `action.order
    // != PressRelease`, so any order value other than PressRelease (2, say) is stored as
    // ReleasePress.
    return releasePress ? ReleasePress : PressRelease;
}

} // namespace

CDatabase::CDatabase(QObject* parent)
    : QObject(parent)
    , Ckeycodes()
{
    // reset() runs while every name is still empty, so it keeps empty names; the loop below then
    // fills them in. The updateView() it emits here reaches no slot, because nothing can be
    // connected to an object still being constructed.
    reset();
    // sourceForIndex(i) is i + 1, so entry 0 gets "Switch 1", entry 24 "Encoder Switch" and entry
    // 26 "Encoder Decrement".
    for (int i = 0; i < kEntryCount; ++i)
        entries[i].sourceName = ControlSources::entryName(ControlSources::sourceForIndex(i));
    // reset() leaves the mapping marked modified, so the flag is cleared again: a freshly made
    // database counts as unchanged.
    modified = false;
}

QString CDatabase::sourceName(int databaseindex) const
{
    // For indexes 27..38, the USB channel controls, valueOf() yields the empty text because those
    // sources have no entry.
    return valueOf(&MappingEntry::sourceName, databaseindex);
}

int CDatabase::pressedKey1(int databaseindex) const
{
    // The key readers go through pressedAction() and take one member of the copy it returns, so
    // they share its range check.
    return pressedAction(databaseindex).key1;
}

int CDatabase::pressedKey2(int databaseindex) const
{
    return pressedAction(databaseindex).key2;
}

int CDatabase::pressedKey3(int databaseindex) const
{
    return pressedAction(databaseindex).key3;
}

int CDatabase::pressedOrder(int databaseindex) const
{
    // The stored order as an int: 0 for PressRelease, 1 for ReleasePress, the only two values the
    // setters store.
    return pressedAction(databaseindex).order;
}

QString CDatabase::pressedDescription(int databaseindex) const
{
    return valueOf(&MappingEntry::pressedDescription, databaseindex);
}

KeyAction CDatabase::pressedAction(int databaseindex) const
{
    return valueOf(&MappingEntry::pressed, databaseindex);
}

int CDatabase::releasedKey1(int databaseindex) const
{
    return releasedAction(databaseindex).key1;
}

int CDatabase::releasedKey2(int databaseindex) const
{
    return releasedAction(databaseindex).key2;
}

int CDatabase::releasedKey3(int databaseindex) const
{
    return releasedAction(databaseindex).key3;
}

int CDatabase::releasedOrder(int databaseindex) const
{
    return releasedAction(databaseindex).order;
}

QString CDatabase::releasedDescription(int databaseindex) const
{
    return valueOf(&MappingEntry::releasedDescription, databaseindex);
}

KeyAction CDatabase::releasedAction(int databaseindex) const
{
    return valueOf(&MappingEntry::released, databaseindex);
}

MappingEntry CDatabase::entry(int databaseindex) const
{
    // Checks the range itself instead of going through valueOf(), because it copies the whole
    // entry rather than one field.
    return ControlSources::isEntryIndex(databaseindex) ? entries[databaseindex] : MappingEntry();
}

void CDatabase::setPressedKey1(int key, int databaseindex)
{
    // fieldToChange() gives null outside 0..26, so the write is skipped silently. No setter
    // touches the modified flag or emits a signal; callers must call setModified() after a change.
    if (KeyAction* action = fieldToChange(&MappingEntry::pressed, databaseindex))
        action->key1 = key;
}

void CDatabase::setPressedKey2(int key, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::pressed, databaseindex))
        action->key2 = key;
}

void CDatabase::setPressedKey3(int key, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::pressed, databaseindex))
        action->key3 = key;
}

void CDatabase::setPressedOrder(bool order, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::pressed, databaseindex))
        action->order = storedOrder(order);
}

void CDatabase::setPressedDescription(const QString& description, int databaseindex)
{
    if (QString* text = fieldToChange(&MappingEntry::pressedDescription, databaseindex))
        *text = description;
}

void CDatabase::setPressedAction(const KeyAction& action, int databaseindex)
{
    // All three keys and the normalised order are replaced together; pressedDescription is left
    // untouched.
    if (KeyAction* stored = fieldToChange(&MappingEntry::pressed, databaseindex))
        *stored = {action.key1, action.key2, action.key3, storedOrder(action.order != PressRelease)};
}

void CDatabase::setReleasedKey1(int key, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::released, databaseindex))
        action->key1 = key;
}

void CDatabase::setReleasedKey2(int key, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::released, databaseindex))
        action->key2 = key;
}

void CDatabase::setReleasedKey3(int key, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::released, databaseindex))
        action->key3 = key;
}

void CDatabase::setReleasedOrder(bool order, int databaseindex)
{
    if (KeyAction* action = fieldToChange(&MappingEntry::released, databaseindex))
        action->order = storedOrder(order);
}

void CDatabase::setReleasedDescription(const QString& description, int databaseindex)
{
    if (QString* text = fieldToChange(&MappingEntry::releasedDescription, databaseindex))
        *text = description;
}

void CDatabase::setReleasedAction(const KeyAction& action, int databaseindex)
{
    if (KeyAction* stored = fieldToChange(&MappingEntry::released, databaseindex))
        *stored = {action.key1, action.key2, action.key3, storedOrder(action.order != PressRelease)};
}

void CDatabase::setModified(bool value)
{
    modified = value;
    // Emitted even when the flag already had this value.
    emit updateView();
}

bool CDatabase::isModified() const
{
    return modified;
}

void CDatabase::reset()
{
    for (MappingEntry& e : entries) {
        // Each entry's name is saved and restored around the assignment, because a default
        // MappingEntry would also wipe the name.
        const QString name = e.sourceName;
        e = MappingEntry();
        e.sourceName = name;
    }
    // A cleared mapping differs from the last loaded or saved one, so it is marked modified.
    modified = true;
    emit updateView();
}
