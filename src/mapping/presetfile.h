#pragma once

#include "mapping/controlsources.h"
#include "mapping/mappingentry.h"

#include <QByteArray>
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
// with the platform's line end; LF and CR LF are both read. In descriptions a backslash is
// written "\\", a comma "\," and a line break "\n" or "\r", so that any text survives a round
// trip; a description without those characters is written as it stands, and any other backslash
// sequence reads as it stands.
//
// The first field picks the entry, so lines may come in any order and a later line for the same
// entry wins. A number field that is not a decimal number reads as 0, an order other than 0 as
// ReleasePress, and fields after the eleventh are ignored.
//
// Nothing here shows anything: reading and writing return what went wrong for the caller to
// report.
namespace PresetFile {

constexpr int kLineCount = ControlSources::kEntryCount;

// One database entry as a preset line holds it.
struct Entry
{
    KeyAction pressed;
    QString pressedDescription;
    KeyAction released;
    QString releasedDescription;
};

// What a preset sets, by database index. An entry that no line names is empty: applying the
// preset leaves that entry of the database as it was.
using Entries = std::array<std::optional<Entry>, kLineCount>;

struct Error
{
    enum class Kind
    {
        CannotOpen,     // the file could not be opened for reading
        WrongLineCount, // the file does not hold exactly kLineCount lines
        BadLine,        // a line with fewer than 11 fields or an index outside 0..26
        CannotWrite     // the file could not be written completely
    };

    Kind kind = Kind::CannotOpen;
    QString fileName;  // as the caller gave it; empty for parsed bytes
    int lineCount = 0; // WrongLineCount: how many lines the file holds
    int line = 0;      // BadLine: the line's number, counted from 1
    QString reason;    // BadLine: what is wrong with the line; CannotOpen, CannotWrite: the system's words
};

// The entries of a good preset, or why there are none: a preset is taken whole or not at all.
struct ReadResult
{
    Entries entries;
    std::optional<Error> error;

    bool ok() const { return !error.has_value(); }
};

ReadResult parse(const QByteArray& bytes);
ReadResult read(const QString& fileName);
// Stores every entry that `entries` holds into `database`. Like the database's writers it emits
// nothing; the caller decides what the change means for the modified flag.
void apply(const Entries& entries, CDatabase& database);

// The mapping of `database`, entry i on line i + 1.
QByteArray toBytes(const CDatabase& database);
// Writes toBytes(database) to `fileName`. A file of that name is replaced only by a completely
// written new one; after a failure it is as it was.
std::optional<Error> write(const CDatabase& database, const QString& fileName);

} // namespace PresetFile
