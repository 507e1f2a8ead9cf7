// SPDX-License-Identifier: GPL-3.0-or-later
// The preset reader on any bytes. Two properties besides not crashing (a refused file hands out no
// entry by its type, so applying it cannot change anything):
//  - a file that contains no "\," reads exactly as the plain format reads it: every line split at
//    every comma, no escapes (files written before the comma rule hold no escaped comma);
//  - an accepted file, applied, written and read again gives the same mapping, and
//    changedBySaving() names exactly the entries that differ.
#include "fuzzcheck.h"

#include "core/mapping/cdatabase.h"
#include "core/mapping/presetfile.h"

#include <QStringList>
#include <QTextCodec>

#include <optional>

namespace {

constexpr int kFields = 11;

// The plain format's reader, written out independently of the one under test: the entries of a
// good file, nothing for a refused one.
std::optional<PresetFile::Entries> readPlain(const QByteArray& bytes)
{
    const QString text = QTextCodec::codecForLocale()->toUnicode(bytes);
    QStringList lines;
    if (!text.isEmpty()) {
        lines = text.split(QLatin1Char('\n'));
        if (text.endsWith(QLatin1Char('\n')))
            lines.removeLast();
    }
    if (lines.size() != PresetFile::kLineCount)
        return std::nullopt;
    PresetFile::Entries entries;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList f = line.split(QLatin1Char(','));
        const int index = f.value(0).toInt();
        if (f.size() < kFields || index < 0 || index >= PresetFile::kLineCount)
            return std::nullopt;
        const auto order = [](const QString& field) { return field.toInt() != 0 ? ReleasePress : PressRelease; };
        entries[index] = PresetFile::Entry{{f[1].toInt(), f[2].toInt(), f[3].toInt(), order(f[4])},
                                           f[5],
                                           {f[6].toInt(), f[7].toInt(), f[8].toInt(), order(f[9])},
                                           f[10]};
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzCheck::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes = FuzzCheck::bytesOf(data, size);
    const Expected<PresetFile::Contents, PresetFile::Error> read = PresetFile::parse(bytes);

    if (!bytes.contains("\\,") && bytes.size() <= PresetFile::kMaxFileBytes) {
        const std::optional<PresetFile::Entries> plain = readPlain(bytes);
        FUZZ_REQUIRE(plain.has_value() == read.hasValue());
        for (int i = 0; read && i < PresetFile::kLineCount; ++i)
            FUZZ_REQUIRE(read->entries[i] == (*plain)[i]);
    }
    if (!read)
        return 0;

    CDatabase database;
    PresetFile::apply(read->entries, database);
    const Expected<PresetFile::Contents, PresetFile::Error> back = PresetFile::parse(PresetFile::toBytes(database));
    FUZZ_REQUIRE(back.hasValue());
    FUZZ_REQUIRE(back->undecodableLines.isEmpty());
    CDatabase again;
    PresetFile::apply(back->entries, again);

    QList<int> differing;
    for (int i = 0; i < PresetFile::kLineCount; ++i) {
        // Keys and orders always come back.
        FUZZ_REQUIRE(again.pressedAction(i) == database.pressedAction(i));
        FUZZ_REQUIRE(again.releasedAction(i) == database.releasedAction(i));
        FUZZ_REQUIRE(again.pressedDescription(i) == database.pressedDescription(i));
        // A released description that a file ended with a carriage return (before CR LF) is the
        // one text read from a file that a save cannot keep where lines end in LF.
        const QString released = database.releasedDescription(i);
        if (again.releasedDescription(i) != released) {
            FUZZ_REQUIRE(released.endsWith(QLatin1Char('\r')));
            FUZZ_REQUIRE(again.releasedDescription(i) == released.left(released.size() - 1));
            differing << i;
        }
    }
    FUZZ_REQUIRE(PresetFile::changedBySaving(database) == differing);
    return 0;
}
