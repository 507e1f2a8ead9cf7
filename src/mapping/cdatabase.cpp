// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapping/cdatabase.h"

// Ckeycodes is a base class, so a CDatabase also serves as the key table; keystroke output passes
// it where a Ckeycodes is expected.
CDatabase::CDatabase(QObject* parent)
    : QObject(parent)
    , Ckeycodes()
{
    // reset() keeps each entry's sourceName, which is still empty at this point. It also sets
    // modified and emits updateView, so the flag has to be cleared again below.
    reset();
    // Names are filled by position: index i belongs to source i + 1. sourceForIndex gives 0 for an
    // index past the valid sources, and entryName gives an empty name for that.
    for (int i = 0; i < kEntryCount; ++i)
        entries[i].sourceName = ControlSources::entryName(ControlSources::sourceForIndex(i));
    // Cleared only after reset(), which sets it, so a new database starts unmodified.
    modified = false;
}

// Each getter returns 0 or an empty text for an index that isEntry refuses, so a bad index never
// reaches the array.
QString CDatabase::sourceName(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].sourceName : QString();
}

int CDatabase::pressedKey1(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].pressedKey1 : 0;
}

int CDatabase::pressedKey2(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].pressedKey2 : 0;
}

int CDatabase::pressedKey3(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].pressedKey3 : 0;
}

int CDatabase::pressedOrder(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].pressedOrder : 0;
}

QString CDatabase::pressedDescription(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].pressedDescription : QString();
}

int CDatabase::releasedKey1(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].releasedKey1 : 0;
}

int CDatabase::releasedKey2(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].releasedKey2 : 0;
}

int CDatabase::releasedKey3(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].releasedKey3 : 0;
}

int CDatabase::releasedOrder(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].releasedOrder : 0;
}

QString CDatabase::releasedDescription(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex].releasedDescription : QString();
}

MappingEntry CDatabase::entry(int databaseindex) const
{
    return isEntry(databaseindex) ? entries[databaseindex] : MappingEntry();
}

// Builds the action from the four stored pressed fields. The stored order is cast back to
// KeyOrder, and the order setters below store only PressRelease or ReleasePress.
KeyAction CDatabase::pressedAction(int databaseindex) const
{
    if (!isEntry(databaseindex))
        return KeyAction();
    const MappingEntry& e = entries[databaseindex];
    return {e.pressedKey1, e.pressedKey2, e.pressedKey3, static_cast<KeyOrder>(e.pressedOrder)};
}

KeyAction CDatabase::releasedAction(int databaseindex) const
{
    if (!isEntry(databaseindex))
        return KeyAction();
    const MappingEntry& e = entries[databaseindex];
    return {e.releasedKey1, e.releasedKey2, e.releasedKey3, static_cast<KeyOrder>(e.releasedOrder)};
}

// No setter touches the modified flag or emits updateView, so a caller that edits the mapping must
// call setModified itself. An index that isEntry refuses is ignored without notice.
void CDatabase::setPressedKey1(int key, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].pressedKey1 = key;
}

void CDatabase::setPressedKey2(int key, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].pressedKey2 = key;
}

void CDatabase::setPressedKey3(int key, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].pressedKey3 = key;
}

// True means ReleasePress. A preset field of 1 arrives here as true and is stored as 1; false is
// stored as PressRelease, 0.
void CDatabase::setPressedOrder(bool order, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].pressedOrder = order ? ReleasePress : PressRelease;
}

void CDatabase::setPressedDescription(const QString& description, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].pressedDescription = description;
}

void CDatabase::setReleasedKey1(int key, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].releasedKey1 = key;
}

void CDatabase::setReleasedKey2(int key, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].releasedKey2 = key;
}

void CDatabase::setReleasedKey3(int key, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].releasedKey3 = key;
}

void CDatabase::setReleasedOrder(bool order, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].releasedOrder = order ? ReleasePress : PressRelease;
}

void CDatabase::setReleasedDescription(const QString& description, int databaseindex)
{
    if (isEntry(databaseindex))
        entries[databaseindex].releasedDescription = description;
}

// Any order other than PressRelease is stored as ReleasePress, because it goes through
// setPressedOrder: an action with order 5 is kept as 1. The description is left as it was.
void CDatabase::setPressedAction(const KeyAction& action, int databaseindex)
{
    if (!isEntry(databaseindex))
        return;
    MappingEntry& e = entries[databaseindex];
    e.pressedKey1 = action.key1;
    e.pressedKey2 = action.key2;
    e.pressedKey3 = action.key3;
    setPressedOrder(action.order != PressRelease, databaseindex);
}

void CDatabase::setReleasedAction(const KeyAction& action, int databaseindex)
{
    if (!isEntry(databaseindex))
        return;
    MappingEntry& e = entries[databaseindex];
    e.releasedKey1 = action.key1;
    e.releasedKey2 = action.key2;
    e.releasedKey3 = action.key3;
    setReleasedOrder(action.order != PressRelease, databaseindex);
}

// Emits updateView on every call, even when the flag does not change.
void CDatabase::setModified(bool value)
{
    modified = value;
    emit updateView();
}

bool CDatabase::isModified() const
{
    return modified;
}

// Clears the keys, orders and descriptions of every entry but keeps its source name, and marks the
// mapping modified.
void CDatabase::reset()
{
    for (MappingEntry& e : entries) {
        const QString name = e.sourceName;
        e = MappingEntry();
        e.sourceName = name;
    }
    modified = true;
    emit updateView();
}
