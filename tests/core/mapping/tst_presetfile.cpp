// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"
#include "core/mapping/presetfile.h"
#include "presetbytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <memory>

using PresetFile::Contents;
using PresetFile::Error;

using namespace PresetBytes;

namespace {

#ifdef Q_OS_WIN
const QByteArray kLineEnd = "\r\n";
#else
const QByteArray kLineEnd = "\n";
#endif

// Line `line` (from 0) of written preset bytes, without its line end.
QByteArray lineOf(const QByteArray& bytes, int line)
{
    return bytes.split('\n').at(line).trimmed();
}

} // namespace

class TestPresetFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void freshDatabaseIsWrittenAsEmptyLines();
    void workedExampleLine();
    void descriptionRoundTrip_data();
    void descriptionRoundTrip();
    void descriptionsASaveCannotKeep_data();
    void descriptionsASaveCannotKeep();
    void plainFilesReadAsTheyAlwaysDid_data();
    void plainFilesReadAsTheyAlwaysDid();
    void undecodableBytesAreNamedByLine();
    void wholeMappingRoundTripThroughFile();
    void wrongLineCountIsRejected_data();
    void wrongLineCountIsRejected();
    void badLineRejectsWholeFile_data();
    void badLineRejectsWholeFile();
    void linesInAnyOrderWithCrLf();
    void laterLineForSameEntryWins();
    void lenientFieldReading();
    void missingFileCannotBeOpened();
    void onlyRegularFilesOfBoundedSizeAreRead_data();
    void onlyRegularFilesOfBoundedSizeAreRead();
    void fileLargerThanItsSizeSaysIsReadWhole();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    // Parses `bytes` and applies them to `db`; false when they were rejected.
    static bool load(const QByteArray& bytes, CDatabase& db);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestPresetFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

bool TestPresetFile::load(const QByteArray& bytes, CDatabase& db)
{
    const Expected<Contents, Error> result = PresetFile::parse(bytes);
    if (!result)
        return false;
    PresetFile::apply(result->entries, db);
    return true;
}

void TestPresetFile::freshDatabaseIsWrittenAsEmptyLines()
{
    const CDatabase db;
    const QString file = path(QStringLiteral("fresh.kwp"));
    QVERIFY(PresetFile::write(db, file));

    const QByteArray bytes = readBytes(file);
    QCOMPARE(bytes, PresetFile::toBytes(db));
    QVERIFY(bytes.endsWith(kLineEnd));
    const QList<QByteArray> lines = bytes.left(bytes.size() - kLineEnd.size()).split('\n');
    QCOMPARE(lines.size(), 27);
    QCOMPARE(lines.first().trimmed(), QByteArray("0,0,0,0,0,,0,0,0,0,"));
    QCOMPARE(lines.at(12).trimmed(), QByteArray("12,0,0,0,0,,0,0,0,0,"));
    QCOMPARE(lines.last().trimmed(), QByteArray("26,0,0,0,0,,0,0,0,0,"));
}

void TestPresetFile::workedExampleLine()
{
    CDatabase db;
    db.setPressedAction({3, 27, 0, PressRelease}, 4);
    db.setPressedDescription(QStringLiteral("Play"), 4);
    QCOMPARE(lineOf(PresetFile::toBytes(db), 4), QByteArray("4,3,27,0,0,Play,0,0,0,0,"));
}

void TestPresetFile::descriptionRoundTrip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain text is written as it stands") << "Start Player 1" << QByteArray("Start Player 1");
    QTest::newRow("punctuation other than comma")
        << "Jingle; \"Bed\" (2/3) 50%" << QByteArray("Jingle; \"Bed\" (2/3) 50%");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("backslashes are no escapes") << "C:\\new\\radio\\" << QByteArray("C:\\new\\radio\\");
    QTest::newRow("backslash and n") << "\\n\\r\\\\" << QByteArray("\\n\\r\\\\");
    QTest::newRow("comma") << "Play, then fade" << QByteArray("Play\\, then fade");
    QTest::newRow("only commas") << ",,," << QByteArray("\\,\\,\\,");
    QTest::newRow("backslash before comma") << "a\\,b" << QByteArray("a\\\\,b");
    QTest::newRow("comma and backslashes") << "\\\\srv\\jingles, live" << QByteArray("\\\\srv\\jingles\\, live");
    QTest::newRow("carriage return inside") << "one\rtwo" << QByteArray("one\rtwo");
    QTest::newRow("not Latin-1") << QString::fromUtf8("Caf\u00e9 \u03a9 \U0001F3B5")
                                 << QByteArray("Caf\xc3\xa9 \xce\xa9 \xf0\x9f\x8e\xb5");
}

// Both descriptions of an entry go through the format and come back exactly, every other field of
// the line stays where it belongs, and the writer does not claim otherwise.
void TestPresetFile::descriptionRoundTrip()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, written);

    CDatabase db;
    db.setPressedAction({3, 0, 0, PressRelease}, 9);
    db.setPressedDescription(description, 9);
    db.setReleasedAction({0, 0, 30, ReleasePress}, 9);
    db.setReleasedDescription(description, 9);
    const QByteArray bytes = PresetFile::toBytes(db);
    QCOMPARE(lineOf(bytes, 9), "9,3,0,0,0," + written + ",0,0,30,1," + written);

    CDatabase loaded;
    QVERIFY(load(bytes, loaded));
    QCOMPARE(snapshot(loaded), snapshot(db));
    QCOMPARE(PresetFile::changedBySaving(db), QList<int>());
}

void TestPresetFile::descriptionsASaveCannotKeep_data()
{
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("released");
    QTest::addColumn<QString>("pressedBack");
    QTest::addColumn<QString>("releasedBack");

    QTest::newRow("line break") << "one\ntwo"
                                << ""
                                << "one two"
                                << "";
    QTest::newRow("CR LF") << ""
                           << "one\r\ntwo"
                           << ""
                           << "one\r two";
#ifndef Q_OS_WIN
    QTest::newRow("carriage return ending the line") << ""
                                                     << "end\r"
                                                     << ""
                                                     << "end";
#endif
    // The one backslash the comma rule cannot tell from an escape: the line falls back to plain
    // fields, which keeps the keys and the pressed description but cuts the released one.
    QTest::newRow("trailing backslash before a comma") << "Play\\"
                                                       << "a,b"
                                                       << "Play\\"
                                                       << "a\\";
}

// Such a mapping is still written whole and read back with every key in place; changedBySaving()
// names the entry, which the preset manager tells the user.
void TestPresetFile::descriptionsASaveCannotKeep()
{
    QFETCH(QString, pressed);
    QFETCH(QString, released);
    QFETCH(QString, pressedBack);
    QFETCH(QString, releasedBack);

    CDatabase db;
    fillDistinct(db);
    db.setPressedDescription(pressed, 7);
    db.setReleasedDescription(released, 7);
    QCOMPARE(PresetFile::changedBySaving(db), QList<int>{7});

    CDatabase loaded;
    QVERIFY(load(PresetFile::toBytes(db), loaded));
    QCOMPARE(loaded.pressedDescription(7), pressedBack);
    QCOMPARE(loaded.releasedDescription(7), releasedBack);
    db.setPressedDescription(pressedBack, 7);
    db.setReleasedDescription(releasedBack, 7);
    QCOMPARE(snapshot(loaded), snapshot(db));
}

void TestPresetFile::plainFilesReadAsTheyAlwaysDid_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("expected"); // pressed description, released key 1, released description

    // Lines as the plain format writes them, and as it reads them: split at every comma.
    QTest::newRow("backslash sequences") << QByteArray("4,1,0,0,0,C:\\new\\radio,5,0,0,0,\\r\\n")
                                         << QStringList{"C:\\new\\radio", "5", "\\r\\n"};
    QTest::newRow("UNC path") << QByteArray("4,1,0,0,0,\\\\srv\\jingles,5,0,0,0,\\\\srv\\news")
                              << QStringList{"\\\\srv\\jingles", "5", "\\\\srv\\news"};
    QTest::newRow("trailing backslash") << QByteArray("4,1,0,0,0,Play\\,5,0,0,0,Stop\\")
                                        << QStringList{"Play\\", "5", "Stop\\"};
    QTest::newRow("backslash before a comma")
        << QByteArray("4,1,0,0,0,a\\\\,5,0,0,0,b\\") << QStringList{"a\\\\", "5", "b\\"};
    // A comma that a description held: the plain reader cut the last field at it, or shifted the
    // fields after it.
    QTest::newRow("comma in released description")
        << QByteArray("4,1,0,0,0,Play,5,0,0,0,Fade, then stop") << QStringList{"Play", "5", "Fade"};
    QTest::newRow("comma in pressed description")
        << QByteArray("4,1,0,0,0,Play, now,5,0,0,0,x") << QStringList{"Play", "0", "0"};
    QTest::newRow("backslash and comma") << QByteArray("4,1,0,0,0,C:\\new\\radio,5,0,0,0,Fade, then stop")
                                         << QStringList{"C:\\new\\radio", "5", "Fade"};
    QTest::newRow("trailing backslash and comma")
        << QByteArray("4,1,0,0,0,Play\\,5,0,0,0,Fade, then stop") << QStringList{"Play\\", "5", "Fade"};
    QTest::newRow("trailing backslash, commas after it")
        << QByteArray("4,1,0,0,0,Play\\,5,0,0,1,a,b") << QStringList{"Play\\", "5", "a"};
}

// Files written before the comma rule (11 fields split at every comma, no escapes) read exactly as
// they always did.
void TestPresetFile::plainFilesReadAsTheyAlwaysDid()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, expected);

    QList<QByteArray> lines = numberedLines();
    lines[4] = line;
    CDatabase db;
    QVERIFY(load(joinLines(lines), db));
    QCOMPARE(db.pressedKey1(4), 1);
    QCOMPARE(db.pressedDescription(4), expected.at(0));
    QCOMPARE(db.releasedKey1(4), expected.at(1).toInt());
    QCOMPARE(db.releasedDescription(4), expected.at(2));
    QCOMPARE(db.pressedDescription(5), QStringLiteral("P5"));
}

void TestPresetFile::undecodableBytesAreNamedByLine()
{
    QList<QByteArray> lines = numberedLines();
    lines[2] = "2,1,0,0,0,Caf\xe9,0,0,0,0,";
    lines[20] = "20,1,0,0,0,ok,0,0,0,0,\xff\xfe";
    lines[21] = "21,1,0,0,0,Caf\xc3\xa9 \xef\xbf\xbd,0,0,0,0,"; // valid UTF-8, U+FFFD included

    // The last line, without a line end, stops in the middle of a character.
    lines[26] = "26,1,0,0,0,,0,0,0,0,Caf\xc3";
    QByteArray bytes = joinLines(lines);
    bytes.chop(1);
    const Expected<Contents, Error> result = PresetFile::parse(bytes);

    QVERIFY(result);
    QCOMPARE(result->undecodableLines, (QList<int>{3, 21, 27}));
    QCOMPARE(result->entries[2]->pressedDescription, QStringLiteral("Caf\uFFFD"));
    QCOMPARE(result->entries[26]->releasedDescription, QStringLiteral("Caf\uFFFD"));
    QVERIFY(PresetFile::parse(joinLines(numberedLines()))->undecodableLines.isEmpty());
}

void TestPresetFile::wholeMappingRoundTripThroughFile()
{
    CDatabase db;
    fillDistinct(db);
    db.setPressedKey2(200, 13); // out of the key table: kept as stored
    const QString file = path(QStringLiteral("all.kwp"));
    QVERIFY(PresetFile::write(db, file));

    const Expected<Contents, Error> read = PresetFile::read(file);
    QVERIFY(read);
    CDatabase loaded;
    PresetFile::apply(read->entries, loaded);
    QCOMPARE(snapshot(loaded), snapshot(db));
    QCOMPARE(loaded.pressedKey2(13), 200);
}

void TestPresetFile::wrongLineCountIsRejected_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("count");

    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("trailing blank line") << joinLines(numberedLines()) + "\n" << 28;
    QTest::newRow("26 lines") << joinLines(numberedLines().mid(1)) << 26;
    QTest::newRow("28 lines, CR LF") << joinLines(numberedLines() << "0,0,0,0,0,,0,0,0,0,", "\r\n") << 28;
    QTest::newRow("text after the last line end is a line") << joinLines(numberedLines()) + "0" << 28;
}

void TestPresetFile::wrongLineCountIsRejected()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, count);

    const Expected<Contents, Error> result = PresetFile::parse(contents);
    QVERIFY(!result);
    QCOMPARE(result.error().kind, Error::Kind::WrongLineCount);
    QCOMPARE(result.error().lineCount, count);
}

void TestPresetFile::badLineRejectsWholeFile_data()
{
    QTest::addColumn<QByteArray>("thirdLine");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty line") << QByteArray() << "fewer than 11 fields";
    QTest::newRow("ten fields") << QByteArray("2,1,0,0,0,,0,0,0,0") << "fewer than 11 fields";
    QTest::newRow("escapes cannot make up fields") << QByteArray("2,1,0,0,0,a\\,0,0,0") << "fewer than 11 fields";
    QTest::newRow("index 27") << QByteArray("27,1,0,0,0,,0,0,0,0,") << "entry index 27 is not between 0 and 26";
    QTest::newRow("index -1") << QByteArray("-1,1,0,0,0,,0,0,0,0,") << "entry index -1 is not between 0 and 26";
}

// Nothing of the file is taken, not even the good lines before the bad one, and the error names
// the file and the line.
void TestPresetFile::badLineRejectsWholeFile()
{
    QFETCH(QByteArray, thirdLine);
    QFETCH(QString, reason);

    QList<QByteArray> lines = numberedLines();
    lines[2] = thirdLine;
    const QString file = path(QStringLiteral("bad.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));

    const Expected<Contents, Error> result = PresetFile::read(file);
    QVERIFY(!result);
    QCOMPARE(result.error().kind, Error::Kind::BadLine);
    QCOMPARE(result.error().fileName, file);
    QCOMPARE(result.error().line, 3);
    QCOMPARE(result.error().reason, reason);
    QCOMPARE(result.error().message(),
             QStringLiteral("Preset file %1: line 3: %2").arg(QDir::toNativeSeparators(file), reason));
}

void TestPresetFile::linesInAnyOrderWithCrLf()
{
    QList<QByteArray> lines = numberedLines();
    std::reverse(lines.begin(), lines.end());
    CDatabase db;
    QVERIFY(load(joinLines(lines, "\r\n"), db));
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        QCOMPARE(db.pressedKey1(i), i + 1);
        QCOMPARE(db.pressedDescription(i), QStringLiteral("P%1").arg(i));
        QCOMPARE(db.releasedDescription(i), QString()); // no CR left at the end of the line
    }
}

void TestPresetFile::laterLineForSameEntryWins()
{
    CDatabase db;
    fillDistinct(db);
    QStringList expected = snapshot(db);
    QList<QByteArray> lines;
    for (int line = 1; line <= 27; ++line)
        lines << "5," + QByteArray::number(line) + ",0,0,0,line " + QByteArray::number(line) + ",0,0,0,0,";

    QVERIFY(load(joinLines(lines), db));
    QCOMPARE(db.pressedKey1(5), 27);
    QCOMPARE(db.pressedDescription(5), QStringLiteral("line 27"));
    QCOMPARE(db.releasedDescription(5), QString());
    // Only entry 5 changed: the entries that no line names keep what they held.
    for (int field = 0; field < kSnapshotFieldsPerEntry; ++field)
        expected[5 * kSnapshotFieldsPerEntry + field] = snapshot(db).at(5 * kSnapshotFieldsPerEntry + field);
    QCOMPARE(snapshot(db), expected);
}

void TestPresetFile::lenientFieldReading()
{
    QList<QByteArray> lines = numberedLines();
    lines[6] = "6,abc,200,-4,2,Play,7,8,9,x,Stop,extra,fields";
    CDatabase db;
    QVERIFY(load(joinLines(lines), db));
    QCOMPARE(db.pressedKey1(6), 0);
    QCOMPARE(db.pressedKey2(6), 200);
    QCOMPARE(db.pressedKey3(6), -4);
    QCOMPARE(db.pressedOrder(6), 1);
    QCOMPARE(db.pressedDescription(6), QStringLiteral("Play"));
    QCOMPARE(db.releasedKey1(6), 7);
    QCOMPARE(db.releasedKey3(6), 9);
    QCOMPARE(db.releasedOrder(6), 0); // "x" reads as 0
    QCOMPARE(db.releasedDescription(6), QStringLiteral("Stop"));
}

void TestPresetFile::missingFileCannotBeOpened()
{
    const QString file = path(QStringLiteral("missing.kwp"));
    const Expected<Contents, Error> result = PresetFile::read(file);
    QVERIFY(!result);
    QCOMPARE(result.error().kind, Error::Kind::CannotOpen);
    QCOMPARE(result.error().fileName, file);
    QVERIFY(!result.error().reason.isEmpty());
    QCOMPARE(result.error().message(),
             QStringLiteral("Preset file %1: %2").arg(QDir::toNativeSeparators(file), result.error().reason));
}

void TestPresetFile::onlyRegularFilesOfBoundedSizeAreRead_data()
{
    QTest::addColumn<QString>("name"); // in the temporary folder, or an absolute path
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder") << "folder.kwp" << int(Error::Kind::NotAFile) << "This is a folder, not a file.";
#ifdef Q_OS_UNIX
    QTest::newRow("named pipe") << "pipe.kwp" << int(Error::Kind::NotAFile) << "This is not a regular file.";
    QTest::newRow("endless device") << "/dev/zero" << int(Error::Kind::NotAFile) << "This is not a regular file.";
    QTest::newRow("link to a device") << "zero.kwp" << int(Error::Kind::NotAFile) << "This is not a regular file.";
#endif
    QTest::newRow("200 MB") << "huge.kwp" << int(Error::Kind::TooLarge)
                            << "The file holds 209715200 bytes; a preset file holds at most 1048576.";
    QTest::newRow("one byte too many") << "large.kwp" << int(Error::Kind::TooLarge)
                                       << "The file holds 1048577 bytes; a preset file holds at most 1048576.";
}

// Refused at once, from what the file is, without reading it: a pipe would block the program until
// someone writes to it, and a device or a huge file would fill its memory.
void TestPresetFile::onlyRegularFilesOfBoundedSizeAreRead()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, reason);

    const QString file = QDir::isAbsolutePath(name) ? name : path(name);
    if (name == QLatin1String("folder.kwp"))
        QVERIFY(QDir(dir->path()).mkdir(name));
#ifdef Q_OS_UNIX
    if (name == QLatin1String("pipe.kwp"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    if (name == QLatin1String("zero.kwp"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
#endif
    if (name == QLatin1String("huge.kwp") || name == QLatin1String("large.kwp")) {
        // A sparse file: its size costs no disk, and reading it would show in the test's time.
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(name == QLatin1String("huge.kwp") ? 200 * 1024 * 1024 : PresetFile::kMaxFileBytes + 1));
    }

    const Expected<Contents, Error> result = PresetFile::read(file);

    QVERIFY(!result);
    QCOMPARE(int(result.error().kind), kind);
    QCOMPARE(result.error().fileName, file);
    QCOMPARE(result.error().reason, reason);
}

// A file is read in memory of the size it gives, and read on when it turns out to hold more, as a
// file that grew since its size was taken does. The system's files say 0 and hold more.
void TestPresetFile::fileLargerThanItsSizeSaysIsReadWhole()
{
#ifdef Q_OS_LINUX
    const QString status = QStringLiteral("/proc/self/status");
    QFile file(status);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(0));
    const int lines = file.readAll().count('\n');
    QVERIFY(lines > 1);

    const Expected<Contents, Error> result = PresetFile::read(status);

    QVERIFY(!result);
    QCOMPARE(int(result.error().kind), int(Error::Kind::WrongLineCount));
    QCOMPARE(result.error().lineCount, lines);
    QCOMPARE(result.error().message(),
             QStringLiteral("Preset file %1: line count of file incorrect: %2").arg(status).arg(lines));
#else
    QSKIP("Needs a file whose size says less than it holds");
#endif
}

void TestPresetFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");

    // A name the file system takes but that leaves no room for a temporary file beside it: this
    // fails even for root.
    QTest::newRow("no room for the temporary file") << QString(250, QLatin1Char('p')) + QStringLiteral(".kwp") << true;
    QTest::newRow("no such directory") << QStringLiteral("no-such-dir/other.kwp") << false;
}

// A write that cannot complete must not destroy the file it would replace, nor leave a temporary
// file behind.
void TestPresetFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);

    const QString file = path(name);
    const QByteArray old = joinLines(numberedLines());
    if (existing)
        QVERIFY(writeBytes(file, old));
    CDatabase db;
    fillDistinct(db);

    const Expected<void, Error> written = PresetFile::write(db, file);
    QVERIFY(!written);
    const Error& error = written.error();
    QCOMPARE(error.kind, Error::Kind::CannotWrite);
    QCOMPARE(error.fileName, file);
    QVERIFY(!error.reason.isEmpty());
    QCOMPARE(error.message(),
             QStringLiteral("Preset file %1 not written: %2").arg(QDir::toNativeSeparators(file), error.reason));
    QCOMPARE(readBytes(file), existing ? old : QByteArray());
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestPresetFile)
#include "tst_presetfile.moc"
