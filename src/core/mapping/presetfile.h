// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"
#include "core/mapping/controlsources.h"
#include "core/mapping/mappingentry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class CDatabase;

// The preset file format (*.kwp): the whole mapping of the 27 database entries as 27 text lines
// of 11 comma-separated fields, in the local 8-bit encoding:
//
//     index,pressedKey1,pressedKey2,pressedKey3,pressedOrder,pressedDescription,
//           releasedKey1,releasedKey2,releasedKey3,releasedOrder,releasedDescription
//
// Keys are key table indexes; entry names are fixed by the database and not stored. Lines end
// with the platform's line end; LF and CR LF are both read.
//
// The comma rule. Files written before descriptions could hold commas split every line at every
// comma and know no escapes, and they must still read exactly so. A line that splits into exactly
// 11 fields is therefore read that way, backslashes and all. The writer puts "\," for a comma
// inside a description (and nothing else changes), so such a line splits into more than 11 fields;
// it is then split only at the commas without a backslash before them, and each "\," becomes a
// comma, provided that gives exactly 11 fields with every number field written as the writer
// writes it (decimal keys, order 0 or 1). Otherwise the line is read as plain fields after all,
// as a plain line whose description held a comma.
// What this cannot keep: a line break in a description (written as a space), a carriage return
// ending the released description where lines end in LF (it reads as part of a CR LF line end),
// and, on a line where a description holds a comma, a pressed description ending in a backslash.
// Such a mapping is still written; changedBySaving() names the entries that read back changed.
//
// The first field picks the entry, so lines may come in any order and a later line for the same
// entry wins. A number field that is not a decimal number reads as 0, an order other than 0 as
// ReleasePress, and fields after the eleventh are ignored.
//
// Nothing here shows anything: reading and writing return what went wrong for the caller to
// report.
namespace PresetFile {

constexpr int kLineCount = ControlSources::kEntryCount;
// A preset is 27 short lines; anything larger is refused unread. This leaves every description
// room for thousands of characters.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// One database entry as a preset line holds it.
struct Entry
{
    KeyAction pressed;
    QString pressedDescription;
    KeyAction released;
    QString releasedDescription;
};

inline bool operator==(const Entry& a, const Entry& b)
{
    return a.pressed == b.pressed && a.pressedDescription == b.pressedDescription && a.released == b.released &&
           a.releasedDescription == b.releasedDescription;
}

inline bool operator!=(const Entry& a, const Entry& b)
{
    return !(a == b);
}

// What a preset sets, by database index. An entry that no line names is empty: applying the
// preset leaves that entry of the database as it was.
using Entries = std::array<std::optional<Entry>, kLineCount>;

struct Error
{
    enum class Kind
    {
        CannotOpen,     // the file could not be opened or read
        NotAFile,       // a folder, a pipe, a device: nothing a preset can be read from
        TooLarge,       // larger than kMaxFileBytes
        WrongLineCount, // the file does not hold exactly kLineCount lines
        BadLine,        // a line with fewer than 11 fields or an index outside 0..26
        CannotWrite     // the file could not be written completely
    };

    Kind kind = Kind::CannotOpen;
    QString fileName;  // as the caller gave it; empty for parsed bytes
    int lineCount = 0; // WrongLineCount: how many lines the file holds
    int line = 0;      // BadLine: the line's number, counted from 1
    // BadLine: what is wrong with the line; NotAFile, TooLarge: what the file is; CannotOpen,
    // CannotWrite: the system's words.
    QString reason;

    // Why the file could not be read or written, in one line that names the file: for the status
    // line and the tray. A box may word it at more length from the fields above.
    QString message() const;
};

// What a good preset file holds. A preset is taken whole or not at all: a read gives this or the
// Error that says why there is nothing.
struct Contents
{
    Entries entries;
    // Lines (counted from 1) holding bytes that are not valid text in the local encoding. They are
    // read as U+FFFD, which a save then writes: the file's bytes would not come back.
    QList<int> undecodableLines;
};

Expected<Contents, Error> parse(const QByteArray& bytes);
// Reads nothing but a regular file of at most kMaxFileBytes: a pipe or a device could block the
// program or never end.
Expected<Contents, Error> read(const QString& fileName);
// Stores every entry that `entries` holds into `database`. Like the database's writers it emits
// nothing; the caller decides what the change means for the modified flag.
void apply(const Entries& entries, CDatabase& database);

// The mapping of `database`, entry i on line i + 1.
QByteArray toBytes(const CDatabase& database);
// The database indexes of the entries that would not read back exactly as they are from what
// toBytes() writes (see the comma rule above; also text the local encoding cannot hold).
QList<int> changedBySaving(const CDatabase& database);
// The same for `bytes`, which toBytes(database) gave: a save that has the bytes already checks
// them without building them again.
QList<int> changedBySaving(const CDatabase& database, const QByteArray& bytes);
// Writes `bytes` to `fileName`. A file of that name is replaced only by a completely written new
// one; after a failure it is as it was.
Expected<void, Error> write(const QByteArray& bytes, const QString& fileName);
// Writes toBytes(database) to `fileName`, as above.
Expected<void, Error> write(const CDatabase& database, const QString& fileName);

} // namespace PresetFile
