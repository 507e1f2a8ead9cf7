/*
 * Drives the plugin reader through real files in a temporary working directory and checks what it
 * shows and keeps. Each expected "Read error" box is queued beforehand with
 * ModalDialogs::answerMessageBox, which records the box and presses OK. A record still unanswered
 * after its timeout shows that no box appeared. The scan test relies on the constructor scanning
 * "plugins" under the working directory, so init must change that directory first and cleanup must
 * restore it. The data-driven test calls loadPluginFile and validatePluginFile directly on a
 * reader pointed at a directory that does not exist, so the reader's own scan adds no box.
 */
#include "plugins/ckaldenoplugin.h"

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
    void scanShowsOneBoxPerInvalidFileInOrder();
    void missingDirectoryShowsNoBox();
    void loadAndValidateShowTheBox_data();
    void loadAndValidateShowTheBox();

private:
    // Created once for the test object and shared by every test function, so cleanup has to remove
    // the "plugins" directory the scan test leaves in it.
    QTemporaryDir workDir;
    QString previousWorkDir;
};

namespace {

// Checks that the box was answered and is a critical "Read error" box offering only OK. The text
// is matched as a regular expression and printed if it does not match.
void verifyReadErrorBox(const ModalDialogs::ModalRecordPtr& box, const QString& pattern)
{
    QVERIFY(box->answered);
    QCOMPARE(box->title, QStringLiteral("Read error"));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(QRegularExpression(pattern).match(box->text).hasMatch(), qPrintable(box->text));
}

const QByteArray kUnparsable = "<?xml version=\"1.0\"?>\n<novaltplugin>\n  <name>x</nam>\n</novaltplugin>\n";

// The example has three function elements, so claiming four makes the file parse but fail
// validation with "3 functions found, while 4 specified".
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

void TestCKaldenoPlugin::cleanup()
{
    ModalDialogs::cancelPending();
    QDir::setCurrent(previousWorkDir);
    // Removing it lets the next mkdir succeed and keeps missingDirectoryShowsNoBox from finding a
    // plugins directory.
    QDir(workDir.filePath(QStringLiteral("plugins"))).removeRecursively();
}

void TestCKaldenoPlugin::scanShowsOneBoxPerInvalidFileInOrder()
{
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("plugins")));
    const QDir plugins(workDir.filePath(QStringLiteral("plugins")));
    // The numeric prefixes fix the expected order, and both the boxes and the kept list follow 1
    // to 4.
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("1-first.xml")), PluginFixtures::studioPlayer()));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("2-broken.xml")), wrongCount()));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("3-unparsable.xml")), kUnparsable));
    QVERIFY(PluginFixtures::writeFile(plugins.filePath(QStringLiteral("4-last.xml")), PluginFixtures::studioPlayer()));

    // Answers are queued before the constructor runs, since it scans and shows its boxes while
    // being constructed. The third answer has a short timeout and must stay unanswered, which
    // proves only two boxes came.
    const auto firstBox = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    const auto secondBox = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    const auto thirdBox = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    QObject parent;
    // Owned by parent, which deletes it when the test returns.
    const auto* reader = new CKaldenoPlugin(&parent);

    verifyReadErrorBox(firstBox, QStringLiteral("^2-broken\\.xml: invalid plugin file!\n\n"
                                                "3 functions found, while 4 specified in <nfunctions> tag$"));
    verifyReadErrorBox(secondBox, QStringLiteral("^3-unparsable\\.xml: invalid plugin file!\n\n"
                                                 "Error: Parse error at line 3, column \\d+: \\S.*$"));
    QVERIFY(!thirdBox->answered);
    QCOMPARE(reader->parent(), &parent);
    QStringList listed;
    for (const PluginFile& pluginFile : reader->pluginList())
        listed.append(pluginFile.file.fileName());
    // Only the two valid files are kept, in name order, so at(1) is 4-last.xml.
    QCOMPARE(listed, (QStringList{"1-first.xml", "4-last.xml"}));
    QCOMPARE(CKaldenoPlugin::pluginName(reader->pluginList().at(1)), QStringLiteral("Studio Player"));
}

void TestCKaldenoPlugin::missingDirectoryShowsNoBox()
{
    // The working directory has no "plugins" directory here, because cleanup removed it.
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
    const QString path = workDir.filePath(QStringLiteral("plugin.xml"));
    // Removes the previous row's file so the "missing" row really has none.
    QFile::remove(path);
    if (!contents.isEmpty())
        QVERIFY(PluginFixtures::writeFile(path, contents));
    const CKaldenoPlugin reader(nullptr, workDir.filePath(QStringLiteral("no-such-directory")));
    PluginFile pluginFile{QFileInfo(path), QDomDocument()};

    // A short timeout where no box is expected keeps that row quick, and a box that is expected
    // gets 5000 ms.
    const auto shown = ModalDialogs::answerMessageBox(QMessageBox::Ok, box.isEmpty() ? 500 : 5000);
    const bool loaded = reader.loadPluginFile(pluginFile);
    // Validation only runs on a loaded document. An unparsable or missing file fails at load, and
    // of those only the unparsable one shows a box.
    const bool valid = loaded && reader.validatePluginFile(pluginFile);

    QCOMPARE(loaded, loads);
    QCOMPARE(pluginFile.document.isNull(), !loads);
    // The broken-rule row loads, but its box comes from validatePluginFile, so valid must be false
    // whenever a box is expected.
    QCOMPARE(valid, loads && box.isEmpty());
    if (box.isEmpty())
        QVERIFY2(!shown->answered, qPrintable(shown->text));
    else
        verifyReadErrorBox(shown, box);
}

QTEST_MAIN(TestCKaldenoPlugin)
#include "tst_ckaldenoplugin.moc"
