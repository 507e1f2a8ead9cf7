// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"
#include "core/plugins/pluginscan.h"

#include "pluginfixtures.h"

#include <QTemporaryDir>
#include <QTest>

// The scan of a plugin directory: which files are read, in which order, and what an invalid file
// does to the rest.
class TestPluginReaderScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsXmlFilesInNameOrderIgnoringCase();
    void invalidFilesAreReportedInOrderAndSkipped();
    void missingDirectoryGivesEmptyResult();
    void directoryWithoutXmlFilesGivesEmptyResult();
    void searchPathRunsFromWorkingDirectoryToSystemFolders();
    void searchPathTakesOnlyAbsoluteXdgFolders_data();
    void searchPathTakesOnlyAbsoluteXdgFolders();
    void folderNamedLikeAResourceIsReadFromDisk();
    void foldersReadAsOneListEarlierNamesHideLaterOnes();
    void folderThatCannotBeListedIsLogged_data();
    void folderThatCannotBeListedIsLogged();

private:
    // Writes a file into the current plugin folder and returns whether that worked, so callers
    // wrap it in QVERIFY.
    bool write(const QString& fileName, const QByteArray& contents) const;

    // One temporary directory for the whole test object, removed with its contents when the object
    // is destroyed.
    QTemporaryDir workDir;
    // Set by init() to workDir/plugins; the folder exists and is empty when each test starts.
    QDir plugins;
};

namespace {

// Reduces scanned files to bare names, so comparisons check which files were chosen and their
// order without the folder path.
QStringList fileNames(const QList<PluginFile>& pluginFiles)
{
    QStringList names;
    for (const PluginFile& pluginFile : pluginFiles)
        names.append(pluginFile.file.fileName());
    return names;
}

} // namespace

// Runs before every test function: it deletes whatever the previous test left under
// workDir/plugins and creates the folder again, so each test starts with an empty plugin folder.
void TestPluginReaderScan::init()
{
    QVERIFY(workDir.isValid());
    plugins = QDir(workDir.filePath(QStringLiteral("plugins")));
    // removeRecursively() also returns true when the folder does not exist yet, as before the
    // first test.
    QVERIFY(plugins.removeRecursively());
    // mkdir() fails on an existing path, so the removal above must come first.
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("plugins")));
}

bool TestPluginReaderScan::write(const QString& fileName, const QByteArray& contents) const
{
    return PluginFixtures::writeFile(plugins.filePath(fileName), contents);
}

void TestPluginReaderScan::readsXmlFilesInNameOrderIgnoringCase()
{
    // A subfolder whose name ends in .xml: it is missing from the expected list, so only regular
    // files are taken.
    QVERIFY(plugins.mkpath(QStringLiteral("sub.xml")));
    // Two plugins of the same program name are both kept; the user tells them apart by file name.
    QVERIFY(write(QStringLiteral("b.xml"), PluginFixtures::studioPlayer()));
    // Case-sensitive ordering would put "A.XML" and "C.xml" before "b.xml"; the expected order A,
    // b, C needs a case-insensitive sort, and the upper-case extension must still count as xml.
    QVERIFY(write(QStringLiteral("A.XML"), PluginFixtures::studioPlayer()));
    QVERIFY(write(QStringLiteral("C.xml"), PluginFixtures::studioPlayer()));
    // Ends in ".bak", not ".xml", so it is left out even though its contents are valid.
    QVERIFY(write(QStringLiteral("c.xml.bak"), PluginFixtures::studioPlayer()));
    // A hidden file with a valid name and contents is still absent from the expected list.
    QVERIFY(write(QStringLiteral(".hidden.xml"), PluginFixtures::studioPlayer()));
    // Not a plugin file: reading it would report a problem.
    QVERIFY(write(QStringLiteral("readme.txt"), "not xml"));

    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectory(plugins);

    // No problems at all shows that readme.txt and the other skipped entries were never read.
    QVERIFY(scan.problems.isEmpty());
    QCOMPARE(fileNames(scan.pluginFiles), (QStringList{"A.XML", "b.xml", "C.xml"}));
    // Each result carries the file's absolute path inside the scanned folder.
    QCOMPARE(scan.pluginFiles.at(0).file.absoluteFilePath(), plugins.absoluteFilePath(QStringLiteral("A.XML")));
    QCOMPARE(PluginReader::pluginName(scan.pluginFiles.at(0)), QStringLiteral("Studio Player"));
    QCOMPARE(PluginReader::pluginName(scan.pluginFiles.at(1)), QStringLiteral("Studio Player"));
}

void TestPluginReaderScan::invalidFilesAreReportedInOrderAndSkipped()
{
    QByteArray wrongCount = PluginFixtures::studioPlayer();
    // Changes only the declared count, so the file parses but breaks a rule: 3 functions found
    // against 4 declared.
    wrongCount.replace("<nfunctions>3</nfunctions>", "<nfunctions>4</nfunctions>");
    QVERIFY(write(QStringLiteral("1-first.xml"), PluginFixtures::studioPlayer()));
    QVERIFY(write(QStringLiteral("2-broken.xml"), wrongCount));
    QVERIFY(write(QStringLiteral("3-middle.xml"), PluginFixtures::studioPlayer()));
    // The end tag does not match its start tag, so this file fails at parsing rather than at a
    // rule.
    QVERIFY(write(QStringLiteral("4-unparsable.xml"), "<novaltplugin><name>x</nam></novaltplugin>"));
    QVERIFY(write(QStringLiteral("5-last.xml"), PluginFixtures::studioPlayer()));

    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectory(plugins);

    // The valid files after each bad one are still read; one bad file does not stop the scan.
    QCOMPARE(fileNames(scan.pluginFiles), (QStringList{"1-first.xml", "3-middle.xml", "5-last.xml"}));
    // One problem per bad file, in the same name order as the files, each with its file and
    // message.
    QCOMPARE(scan.problems.size(), 2);
    QCOMPARE(scan.problems.at(0).file.absoluteFilePath(), plugins.absoluteFilePath(QStringLiteral("2-broken.xml")));
    QCOMPARE(scan.problems.at(0).message, QStringLiteral("3 functions found, while 4 specified in <nfunctions> tag"));
    QCOMPARE(scan.problems.at(1).file.fileName(), QStringLiteral("4-unparsable.xml"));
    // Only the fixed prefix is compared; the column and the parser's wording after it are left
    // open.
    QVERIFY2(scan.problems.at(1).message.startsWith(QStringLiteral("Error: Parse error at line 1, column ")),
             qPrintable(scan.problems.at(1).message));
}

// A folder that does not exist is not an error: nothing is listed and nothing reported.
void TestPluginReaderScan::missingDirectoryGivesEmptyResult()
{
    const PluginReader::ScanResult scan =
        PluginReader::scanPluginDirectory(QDir(workDir.filePath(QStringLiteral("no-such-directory"))));

    QVERIFY(scan.pluginFiles.isEmpty());
    QVERIFY(scan.problems.isEmpty());
}

void TestPluginReaderScan::directoryWithoutXmlFilesGivesEmptyResult()
{
    QVERIFY(write(QStringLiteral("readme.txt"), "not xml"));

    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectory(plugins);

    QVERIFY(scan.pluginFiles.isEmpty());
    QVERIFY(scan.problems.isEmpty());
}

// The environment is saved, changed for the call and restored before QCOMPARE, because a failing
// comparison returns from the function and would leave the variables changed.
void TestPluginReaderScan::searchPathRunsFromWorkingDirectoryToSystemFolders()
{
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/home/dj/.local/share");
    // The system list has a trailing slash and repeats the data home; the expected path shows the
    // slash dropped and the repeated folder kept once.
    qputenv("XDG_DATA_DIRS", "/usr/local/share/:/usr/share:/home/dj/.local/share");

    const QStringList path = PluginReader::pluginSearchPath();

    qputenv("XDG_DATA_HOME", home);
    qputenv("XDG_DATA_DIRS", dirs);
    // The working directory's "plugins" stays relative: it is resolved when the scan runs.
    QCOMPARE(path, (QStringList{"plugins", "/home/dj/.local/share/keyweave/plugins",
                                "/usr/local/share/keyweave/plugins", "/usr/share/keyweave/plugins"}));
}

void TestPluginReaderScan::searchPathTakesOnlyAbsoluteXdgFolders_data()
{
    // A null array means the variable is unset; an empty one sets it to the empty string.
    QTest::addColumn<QByteArray>("dataHome"); // null: unset
    QTest::addColumn<QByteArray>("dataDirs");
    QTest::addColumn<QStringList>("expected"); // the data folders, each followed by keyweave/plugins

    const QString home = QStringLiteral("/home/dj/.local/share");
    const QStringList system{"/usr/local/share", "/usr/share"};
    // With both variables unset, the data home comes from HOME (set by the test function) and the
    // system folders take their defaults.
    QTest::newRow("unset") << QByteArray() << QByteArray() << QStringList{home} + system;
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << QStringList{home} + system;
    // A relative data home is dropped for the HOME-based default, not resolved against the working
    // directory.
    QTest::newRow("relative home") << QByteArray("data") << QByteArray() << QStringList{home} + system;
    // A leading ":" is not a resource prefix here; the entry is relative and therefore dropped.
    QTest::newRow("home like a resource") << QByteArray(":/data") << QByteArray() << QStringList{home} + system;
    // The double and trailing slashes are removed; the system folders stay at their defaults
    // because XDG_DATA_DIRS is unset.
    QTest::newRow("absolute home, cleaned")
        << QByteArray("/srv//data/") << QByteArray() << QStringList{"/srv/data"} + system;
    // ":" splits into empty entries only, so nothing absolute is left and the defaults apply.
    QTest::newRow("only separators") << QByteArray() << QByteArray(":") << QStringList{home} + system;
    QTest::newRow("only relative entries")
        << QByteArray() << QByteArray("share:.:../usr/share") << QStringList{home} + system;
    // Only "/opt/radio/share" is absolute; since one entry remains, the defaults are not added.
    QTest::newRow("relative entries dropped")
        << QByteArray() << QByteArray("share::/opt/radio/share/:local") << QStringList{home, "/opt/radio/share"};
    QTest::newRow("empty first entry") << QByteArray() << QByteArray(":/usr/share") << QStringList{home, "/usr/share"};
    // "/opt/../usr/share" cleans to "/usr/share", which then appears once, and the data home
    // listed again in the system folders is not repeated.
    QTest::newRow("cleaned and once each")
        << QByteArray("/home/dj/.local/share/") << QByteArray("/opt/../usr/share:/usr/share:/home/dj/.local/share")
        << QStringList{home, "/usr/share"};
}

// Relative folders are invalid by the XDG rules and ignored, never read from the working directory;
// the system folders fall back to their default when none is left, so the shipped plugins stay.
void TestPluginReaderScan::searchPathTakesOnlyAbsoluteXdgFolders()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, dataDirs);
    QFETCH(QStringList, expected);
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDataDirs = qgetenv("XDG_DATA_DIRS");
    // Unsets the variable for a null value, so the "unset" and "empty" rows really differ.
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    // A fixed HOME makes the default data home predictable for every row.
    qputenv("HOME", "/home/dj");
    set("XDG_DATA_HOME", dataHome);
    set("XDG_DATA_DIRS", dataDirs);

    const QStringList path = PluginReader::pluginSearchPath();

    set("HOME", oldHome); // qgetenv() gives a null array for an unset variable
    set("XDG_DATA_HOME", oldDataHome);
    set("XDG_DATA_DIRS", oldDataDirs);
    // The expected path always starts with the working directory's relative "plugins", then each
    // data folder with the plugin subpath appended.
    QStringList folders{QStringLiteral("plugins")};
    for (const QString& data : expected)
        folders.append(data + QStringLiteral("/keyweave/plugins"));
    QCOMPARE(path, folders);
}

// A folder given as ":plugins" is the folder of that name in the working directory, not one of the
// program's resources.
void TestPluginReaderScan::folderNamedLikeAResourceIsReadFromDisk()
{
    // A real folder whose name begins with ":", inside the temporary directory.
    const QString folder = workDir.path() + QStringLiteral("/:plugins");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(PluginFixtures::writeFile(folder + QStringLiteral("/a.xml"), PluginFixtures::studioPlayer()));
    // The working directory is changed so that the relative ":plugins" resolves into workDir, and
    // restored right after the scan, before any check can return early.
    const QString workingDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir.path()));

    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectories({QStringLiteral(":plugins")});

    QDir::setCurrent(workingDirectory);
    QCOMPARE(fileNames(scan.pluginFiles), QStringList{"a.xml"});
    // The absolute path lies under workDir on disk, so the folder was not looked up among the
    // resources.
    QCOMPARE(scan.pluginFiles.at(0).file.absoluteFilePath(), folder + QStringLiteral("/a.xml"));
}

void TestPluginReaderScan::foldersReadAsOneListEarlierNamesHideLaterOnes()
{
    QByteArray broken = PluginFixtures::studioPlayer();
    broken.replace("<nfunctions>3</nfunctions>", "<nfunctions>4</nfunctions>");
    const QString user = workDir.filePath(QStringLiteral("user"));
    const QString system = workDir.filePath(QStringLiteral("system"));
    // Creates the folder on first use, then writes the file into it.
    auto put = [](const QString& folder, const char* name, const QByteArray& contents) {
        return QDir().mkpath(folder) &&
               PluginFixtures::writeFile(QDir(folder).filePath(QString::fromLatin1(name)), contents);
    };
    QVERIFY(put(plugins.path(), "b.xml", PluginFixtures::studioPlayer()));
    QVERIFY(put(user, "a.xml", PluginFixtures::studioPlayer()));
    QVERIFY(put(user, "b.xml", broken));   // hidden by the working directory's b.xml
    QVERIFY(put(user, "E.xml", broken));   // hides the system's valid one, and is reported
    QVERIFY(put(system, "a.xml", broken)); // hidden by the user's a.xml
    QVERIFY(put(system, "C.xml", PluginFixtures::studioPlayer()));
    QVERIFY(put(system, "d.xml", broken));
    QVERIFY(put(system, "E.xml", PluginFixtures::studioPlayer()));
    // The hiding compares names with their case: E.xml does not hide e.xml, while the ordering
    // below ignores case.
    QVERIFY(put(system, "e.xml", PluginFixtures::studioPlayer())); // another name than E.xml

    // Folders are given from highest to lowest priority; the missing one in the middle does not
    // stop the folders after it.
    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectories(
        {plugins.path(), user, workDir.filePath(QStringLiteral("not-there")), system});

    // Trace: b.xml from the plugin folder hides the user's broken b.xml, the user's a.xml hides
    // the system's broken one, and the user's broken E.xml hides the system's valid E.xml, so only
    // a, b, C and e remain.
    QCOMPARE(fileNames(scan.pluginFiles), (QStringList{"a.xml", "b.xml", "C.xml", "e.xml"}));
    // The folder of each kept file shows which copy won.
    QCOMPARE(scan.pluginFiles.at(0).file.absolutePath(), user);
    QCOMPARE(scan.pluginFiles.at(1).file.absolutePath(), plugins.absolutePath());
    QCOMPARE(scan.pluginFiles.at(2).file.absolutePath(), system);
    QCOMPARE(scan.problems.size(), 2);
    // Problems follow the merged name order, not folder order: the system's d.xml comes before the
    // user's E.xml, although the user folder is listed first.
    QCOMPARE(scan.problems.at(0).file.absoluteFilePath(), system + QStringLiteral("/d.xml"));
    QCOMPARE(scan.problems.at(1).file.absoluteFilePath(), user + QStringLiteral("/E.xml"));
}

// Two ways a plugin path exists but cannot be listed, each with the reason the warning must name.
void TestPluginReaderScan::folderThatCannotBeListedIsLogged_data()
{
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a file") << true << "is not a folder";
    QTest::newRow("unreadable") << false << "cannot be read: permission denied";
}

// No box (a missing folder is no error either), but the log tells why no plugin appears.
void TestPluginReaderScan::folderThatCannotBeListedIsLogged()
{
    QFETCH(bool, isFile);
    QFETCH(QString, reason);

    // A valid plugin that a listable folder would yield; the empty result below proves it was not
    // read.
    QVERIFY(write(QStringLiteral("a.xml"), PluginFixtures::studioPlayer()));
    if (isFile) {
        // Replaces the folder with a plain file at the same path.
        QVERIFY(plugins.removeRecursively());
        QVERIFY(PluginFixtures::writeFile(plugins.path(), PluginFixtures::studioPlayer()));
    } else {
        // Write-only leaves the folder without read or search permission.
        QVERIFY(QFile::setPermissions(plugins.path(), QFileDevice::WriteOwner));
        // Some users read folders regardless of permissions; then the case cannot be tested, so
        // permissions are restored and the test is skipped.
        if (QFileInfo(plugins.path()).isReadable()) {
            QFile::setPermissions(plugins.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("This user reads folders whatever their permissions say (root)");
        }
    }

    // The warning must carry the absolute folder path and the row's reason; if it is not emitted,
    // the test fails.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Plugin folder %1 %2").arg(plugins.absolutePath(), reason)));
    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectory(plugins);

    // Permissions are restored before the checks, so a failing check does not leave a folder that
    // the temporary directory cannot delete.
    QFile::setPermissions(plugins.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(scan.pluginFiles.isEmpty());
    QVERIFY(scan.problems.isEmpty());
    // Removes the file so that the next test's init() can create the plugin folder at this path
    // again.
    if (isFile)
        QVERIFY(QFile::remove(plugins.path()));
}

// Generates main() with a QCoreApplication, since these tests need no GUI.
QTEST_GUILESS_MAIN(TestPluginReaderScan)
#include "tst_pluginreader_scan.moc"
