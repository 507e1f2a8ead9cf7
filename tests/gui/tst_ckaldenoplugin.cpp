// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ckaldenoplugin.h"

#include "modaldialogs.h"
#include "pluginfixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The program's plugin reader: the "Read error" box it shows for each invalid plugin file, and
// the files it keeps. What makes a file invalid is tested on PluginReader.
class TestCKaldenoPlugin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scanShowsOneBoxForAllInvalidFiles();
    void manyInvalidFilesStillOneReadableBox();
    void missingDirectoryShowsNoBox();
    void loadAndValidateShowTheBox_data();
    void loadAndValidateShowTheBox();

private:
    // One temporary directory serves the whole test object; each test creates its own plugins
    // subfolder inside it, and cleanup removes that subfolder again, so files never carry over
    // from one test to the next.
    QTemporaryDir workDir;
    // Saved by init and restored by cleanup, so later test functions start from the original
    // working directory.
    QString previousWorkDir;
};

namespace {

// Checks that the recorded box was answered and is the critical, single-Ok "Read error" box. The
// pattern is a regular expression over the whole text, and on a mismatch the actual text is
// printed. A failed check returns only from this helper, not from the calling test.
void verifyReadErrorBox(const ModalDialogs::ModalRecordPtr& box, const QString& pattern)
{
    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Read error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(QRegularExpression(pattern).match(box->text).hasMatch(), qPrintable(box->text));
}

const QByteArray kUnparsable = "<?xml version=\"1.0\"?>\n<novaltplugin>\n  <name>x</nam>\n</novaltplugin>\n";

// Turns the valid fixture into one that parses but declares 4 functions while defining 3. If the
// fixture lacked that exact tag text, replace would leave the contents unchanged.
QByteArray wrongCount()
{
    QByteArray contents = PluginFixtures::studioPlayer();
    contents.replace("<nfunctions>3</nfunctions>", "<nfunctions>4</nfunctions>");
    return contents;
}

} // namespace

void TestCKaldenoPlugin::init()
{
    // The reader looks for "plugins" in the working directory, as the program does.
    previousWorkDir = QDir::currentPath();
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

// Qt runs this after every test function, including failed ones, so the working directory and the
// plugins folder are reset even when a check returned early.
void TestCKaldenoPlugin::cleanup()
{
    ModalDialogs::cancelPending();
    QDir::setCurrent(previousWorkDir);
    // Only the plugins subfolder is removed. The plugin.xml written by loadAndValidateShowTheBox
    // is deleted by that test itself, before each row.
    QDir(workDir.filePath(QStringLiteral("plugins"))).removeRecursively();
}

void TestCKaldenoPlugin::scanShowsOneBoxForAllInvalidFiles()
{
    // mkdir fails if a plugins folder is left over, so this also checks that the previous cleanup
    // ran.
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("plugins")));
    const QDir plugins(workDir.filePath(QStringLiteral("plugins")));
    // The numeric prefixes give the order that the expected box text and the kept list follow: two
    // valid files surround one that breaks the count rule and one that does not parse.
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("1-first.xml")), PluginFixtures::studioPlayer()));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("2-broken.xml")), wrongCount()));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("3-unparsable.xml")), kUnparsable));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("4-last.xml")), PluginFixtures::studioPlayer()));

    // Both answers are queued before the reader exists, because its constructor scans and shows
    // the box modally. The second, with its shorter wait, must stay unanswered, which shows that
    // only one box appears.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    const auto secondBox = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    QObject parent;
    // Owned by parent and deleted with it when the test returns; the raw pointer is never deleted
    // here.
    const auto* reader = new CKaldenoPlugin(&parent);

    // Each file in the form of its own box, in scan order.
    verifyReadErrorBox(box, QStringLiteral("^2-broken\\.xml: invalid plugin file!\n\n"
                                           "3 functions found, while 4 specified in <nfunctions> tag\n\n"
                                           "3-unparsable\\.xml: invalid plugin file!\n\n"
                                           "Error: Parse error at line 3, column \\d+: \\S[^\n]*$"));
    // With only two entries, everything fits in the main text and no details are set.
    QVERIFY(box->detailedText.isEmpty());
    QVERIFY(!secondBox->answered);
    QCOMPARE(reader->parent(), &parent);
    QStringList listed;
    for (const PluginFile& pluginFile : reader->pluginList())
        listed.append(pluginFile.file.fileName());
    // Both invalid files are left out of the list, including the count-rule file even though it
    // parsed.
    QCOMPARE(listed, (QStringList{"1-first.xml", "4-last.xml"}));
    QCOMPARE(CKaldenoPlugin::pluginName(reader->pluginList().at(1)), QStringLiteral("Studio Player"));
}

// A folder of a thousand invalid files once meant a thousand boxes before the window appeared.
// Now one click goes on: the box shows the first entries and lists every one in its details.
void TestCKaldenoPlugin::manyInvalidFilesStillOneReadableBox()
{
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("plugins")));
    const QDir plugins(workDir.filePath(QStringLiteral("plugins")));
    // Names run from p0000 to p0999, zero-padded to four digits so that their text order follows
    // i.
    constexpr int kFiles = 1000;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("p%1.xml").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(PluginFixtures::writeFile(plugins.filePath(name), wrongCount()));
    }
    // One message as long as a description can make it.
    QByteArray longDescription = PluginFixtures::studioPlayer();
    // p0000 is then overwritten with a parsable file whose message carries the 20000-character
    // description. The box expects only the first 387 'd's plus an ellipsis, while the details
    // still count this file as one entry.
    longDescription.replace("<description>Stop</description>",
                            "<description>" + QByteArray(20000, 'd') + "</description><!-- x -->");
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("p0000.xml")), longDescription));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("valid.xml")), PluginFixtures::studioPlayer()));

    // Reading a thousand and two files takes time, so this answer gets a larger wait than the
    // watcher for a second box.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok, 20000);
    const auto secondBox = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    const CKaldenoPlugin reader;

    const QString entry = QStringLiteral("%1: invalid plugin file!\n\n3 functions found, while 4 specified in "
                                         "<nfunctions> tag");
    // Only the first three entries are written out; the rest are counted, so 1000 invalid files
    // minus 3 shown gives the 997 in the last line.
    verifyReadErrorBox(box, QStringLiteral("^p0000\\.xml: invalid plugin file!\n\nIn function: d{387}\u2026\n\n"
                                           "p0001\\.xml: invalid plugin file!\n\n[^\n]*\n\n"
                                           "p0002\\.xml: invalid plugin file!\n\n[^\n]*\n\n"
                                           "997 more invalid plugin files: see Show Details\\.$"));
    QVERIFY(!secondBox->answered);
    // Each entry is a header and a message separated by a blank line, and entries are separated
    // the same way. Splitting therefore gives two parts per file, 2 × 1000 = 2000, and index 2 is
    // the header of the second file, p0001.
    const QStringList details = box->detailedText.split(QStringLiteral("\n\n"));
    QCOMPARE(details.size(), 2 * kFiles);
    QCOMPARE(details.at(2), QStringLiteral("p0001.xml: invalid plugin file!"));
    QVERIFY(box->detailedText.endsWith(entry.arg(QStringLiteral("p0999.xml"))));
    // Only valid.xml is kept; p0000 parses but is still rejected.
    QCOMPARE(reader.pluginList().size(), 1);
}

// The fresh working directory has no plugins folder, so the scan finds nothing and no box may
// appear.
void TestCKaldenoPlugin::missingDirectoryShowsNoBox()
{
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    const CKaldenoPlugin reader;

    QVERIFY(!box->answered);
    QVERIFY(reader.pluginList().isEmpty());
}

void TestCKaldenoPlugin::loadAndValidateShowTheBox_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("box"); // pattern of the box's text; empty: no box

    // A valid file loads, validates and shows nothing. The broken rule loads but fails validation
    // with a box, while the unparsable file fails at load.
    QTest::newRow("valid") << PluginFixtures::studioPlayer() << true << QString();
    QTest::newRow("broken rule") << wrongCount() << true
                                 << QStringLiteral("^plugin\\.xml: invalid plugin file!\n\n"
                                                   "3 functions found, while 4 specified in <nfunctions> tag$");
    QTest::newRow("unparsable") << kUnparsable << false
                                << QStringLiteral("^plugin\\.xml: invalid plugin file!\n\n"
                                                  "Error: Parse error at line 3, column \\d+: \\S.*$");
    // Only the debug log hears of a file that cannot be opened.
    QTest::newRow("missing") << QByteArray() << false << QString();
}

void TestCKaldenoPlugin::loadAndValidateShowTheBox()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, loads);
    QFETCH(QString, box);
    // One path is shared by all rows and removed first, so the missing row really finds no file
    // left by an earlier row.
    const QString path = workDir.filePath(QStringLiteral("plugin.xml"));
    QFile::remove(path);
    if (!contents.isEmpty())
        QVERIFY(PluginFixtures::writeFile(path, contents));
    // The reader is pointed at a folder that does not exist, so its constructor shows no box of
    // its own; only the two calls below can.
    const CKaldenoPlugin reader(nullptr, workDir.filePath(QStringLiteral("no-such-directory")));
    PluginFile pluginFile{QFileInfo(path), QDomDocument()};

    // A longer wait is used when a box is expected, and a shorter one when the check is that none
    // appears.
    const auto shown = ModalDialogs::answerMessageBox(QMessageBox::Ok, box.isEmpty() ? 500 : 5000);
    const bool loaded = reader.loadPluginFile(pluginFile);
    // validatePluginFile is reached only for a loaded document.
    const bool valid = loaded && reader.validatePluginFile(pluginFile);

    QCOMPARE(loaded, loads);
    // A failed load leaves the document null, while a successful one fills it.
    QCOMPARE(pluginFile.document.isNull(), !loads);
    QCOMPARE(valid, loads && box.isEmpty());
    if (box.isEmpty())
        QVERIFY2(!shown->answered, qPrintable(shown->text));
    else
        verifyReadErrorBox(shown, box);
}

QTEST_MAIN(TestCKaldenoPlugin)
#include "tst_ckaldenoplugin.moc"
