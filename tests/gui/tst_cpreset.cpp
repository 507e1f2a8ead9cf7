// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/mapping/cdatabase.h"
#include "core/mapping/presetfile.h"
#include "gui/cpreset.h"
#include "presetbytes.h"

#include "modaldialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace PresetBytes;

namespace {

const QByteArray kFreshLine0 = "0,0,0,0,0,,0,0,0,0,";

// The whole mapping, for showing that a failed load changed nothing.
QByteArray mappingOf(const CDatabase& db)
{
    return PresetFile::toBytes(db);
}

} // namespace

class TestCPreset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savePresetWritesAnnouncesAndClearsModified();
    void openPresetAppliesAndAnnounces();
    void wrongLineCountShowsReadError();
    void badLineShowsReadErrorThroughOpenDialog();
    void missingFileIsReportedAsFailureSilently();
    void openDialog();
    void refusedFileKeepsMappingAndModifiedFlag_data();
    void refusedFileKeepsMappingAndModifiedFlag();
    void undecodableBytesAreLoadedAndTold();
    void saveTellsWhichDescriptionsDoNotSurvive();
    void failedSaveKeepsOldFileFlagAndTitle();
    void failedSaveAsKeepsCurrentFileName();
    void cancelledSaveDialogWritesNothing();
    void saveAfterSaveAsUsesThatName();
    void namesFromOutsideAreFilesOfTheFileSystem();

private:
    QString path(const QString& name) const { return dir->filePath(name); }
    // Arms an answer that must stay unused: a box shown by mistake is closed instead of blocking.
    ModalDialogs::ModalRecordPtr guardAgainstBox() { return ModalDialogs::answerMessageBox(QMessageBox::Ok, 60000); }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<CDatabase> db;
    std::unique_ptr<CPreset> preset;
    std::unique_ptr<QSignalSpy> fileNames;
    std::unique_ptr<QSignalSpy> updates;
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
    preset = std::make_unique<CPreset>(window.get(), db.get());
    fileNames = std::make_unique<QSignalSpy>(preset.get(), &CPreset::sendFileName);
    updates = std::make_unique<QSignalSpy>(db.get(), &CDatabase::updateView);
    promptKinds.clear();
    promptTitles.clear();
    promptFilters.clear();
    promptAnswers.clear();
    preset->setFileNamePrompt([this](CPreset::FileDialogKind kind, const QString& title, const QString& filter) {
        promptKinds << kind;
        promptTitles << title;
        promptFilters << filter;
        return promptAnswers.isEmpty() ? QString() : promptAnswers.takeFirst();
    });
}

void TestCPreset::cleanup()
{
    ModalDialogs::cancelPending();
    fileNames.reset();
    updates.reset();
    preset.reset();
    db.reset();
    window.reset();
    dir.reset();
}

// The file holds the format's bytes of the mapping; the save is announced for the title and
// counts as the mapping's last save.
void TestCPreset::savePresetWritesAnnouncesAndClearsModified()
{
    fillDistinct(*db);
    db->setModified(true);
    updates->clear();
    const QString file = path(QStringLiteral("saved.kwp"));
    const auto box = guardAgainstBox();
    QVERIFY(preset->savePreset(file));
    QVERIFY(!box->answered);

    QCOMPARE(readBytes(file), PresetFile::toBytes(*db));
    QCOMPARE(fileNames->count(), 1);
    QCOMPARE(fileNames->at(0).at(0).toString(), file);
    QVERIFY(!db->isModified());
    QCOMPARE(updates->count(), 1);
}

void TestCPreset::openPresetAppliesAndAnnounces()
{
    const QString file = path(QStringLiteral("good.kwp"));
    QVERIFY(writeBytes(file, joinLines(numberedLines(), "\r\n")));
    const auto box = guardAgainstBox();

    QVERIFY(preset->openPreset(file));
    QVERIFY(!box->answered);
    QCOMPARE(db->pressedKey1(0), 1);
    QCOMPARE(db->pressedDescription(26), QStringLiteral("P26"));
    QCOMPARE(preset->fileName(), file);
    QCOMPARE(fileNames->count(), 1);
    QCOMPARE(fileNames->at(0).at(0).toString(), file);
    // Reading alone leaves the modified flag to the caller.
    QVERIFY(!db->isModified());
    QCOMPARE(updates->count(), 0);
}

void TestCPreset::wrongLineCountShowsReadError()
{
    fillDistinct(*db);
    const QByteArray before = mappingOf(*db);
    const QString file = path(QStringLiteral("count.kwp"));
    QVERIFY(writeBytes(file, joinLines(numberedLines()) + "\n"));

    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    QVERIFY(!preset->openPreset(file));

    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Read error"));
    // The box names the file, as every preset box does.
    QCOMPARE(box->text, QStringLiteral("Error during reading preset file %1\nLinecount of file incorrect: 28")
                            .arg(QDir::toNativeSeparators(file)));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(mappingOf(*db), before);
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(preset->fileName(), QString());
}

// Through the open dialog, as the user does it: nothing of the file is applied and the error names
// the file and the line.
void TestCPreset::badLineShowsReadErrorThroughOpenDialog()
{
    fillDistinct(*db);
    db->setModified(false);
    const QByteArray before = mappingOf(*db);
    QList<QByteArray> lines = numberedLines();
    lines[2] = "27,1,0,0,0,,0,0,0,0,";
    const QString file = path(QStringLiteral("bad.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));

    promptAnswers << file;
    QWidget* boxParent = nullptr;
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
    QCOMPARE(box->text,
             QStringLiteral("Error during reading preset file %1\nLine 3: entry index 27 is not between 0 and 26")
                 .arg(QDir::toNativeSeparators(file)));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(boxParent, window.get());
    QCOMPARE(mappingOf(*db), before);
    // Nothing was loaded, so there is nothing new to save either.
    QVERIFY(!db->isModified());
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(preset->fileName(), QString());
}

void TestCPreset::missingFileIsReportedAsFailureSilently()
{
    fillDistinct(*db);
    const QByteArray before = mappingOf(*db);
    const auto box = guardAgainstBox();
    // A start-up preset that has gone away: the program starts quietly, and the log says why.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Cannot read preset file .*missing\\.kwp : \\S")));
    QVERIFY(!preset->openPreset(path(QStringLiteral("missing.kwp"))));
    QVERIFY(!box->answered);
    QCOMPARE(mappingOf(*db), before);
    QCOMPARE(fileNames->count(), 0);
}

void TestCPreset::openDialog()
{
    const QString file = path(QStringLiteral("good.kwp"));
    QVERIFY(writeBytes(file, joinLines(numberedLines())));

    // Cancelled: nothing happens.
    db->setModified(true);
    updates->clear();
    preset->openPresetDialog();
    QCOMPARE(updates->count(), 0);
    QVERIFY(db->isModified());
    QCOMPARE(db->pressedKey1(0), 0);

    promptAnswers << file;
    preset->openPresetDialog();
    QCOMPARE(db->pressedKey1(0), 1);
    QVERIFY(!db->isModified());
    QCOMPARE(updates->count(), 1);
    QCOMPARE(fileNames->count(), 1);
    QCOMPARE(preset->fileName(), file);

    QCOMPARE(promptKinds, QList<CPreset::FileDialogKind>()
                              << CPreset::FileDialogKind::Open << CPreset::FileDialogKind::Open);
    QCOMPARE(promptTitles.first(), QStringLiteral("Open Novalt Keyboard Preset"));
    QCOMPARE(promptFilters.first(), QStringLiteral("Files (*.kwp)"));
}

void TestCPreset::refusedFileKeepsMappingAndModifiedFlag_data()
{
    QTest::addColumn<QString>("name"); // what the user picks in the open dialog
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("modified");

    QTest::newRow("line count, unmodified") << "count.kwp"
                                            << "" << false;
    QTest::newRow("line count, modified") << "count.kwp"
                                          << "" << true;
    QTest::newRow("bad line, modified") << "badline.kwp"
                                        << "Line 3: entry index 27 is not between 0 and 26" << true;
    QTest::newRow("folder") << "folder.kwp"
                            << "This is a folder, not a file." << false;
    QTest::newRow("huge file") << "huge.kwp"
                               << "The file holds 209715200 bytes; a preset file holds at most 1048576." << true;
    QTest::newRow("27 huge lines") << "hugelines.kwp"
                                   << "The file holds 1049102 bytes; a preset file holds at most 1048576." << false;
#ifdef Q_OS_UNIX
    QTest::newRow("named pipe") << "pipe.kwp"
                                << "This is not a regular file." << false;
    QTest::newRow("endless device") << "/dev/zero"
                                    << "This is not a regular file." << true;
#endif
    QTest::newRow("gone since it was chosen") << "missing.kwp"
                                              << "No such file or directory" << false;
    QTest::newRow("unreadable") << "unreadable.kwp"
                                << "Permission denied" << false;
}

// Through the open dialog: whatever the user picks, a file that is refused is refused with a
// "Read error" box saying why, and nothing changes: not the mapping, not its modified flag (so
// Exit asks to save only what really changed), not the current file or the title.
void TestCPreset::refusedFileKeepsMappingAndModifiedFlag()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(bool, modified);

    const QString file = QDir::isAbsolutePath(name) ? name : path(name);
    QList<QByteArray> lines = numberedLines();
    if (name == QLatin1String("count.kwp")) {
        QVERIFY(writeBytes(file, joinLines(lines) + "\n"));
    } else if (name == QLatin1String("badline.kwp")) {
        lines[2] = "27,1,0,0,0,,0,0,0,0,";
        QVERIFY(writeBytes(file, joinLines(lines)));
    } else if (name == QLatin1String("folder.kwp")) {
        QVERIFY(QDir(dir->path()).mkdir(name));
    } else if (name == QLatin1String("huge.kwp")) {
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(200 * 1024 * 1024));
    } else if (name == QLatin1String("hugelines.kwp")) {
        // 27 lines of good fields whose descriptions together pass the bound.
        for (int i = 0; i < lines.size(); ++i)
            lines[i] = QByteArray::number(i) + ",1,0,0,0," + QByteArray(38835, 'd') + ",0,0,0,0,";
        QVERIFY(writeBytes(file, joinLines(lines)));
    } else if (name == QLatin1String("unreadable.kwp")) {
        QVERIFY(writeBytes(file, joinLines(lines)));
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        if (QFile(file).open(QIODevice::ReadOnly))
            QSKIP("This user reads files whatever their permissions say (root)");
    }
#ifdef Q_OS_UNIX
    if (name == QLatin1String("pipe.kwp"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif

    fillDistinct(*db);
    db->setModified(modified);
    const QByteArray before = mappingOf(*db);
    promptAnswers << file;
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    preset->openPresetDialog();

    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Read error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    if (name == QLatin1String("count.kwp"))
        QCOMPARE(box->text, QStringLiteral("Error during reading preset file %1\nLinecount of file incorrect: 28")
                                .arg(QDir::toNativeSeparators(file)));
    else
        QCOMPARE(box->text,
                 QStringLiteral("Error during reading preset file %1\n%2").arg(QDir::toNativeSeparators(file), reason));
    QCOMPARE(mappingOf(*db), before);
    QCOMPARE(db->isModified(), modified);
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(preset->fileName(), QString());
}

// A byte that is no text in the local encoding (here a Latin-1 "é" in a UTF-8 system) reads as
// U+FFFD. The file is loaded, as it always was, but the user is told which lines, because saving
// would write other bytes than the file holds.
void TestCPreset::undecodableBytesAreLoadedAndTold()
{
    QList<QByteArray> lines = numberedLines();
    lines[2] = "2,1,0,0,0,Caf\xe9,0,0,0,0,";
    const QString file = path(QStringLiteral("latin1.kwp"));
    QVERIFY(writeBytes(file, joinLines(lines)));
    db->setModified(true);

    promptAnswers << file;
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    preset->openPresetDialog();

    QVERIFY(box->answered);
    QCOMPARE(box->icon, QMessageBox::Warning);
    QCOMPARE(box->title, QStringLiteral("Read warning"));
    QVERIFY2(
        box->text.startsWith(QStringLiteral("Preset file %1 was read, but line 3 holds bytes that are not UTF-8 text.")
                                 .arg(QDir::toNativeSeparators(file))),
        qPrintable(box->text));
    QCOMPARE(db->pressedDescription(2), QStringLiteral("Caf\uFFFD"));
    QCOMPARE(db->pressedKey1(26), 27);
    QVERIFY(!db->isModified());
    QCOMPARE(preset->fileName(), file);
}

// The file is written whole, and the user learns which entries will not read back as they are.
void TestCPreset::saveTellsWhichDescriptionsDoNotSurvive()
{
    fillDistinct(*db);
    db->setPressedDescription(QStringLiteral("Play\nnext"), 3);
    db->setReleasedDescription(QStringLiteral("Stop\n"), 20);
    db->setModified(true);
    const QString file = path(QStringLiteral("lossy.kwp"));

    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    QVERIFY(preset->savePreset(file));

    QVERIFY(box->answered);
    QCOMPARE(box->icon, QMessageBox::Warning);
    QCOMPARE(box->title, QStringLiteral("Save warning"));
    QVERIFY2(box->text.startsWith(
                 QStringLiteral("Preset file %1 was saved, but these entries will read back changed from it:\n%2, %3\n")
                     .arg(QDir::toNativeSeparators(file), db->sourceName(3), db->sourceName(20))),
             qPrintable(box->text));
    QCOMPARE(readBytes(file), PresetFile::toBytes(*db));
    QVERIFY(!db->isModified());
    QCOMPARE(fileNames->count(), 1);
}

// A save that cannot complete must not destroy the file it would replace. The name is one the
// file system takes but leaves no room for a temporary file beside it, which fails even for root.
void TestCPreset::failedSaveKeepsOldFileFlagAndTitle()
{
    const QString file = path(QString(250, QLatin1Char('p')) + QStringLiteral(".kwp"));
    const QByteArray old = joinLines(numberedLines());
    QVERIFY(writeBytes(file, old));
    QVERIFY(preset->openPreset(file));
    fileNames->clear();
    db->setPressedKey1(9, 0);
    db->setModified(true);

    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    QVERIFY(!preset->savePresetDialog());

    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Write error"));
    // The box gives the system's reason, the same that a second try reports.
    const Expected<void, PresetFile::Error> written = PresetFile::write(*db, file);
    QVERIFY(!written);
    QCOMPARE(box->text, QStringLiteral("Error during writing preset file %1\n%2")
                            .arg(QDir::toNativeSeparators(file), written.error().reason));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(readBytes(file), old);
    QVERIFY(db->isModified());
    QCOMPARE(fileNames->count(), 0);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

void TestCPreset::failedSaveAsKeepsCurrentFileName()
{
    const QString current = path(QStringLiteral("current.kwp"));
    QVERIFY(preset->savePresetDialog() == false); // cancelled: no name yet
    promptAnswers << current;
    QVERIFY(preset->saveasPresetDialog());
    QCOMPARE(preset->fileName(), current);
    fileNames->clear();
    db->setModified(true);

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
    QCOMPARE(readBytes(file).left(kFreshLine0.size()), kFreshLine0);
    QCOMPARE(promptKinds, QList<CPreset::FileDialogKind>() << CPreset::FileDialogKind::Save);
    QCOMPARE(promptTitles.first(), QStringLiteral("Save Novalt Keyboard Preset"));
    QCOMPARE(promptFilters.first(), QStringLiteral("Files (*.kwp)"));

    db->setPressedKey1(4, 0);
    db->setModified(true);
    QVERIFY(preset->savePresetDialog());
    QCOMPARE(promptKinds.size(), 1); // not asked again
    QVERIFY(readBytes(file).startsWith("0,4,0,0,0,,0,0,0,0,"));
    QVERIFY(!db->isModified());
    QCOMPARE(fileNames->count(), 2);
    QCOMPARE(fileNames->at(1).at(0).toString(), file);
}

// Qt would read a name that begins with ':' as one of the program's own resources.
void TestCPreset::namesFromOutsideAreFilesOfTheFileSystem()
{
    // The settings' paths: a relative one is the working directory's.
    preset->setStartupPreset(QStringLiteral(":x.kwp"));
    QCOMPARE(preset->StartupPreset(), QDir::currentPath() + QStringLiteral("/:x.kwp"));
    preset->setPresetDir(QStringLiteral(":/resources"));
    QCOMPARE(preset->PresetDir(), QDir::currentPath() + QStringLiteral("/:/resources"));

    // A name typed into Qt's own Save dialog is a file of the folder the dialog shows.
    preset->setFileNamePrompt({});
    const QString folder = dir->path();
    const auto chooser = ModalDialogs::answerNextModal([folder](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        auto* name = widget->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (dialog == nullptr || name == nullptr) {
            widget->close();
            return;
        }
        dialog->setDirectory(folder);
        name->setText(QStringLiteral(":typed.kwp"));
        // QFileDialog::accept() checks the name against the file mode before closing.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto box = guardAgainstBox();
    QVERIFY(preset->saveasPresetDialog());
    QCOMPARE(chooser->className, QStringLiteral("QFileDialog"));
    QVERIFY(!box->answered);
    // (QTemporaryDir::filePath() would take the name for a resource too.)
    const QString typed = folder + QStringLiteral("/:typed.kwp");
    QCOMPARE(preset->fileName(), typed);
    QCOMPARE(readBytes(typed).left(kFreshLine0.size()), kFreshLine0);
}

QTEST_MAIN(TestCPreset)
#include "tst_cpreset.moc"
