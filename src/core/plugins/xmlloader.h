// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

// A hardened loader for small XML files from outside the program, such as the files a user drops
// into a folder. It reads the file itself and nothing else (no DTD fetched, no external entity
// resolved), refuses a document that declares entities or attribute lists or goes beyond the
// caller's bounds before any tree of it is built, and keeps what any file costs in memory to a
// small multiple of its size. It knows nothing of what the document means, and words nothing:
// its errors come back as values for the caller to tell.
namespace XmlLoader {

// What a document may hold.
struct Limits
{
    qint64 maxFileBytes; // read whole into memory; a larger file is refused unread
    // Elements, attributes, text, comments and processing instructions together.
    int maxNodes;
    int maxDepth;      // of nested elements; the parser slows down the deeper they nest
    int maxAttributes; // on one element
    // What reading a document and the document built may cost in memory, in multiples of the
    // file's size.
    qint64 maxCostPerFileByte;
};

// Why a document was not loaded.
struct Error
{
    enum class Kind
    {
        Unreadable,        // the file could not be opened; `detail` is the system's reason
        TooLarge,          // more than maxFileBytes; `fileBytes` is the size found
        NotWellFormed,     // the parser's error; `detail` is its message
        Declarations,      // the document type declares entities or attribute lists
        TooDeep,           // elements nest more than maxDepth deep
        TooManyNodes,      // more than maxNodes
        TooCostly,         // more nodes than the file's size allows for
        TooManyAttributes, // an element has more than maxAttributes
    };

    Kind kind = Kind::Unreadable;
    qint64 fileBytes = 0; // the size of what was read, or of the file that was too large
    // Where the document was refused, for every kind but Unreadable and TooLarge: the line from 1,
    // the column as the parser gives it.
    int line = 0;
    int column = 0;
    QString detail;
};

// Reads the file at `path` as bytes and parses them as parse() does. A file that grows while it is
// read is read no further than one byte beyond maxFileBytes, which refuses it.
Expected<QDomDocument, Error> loadFile(const QString& path, const Limits& limits);
// Parses a document without namespace processing; the whole parsed file, or why not. The bytes are
// let go of once they are decoded. The document is refused, before it is built, when it declares
// entities or attribute lists, or when it breaks one of `limits`: then nothing of it grows beyond
// the size of the text itself.
Expected<QDomDocument, Error> parse(QByteArray data, const Limits& limits);

} // namespace XmlLoader
