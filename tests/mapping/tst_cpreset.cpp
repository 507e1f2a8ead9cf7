/*
 * Tests CPreset, which saves the 27 entries of a CDatabase to a comma-separated preset file with
 * one line per entry, reads such files back, and drives open, save and save-as through prompts and
 * message boxes. init builds a fresh temporary folder, window, database and preset for each test,
 * with spies on sendFileName and updateView. It replaces the file dialog with a lambda that
 * records every request and answers from promptAnswers. Message boxes are answered through
 * ModalDialogs, so no test waits on a user. The helpers build files line by line and compare whole
 * databases field by field.
 */
#include "mapping/cdatabase.h"
#include "mapping/cpreset.h"

#include "modaldialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

#ifdef Q_OS_WIN
// The line end a saved file must finish with, as freshDatabaseIsSavedAsEmptyLines checks: CR LF on
// Windows, LF elsewhere.
const QByteArray kLineEnd = "\r\n";
#else
const QByteArray kLineEnd = "\n";
#endif

// Entry 0 of an untouched database: the index, four zeros, an empty pressed description, four
// zeros, and the trailing comma that leaves the eleventh field, the released description, empty.
const QByteArray kFreshLine0 = "0,0,0,0,0,,0,0,0,0,";

// Yields an empty array when the file cannot be opened, so a missing file compares as empty
// contents.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and the whole array is written; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The 27 lines of a preset in which entry i has pressed key 1 = i + 1 and description "P<i>".
QList<QByteArray> numberedLines()
{
    QList<QByteArray> lines;
    // For i = 3 the line reads "3,4,0,0,0,P3,0,0,0,0,", with an empty released description after
    // the trailing comma.
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        lines << QByteArray::number(i) + "," + QByteArray::number(i + 1) + ",0,0,0,P" + QByteArray::number(i) +
                     ",0,0,0,0,";
    return lines;
}

// Puts lineEnd after every line, the last included, so 27 lines give a file that ends in a line
// end.
QByteArray joinLines(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\n")
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineEnd;
    return bytes;
}

// Every field of every entry, for comparing whole databases.
QStringList snapshot(const CDatabase& db)
{
    QStringList fields;
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        // Eleven strings per entry in a fixed order, so the fields of entry i sit at indexes 11*i
        // to 11*i+10; laterLineForSameEntryWins relies on this layout.
        fields << QString::number(db.pressedKey1(i)) << QString::number(db.pressedKey2(i))
               << QString::number(db.pressedKey3(i)) << QString::number(db.pressedOrder(i)) << db.pressedDescription(i)
               << QString::number(db.releasedKey1(i)) << QString::number(db.releasedKey2(i))
               << QString::number(db.releasedKey3(i)) << QString::number(db.releasedOrder(i))
               << db.releasedDescription(i) << db.sourceName(i);
    }
    return fields;
}

// Gives every entry distinct contents, so that any change by a load shows.
void fillDistinct(CDatabase& db)
{
    // The setters take the value first and the entry index second; 50+i and 60+i differ for every
    // entry, and the moduli vary key 3 and both order flags.
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        db.setPressedKey1(50 + i, i);
        db.setPressedKey3(i % 5, i);
        db.setPressedOrder(i % 2 == 0, i);
        db.setPressedDescription(QStringLiteral("before %1").arg(i), i);
        db.setReleasedKey2(60 + i, i);
        db.setReleasedOrder(i % 3 == 0, i);
        db.setReleasedDescription(QStringLiteral("after %1").arg(i), i);
    }
}

} // namespace

// Each slot starts from the state init builds, and cleanup tears it down, so no test sees
// another's files, spies or database.
class TestCPreset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshDatabaseIsSavedAsEmptyLines();
    void workedExampleLine();
    void descriptionRoundTrip_data();
    void descriptionRoundTrip();
    void backslashSequencesFromOlderFilesReadAsWritten();
    void wholeMappingRoundTrip();
    void wrongLineCountIsRejected_data();
    void wrongLineCountIsRejected();
    void badLineLeavesDatabaseUntouched_data();
    void badLineLeavesDatabaseUntouched();
    void linesInAnyOrderWithCrLf();
    void laterLineForSameEntryWins();
    void lenientFieldReading();
    void missingFileIsReportedAsFailureSilently();
    void openDialog();
    void failedSaveKeepsOldFileFlagAndTitle();
    void failedSaveAsKeepsCurrentFileName();
    void cancelledSaveDialogWritesNothing();
    void saveAfterSaveAsUsesThatName();

private:
    // Paths inside the per-test temporary folder, which goes away with dir in cleanup.
    QString path(const QString& name) const { return dir->filePath(name); }
    // Arms an answer that must stay unused: a box shown by mistake is closed instead of blocking.
    ModalDialogs::ModalRecordPtr guardAgainstBox() { return ModalDialogs::answerMessageBox(QMessageBox::Ok, 60000); }

    // Held by unique_ptr so init can rebuild them for each test and cleanup can destroy them in a
    // chosen order.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<CDatabase> db;
    std::unique_ptr<CPreset> preset;
    // Each emission's argument 0 is the file name the preset reports after a successful open or
    // save.
    std::unique_ptr<QSignalSpy> fileNames;
    std::unique_ptr<QSignalSpy> updates;
    // These three lists record each prompt call, in order, for checks on how often and how the
    // user was asked.
    QList<CPreset::FileDialogKind> promptKinds;
    QStringList promptTitles;
    QStringList promptFilters;
    QStringList promptAnswers; // taken from the front, empty text when exhausted
};

void TestCPreset::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<QWidget>();
    db = std::make_unique<CDatabase>();
    // The window is the parent the preset's message boxes get, which
    // badLineLeavesDatabaseUntouched checks.
    preset = std::make_unique<CPreset>(window.get(), db.get());
    // The spies are made after the objects they watch and anew for each test, so their counts
    // start at zero.
    fileNames = std::make_unique<QSignalSpy>(preset.get(), &CPreset::sendFileName);
    updates = std::make_unique<QSignalSpy>(db.get(), &CDatabase::updateView);
    promptKinds.clear();
    promptTitles.clear();
    promptFilters.clear();
    promptAnswers.clear();
    // Stands in for the real file dialog: an empty answer, given once promptAnswers runs out, is
    // what the dialogs treat as a cancel.
    preset->setFileNamePrompt([this](CPreset::FileDialogKind kind, const QString& title, const QString& filter) {
        promptKinds << kind;
        promptTitles << title;
        promptFilters << filter;
        return promptAnswers.isEmpty() ? QString() : promptAnswers.takeFirst();
    });
}

void TestCPreset::cleanup()
{
    // Disarms answers still waiting, such as the guard from guardAgainstBox, before the objects
    // they could reach are destroyed.
    ModalDialogs::cancelPending();
    // The spies go before the preset and database they watch, and the preset before the database
    // it points to.
    fileNames.reset();
    updates.reset();
    preset.reset();
    db.reset();
    window.reset();
    dir.reset();
}

void TestCPreset::freshDatabaseIsSavedAsEmptyLines()
{
    const QString file = path(QStringLiteral("fresh.kwp"));
    QVERIFY(preset->savePreset(file));

    const QByteArray bytes = readBytes(file);
    QVERIFY(bytes.endsWith(kLineEnd));
    // The final line end is cut before splitting, so 27 lines give 27 parts; trimmed() removes the
    // CR a Windows file leaves.
    const QList<QByteArray> lines = bytes.left(bytes.size() - kLineEnd.size()).split('\n');
    QCOMPARE(lines.size(), 27);
    QCOMPARE(lines.first().trimmed(), kFreshLine0);
    QCOMPARE(lines.last().trimmed(), QByteArray("26,0,0,0,0,,0,0,0,0,"));
    QCOMPARE(lines.at(12).trimmed(), QByteArray("12,0,0,0,0,,0,0,0,0,"));

    // A save reports the file name once, clears the modified flag and emits updateView once.
    QCOMPARE(fileNames->count(), 1);
    QCOMPARE(fileNames->at(0).at(0).toString(), file);
    QVERIFY(!db->isModified());
    QCOMPARE(updates->count(), 1);
}

void TestCPreset::workedExampleLine()
{
    db->setPressedKey1(3, 4);
    db->setPressedKey2(27, 4);
    db->setPressedDescription(QStringLiteral("Play"), 4);
    const QString file = path(QStringLiteral("example.kwp"));
    QVERIFY(preset->savePreset(file));
    QCOMPARE(readBytes(file).split('\n').at(4).trimmed(), QByteArray("4,3,27,0,0,Play,0,0,0,0,"));
}

void TestCPreset::descriptionRoundTrip_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("written");

    // Commas and backslashes get a backslash before them and line breaks become \n and \r, so a
    // description stays on its line and in its field; "a\,b" is written as a\\\,b.
    QTest::newRow("plain text is written as it stands") << "Start Player 1" << QByteArray("Start Player 1");
    QTest::newRow("punctuation other than comma")
        << "Jingle; \"Bed\" (2/3) 50%" << QByteArray("Jingle; \"Bed\" (2/3) 50%");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("comma") << "Play, then fade" << QByteArray("Play\\, then fade");
    QTest::newRow("only commas") << ",,," << QByteArray("\\,\\,\\,");
    QTest::newRow("backslash") << "C:\\jingles\\" << QByteArray("C:\\\\jingles\\\\");
    QTest::newRow("backslash before comma") << "a\\,b" << QByteArray("a\\\\\\,b");
    QTest::newRow("backslash and n") << "\\n" << QByteArray("\\\\n");
    QTest::newRow("line breaks") << "one\ntwo\r\nthree" << QByteArray("one\\ntwo\\r\\nthree");
}

// Both descriptions of an entry go through the file and come back exactly, and every other field
// of the line stays where it belongs.
void TestCPreset::descriptionRoundTrip()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, written);

    db->setPressedKey1(3, 9);
    db->setPressedDescription(description, 9);
    db->setReleasedKey3(30, 9);
    db->setReleasedOrder(true, 9);
    db->setReleasedDescription(description, 9);
    const QString file = path(QStringLiteral("round.kwp"));
    QVERIFY(preset->savePreset(file));
    // Entry 9 reads as: pressed key 1 is 3, the escaped pressed description, released key 3 is 30
    // with order 1, and the escaped released description last.
    QCOMPARE(readBytes(file).split('\n').at(9).trimmed(), "9,3,0,0,0," + written + ",0,0,30,1," + written);

    CDatabase loaded;
    // A second preset without a parent window reads into a separate database, so the comparison
    // rests on the file alone.
    CPreset reader(nullptr, &loaded);
    QVERIFY(reader.openPreset(file));
    QCOMPARE(snapshot(loaded), snapshot(*db));
}

void TestCPreset::backslashSequencesFromOlderFilesReadAsWritten()
{
    QList<QByteArray> lines = numberedLines();
    // Entry 2 with backslashes the writer would have doubled: the reader must not turn them into
    // anything else.
    lines[2] = "2,1,0,0,0,C:\\path\\x,0,0,0,0,trailing\\";
    const QString file = path(QStringLiteral("old.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));

    QVERIFY(preset->openPreset(file));
    // "\p" and "\x" are no escapes, and a lone backslash at the end of the line stays.
    QCOMPARE(db->pressedDescription(2), QStringLiteral("C:\\path\\x"));
    QCOMPARE(db->pressedKey1(2), 1);
    QCOMPARE(db->releasedDescription(2), QStringLiteral("trailing\\"));
}

void TestCPreset::wholeMappingRoundTrip()
{
    fillDistinct(*db);
    db->setPressedKey2(200, 13); // out of the key table: kept as stored
    const QString file = path(QStringLiteral("all.kwp"));
    QVERIFY(preset->savePreset(file));

    CDatabase loaded;
    CPreset reader(nullptr, &loaded);
    QVERIFY(reader.openPreset(file));
    QCOMPARE(snapshot(loaded), snapshot(*db));
    QCOMPARE(loaded.pressedKey2(13), 200);
}

void TestCPreset::wrongLineCountIsRejected_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("count");

    // The count is the number of lines the reader sees: the final line end starts no new line, but
    // a blank line after it does, so 27 lines plus "\n" make 28.
    QTest::newRow("empty file") << QByteArray() << 0;
    QTest::newRow("trailing blank line") << joinLines(numberedLines()) + "\n" << 28;
    QTest::newRow("26 lines") << joinLines(numberedLines().mid(1)) << 26;
    QTest::newRow("28 lines, CR LF") << joinLines(numberedLines() << "0,0,0,0,0,,0,0,0,0,", "\r\n") << 28;
}

void TestCPreset::wrongLineCountIsRejected()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, count);

    fillDistinct(*db);
    const QStringList before = snapshot(*db);
    const QString file = path(QStringLiteral("count.kwp"));
    QVERIFY(writeBytes(file, contents));

    // Answers the error box the failed open shows with Ok and records its title, text, icon and
    // buttons.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    QVERIFY(!preset->openPreset(file));

    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Read error"));
    QCOMPARE(box->text, QStringLiteral("Error during reading preset file\nLinecount of file incorrect: %1").arg(count));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // A wrong count changes no field, reports no file name and leaves the preset without one.
    QCOMPARE(snapshot(*db), before);
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(preset->fileName(), QString());
}

void TestCPreset::badLineLeavesDatabaseUntouched_data()
{
    QTest::addColumn<QByteArray>("thirdLine");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty line") << QByteArray() << "fewer than 11 fields";
    QTest::newRow("ten fields") << QByteArray("2,1,0,0,0,,0,0,0,0") << "fewer than 11 fields";
    // The backslash escapes the comma after "a", so two fields merge and the line has only ten.
    QTest::newRow("escaped comma leaves ten fields") << QByteArray("2,1,0,0,0,a\\,0,0,0,0,") << "fewer than 11 fields";
    QTest::newRow("index 27") << QByteArray("27,1,0,0,0,,0,0,0,0,") << "entry index 27 is not between 0 and 26";
    QTest::newRow("index -1") << QByteArray("-1,1,0,0,0,,0,0,0,0,") << "entry index -1 is not between 0 and 26";
}

// Through the open dialog, as the user does it: nothing of the file is applied, the error names
// the file and the line, and the mapping counts as modified afterwards.
void TestCPreset::badLineLeavesDatabaseUntouched()
{
    QFETCH(QByteArray, thirdLine);
    QFETCH(QString, reason);

    fillDistinct(*db);
    // Cleared here so the check at the end shows that the failed open through the dialog sets the
    // flag.
    db->setModified(false);
    const QStringList before = snapshot(*db);
    QList<QByteArray> lines = numberedLines();
    lines[2] = thirdLine;
    const QString file = path(QStringLiteral("bad.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));

    promptAnswers << file;
    QWidget* boxParent = nullptr;
    // Runs on the next modal widget: records its parent, then clicks Ok on a message box or closes
    // anything else, so the test never blocks.
    const auto box = ModalDialogs::answerNextModal([&boxParent](QWidget* widget) {
        boxParent = widget->parentWidget();
        if (auto* messageBox = qobject_cast<QMessageBox*>(widget))
            messageBox->button(QMessageBox::Ok)->click();
        else
            widget->close();
    });
    preset->openPresetDialog();

    QVERIFY(box->answered);
    QCOMPARE(box->className, QStringLiteral("QMessageBox"));
    QCOMPARE(box->title, QStringLiteral("Read error"));
    QCOMPARE(
        box->text,
        QStringLiteral("Error during reading preset file %1\nLine 3: %2").arg(QDir::toNativeSeparators(file), reason));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(boxParent, window.get());
    QCOMPARE(snapshot(*db), before);
    QVERIFY(db->isModified());
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(preset->fileName(), QString());
}

void TestCPreset::linesInAnyOrderWithCrLf()
{
    QList<QByteArray> lines = numberedLines();
    // Reversed, the file's first line is entry 26; each line is placed by its index field, not by
    // its position.
    std::reverse(lines.begin(), lines.end());
    const QString file = path(QStringLiteral("reversed.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines, "\r\n")));

    QVERIFY(preset->openPreset(file));
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        QCOMPARE(db->pressedKey1(i), i + 1);
        QCOMPARE(db->pressedDescription(i), QStringLiteral("P%1").arg(i));
        QCOMPARE(db->releasedDescription(i), QString()); // no CR left at the end of the line
    }
    QCOMPARE(preset->fileName(), file);
    QCOMPARE(fileNames->count(), 1);
    QCOMPARE(fileNames->at(0).at(0).toString(), file);
    // Reading alone leaves the modified flag to the caller.
    QVERIFY(!db->isModified());
    QCOMPARE(updates->count(), 0);
}

void TestCPreset::laterLineForSameEntryWins()
{
    fillDistinct(*db);
    QStringList expected = snapshot(*db);
    QList<QByteArray> lines;
    // Every line names entry 5, with key 1 and the description set to the line number, so the last
    // line carries 27.
    for (int line = 1; line <= 27; ++line)
        lines << "5," + QByteArray::number(line) + ",0,0,0,line " + QByteArray::number(line) + ",0,0,0,0,";
    const QString file = path(QStringLiteral("five.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));

    QVERIFY(preset->openPreset(file));
    QCOMPARE(db->pressedKey1(5), 27);
    QCOMPARE(db->pressedDescription(5), QStringLiteral("line 27"));
    QCOMPARE(db->releasedDescription(5), QString());
    // Only entry 5 changed.
    const int fieldsPerEntry = 11;
    for (int field = 0; field < fieldsPerEntry; ++field)
        expected[5 * fieldsPerEntry + field] = snapshot(*db).at(5 * fieldsPerEntry + field);
    QCOMPARE(snapshot(*db), expected);
}

void TestCPreset::lenientFieldReading()
{
    QList<QByteArray> lines = numberedLines();
    // "abc" reads as 0, 200 and -4 are kept unchecked, order 2 reads as 1, and the two fields past
    // the eleventh are ignored.
    lines[6] = "6,abc,200,-4,2,Play,7,8,9,x,Stop,extra,fields";
    const QString file = path(QStringLiteral("lenient.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));

    QVERIFY(preset->openPreset(file));
    QCOMPARE(db->pressedKey1(6), 0);
    QCOMPARE(db->pressedKey2(6), 200);
    QCOMPARE(db->pressedKey3(6), -4);
    QCOMPARE(db->pressedOrder(6), 1);
    QCOMPARE(db->pressedDescription(6), QStringLiteral("Play"));
    QCOMPARE(db->releasedKey1(6), 7);
    QCOMPARE(db->releasedKey3(6), 9);
    QCOMPARE(db->releasedOrder(6), 0); // "x" reads as 0
    QCOMPARE(db->releasedDescription(6), QStringLiteral("Stop"));
}

void TestCPreset::missingFileIsReportedAsFailureSilently()
{
    fillDistinct(*db);
    const QStringList before = snapshot(*db);
    // The open fails without a box; the guard's long timeout only ends a box that appears by
    // mistake.
    const auto box = guardAgainstBox();
    QVERIFY(!preset->openPreset(path(QStringLiteral("missing.kwp"))));
    QVERIFY(!box->answered);
    QCOMPARE(snapshot(*db), before);
    QCOMPARE(fileNames->count(), 0);
}

void TestCPreset::openDialog()
{
    const QString file = path(QStringLiteral("good.kwp"));
    QVERIFY(writeBytes(file, joinLines(numberedLines())));

    // Cancelled: nothing happens.
    db->setModified(true);
    updates->clear();
    // No answer is queued, so the prompt returns an empty name and the open is cancelled.
    preset->openPresetDialog();
    QCOMPARE(updates->count(), 0);
    QVERIFY(db->isModified());
    QCOMPARE(db->pressedKey1(0), 0);

    // With a name, the dialog loads the file, clears the modified flag and emits updateView once;
    // openPreset alone did neither in linesInAnyOrderWithCrLf.
    promptAnswers << file;
    preset->openPresetDialog();
    QCOMPARE(db->pressedKey1(0), 1);
    QVERIFY(!db->isModified());
    QCOMPARE(updates->count(), 1);
    QCOMPARE(fileNames->count(), 1);
    QCOMPARE(preset->fileName(), file);

    // The cancelled call was asked with the Open kind too, so it counts as one of the two prompts.
    QCOMPARE(promptKinds, QList<CPreset::FileDialogKind>()
                              << CPreset::FileDialogKind::Open << CPreset::FileDialogKind::Open);
    QCOMPARE(promptTitles.first(), QStringLiteral("Open Novalt Keyboard Preset"));
    QCOMPARE(promptFilters.first(), QStringLiteral("Files (*.kwp)"));
}

// A save that cannot complete must not destroy the file it would replace. The name is one the
// file system takes but leaves no room for a temporary file beside it, which fails even for root.
void TestCPreset::failedSaveKeepsOldFileFlagAndTitle()
{
    // The name is 250 'p' plus ".kwp", 254 characters, so any temporary name built from it in the
    // same folder is too long to create.
    const QString file = path(QString(250, QLatin1Char('p')) + QStringLiteral(".kwp"));
    const QByteArray old = joinLines(numberedLines());
    QVERIFY(writeBytes(file, old));
    // The successful open sets the preset's file name, so savePresetDialog writes there without
    // asking.
    QVERIFY(preset->openPreset(file));
    fileNames->clear();
    db->setPressedKey1(9, 0);
    db->setModified(true);

    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    QVERIFY(!preset->savePresetDialog());

    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Write error"));
    QVERIFY2(box->text.contains(QDir::toNativeSeparators(file)), qPrintable(box->text));
    QCOMPARE(box->icon, QMessageBox::Critical);
    // The old contents survive byte for byte, the flag stays set, and no file name is reported.
    QCOMPARE(readBytes(file), old);
    QVERIFY(db->isModified());
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

void TestCPreset::failedSaveAsKeepsCurrentFileName()
{
    const QString current = path(QStringLiteral("current.kwp"));
    // With no file name yet, savePresetDialog prompts; the empty answer cancels and returns false.
    QVERIFY(preset->savePresetDialog() == false); // cancelled: no name yet
    promptAnswers << current;
    // Save As with a name writes the file and adopts that name as the current one.
    QVERIFY(preset->saveasPresetDialog());
    QCOMPARE(preset->fileName(), current);
    fileNames->clear();
    db->setModified(true);

    // A file in a folder that does not exist cannot be written, so this Save As fails.
    promptAnswers << path(QStringLiteral("no-such-dir/other.kwp"));
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    QVERIFY(!preset->saveasPresetDialog());
    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Write error"));
    QCOMPARE(preset->fileName(), current);
    QVERIFY(db->isModified());
    QCOMPARE(fileNames->count(), 0);
}

void TestCPreset::cancelledSaveDialogWritesNothing()
{
    db->setModified(true);
    updates->clear();
    const auto box = guardAgainstBox();

    QVERIFY(!preset->savePresetDialog());
    QVERIFY(!preset->saveasPresetDialog());

    // Each dialog prompted once, and both cancels left the folder empty and showed no box.
    QCOMPARE(promptKinds.size(), 2);
    QVERIFY(!box->answered);
    QVERIFY(QDir(dir->path()).isEmpty());
    QVERIFY(db->isModified());
    QCOMPARE(updates->count(), 0);
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(preset->fileName(), QString());
}

void TestCPreset::saveAfterSaveAsUsesThatName()
{
    const QString file = path(QStringLiteral("named.kwp"));
    promptAnswers << file;
    QVERIFY(preset->saveasPresetDialog());
    // Nothing was changed yet, so the file starts with the untouched line for entry 0.
    QCOMPARE(readBytes(file).left(kFreshLine0.size()), kFreshLine0);
    QCOMPARE(promptKinds, QList<CPreset::FileDialogKind>() << CPreset::FileDialogKind::Save);
    QCOMPARE(promptTitles.first(), QStringLiteral("Save Novalt Keyboard Preset"));
    QCOMPARE(promptFilters.first(), QStringLiteral("Files (*.kwp)"));

    db->setPressedKey1(4, 0);
    db->setModified(true);
    // Uses the name from Save As without prompting, and the file now starts with key 4 for entry
    // 0.
    QVERIFY(preset->savePresetDialog());
    QCOMPARE(promptKinds.size(), 1); // not asked again
    QVERIFY(readBytes(file).startsWith("0,4,0,0,0,,0,0,0,0,"));
    QVERIFY(!db->isModified());
    // One file-name report per save, the second with the same name as the first.
    QCOMPARE(fileNames->count(), 2);
    QCOMPARE(fileNames->at(1).at(0).toString(), file);
}

// Builds the application object a QWidget needs and runs each test slot between init and cleanup.
QTEST_MAIN(TestCPreset)
#include "tst_cpreset.moc"
