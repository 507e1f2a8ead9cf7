/*
 * Checks how CKaldenoPlugin fills its plugin list when it is constructed, reading a "plugins"
 * directory under the current working directory. init() moves the working directory into a
 * temporary directory and cleanup() restores it, so every test runs between those two calls. Each
 * test writes files with PluginFiles and arms a message box answer with ModalDialogs before
 * construction. It then checks whether a box appeared, the box's text, and the listed file names
 * in their order.
 */
#include "pluginfiles.h"

#include <QTemporaryDir>
#include <QTest>

// The scan of the plugin directory at construction: which files are read, in which order, and
// what an invalid file does to the rest.
class TestCKaldenoPluginScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsXmlFilesInNameOrderIgnoringCase();
    void invalidFileIsReportedOnceAndSkipped();
    void missingDirectoryGivesEmptyListWithoutBox();
    void emptyDirectoryGivesEmptyList();

private:
    // Collects the bare file names in list order, so a comparison checks both which files were
    // kept and their sequence.
    QStringList listedFileNames(const CKaldenoPlugin& reader) const;

    QTemporaryDir workDir;
    // Working directory as it was before init(), put back in cleanup() so the next test starts
    // from the same place.
    QString previousWorkDir;
};

void TestCKaldenoPluginScan::init()
{
    // The reader looks for "plugins" in the working directory, as the program does.
    previousWorkDir = QDir::currentPath();
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TestCKaldenoPluginScan::cleanup()
{
    // Called first so that box answers armed but not used by this test do not carry over into the
    // next one.
    ModalDialogs::cancelPending();
    QDir::setCurrent(previousWorkDir);
    // workDir is shared by all tests of this object, so the plugins directory is removed to let
    // each test start without one; missingDirectoryGivesEmptyListWithoutBox relies on this.
    QDir(workDir.filePath(QStringLiteral("plugins"))).removeRecursively();
}

QStringList TestCKaldenoPluginScan::listedFileNames(const CKaldenoPlugin& reader) const
{
    QStringList names;
    for (const PluginFile& pluginFile : reader.pluginList())
        names.append(pluginFile.file.fileName());
    return names;
}

void TestCKaldenoPluginScan::readsXmlFilesInNameOrderIgnoringCase()
{
    // mkpath makes plugins and, inside it, a directory named sub.xml, which must not be listed
    // even though its name ends in .xml.
    QVERIFY(QDir(workDir.path()).mkpath(QStringLiteral("plugins/sub.xml")));
    const QDir plugins(workDir.filePath(QStringLiteral("plugins")));
    // Two plugins of the same program name are both kept; the user tells them apart by file name.
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("b.xml")), PluginFiles::studioPlayer()));
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("A.XML")), PluginFiles::studioPlayer()));
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("C.xml")), PluginFiles::studioPlayer()));
    // Besides the three expected files, c.xml.bak (other suffix) and .hidden.xml (hidden) are
    // written, and both must be left out.
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("c.xml.bak")), PluginFiles::studioPlayer()));
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral(".hidden.xml")), PluginFiles::studioPlayer()));
    // Not plugin files: reading them would show an error box.
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("readme.txt")), "not xml"));

    // Armed before construction: answered staying false shows that the scan showed no box, which
    // reading readme.txt would have caused.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    const CKaldenoPlugin reader;

    QVERIFY(!box->answered);
    // Order ignores case: a case-sensitive sort would give A.XML, C.xml, b.xml, because capitals
    // sort first.
    QCOMPARE(listedFileNames(reader), (QStringList{"A.XML", "b.xml", "C.xml"}));
    QCOMPARE(reader.pluginList().at(0).file.absoluteFilePath(), plugins.absoluteFilePath(QStringLiteral("A.XML")));
    // Both entries report the same program name, so duplicates are not merged.
    QCOMPARE(CKaldenoPlugin::pluginName(reader.pluginList().at(0)), QStringLiteral("Studio Player"));
    QCOMPARE(CKaldenoPlugin::pluginName(reader.pluginList().at(1)), QStringLiteral("Studio Player"));
}

void TestCKaldenoPluginScan::invalidFileIsReportedOnceAndSkipped()
{
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("plugins")));
    const QDir plugins(workDir.filePath(QStringLiteral("plugins")));
    QByteArray wrongCount = PluginFiles::studioPlayer();
    wrongCount.replace("<nfunctions>3</nfunctions>", "<nfunctions>4</nfunctions>");
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("1-first.xml")), PluginFiles::studioPlayer()));
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("2-broken.xml")), wrongCount));
    QVERIFY(PluginFiles::writeFile(plugins.filePath(QStringLiteral("3-last.xml")), PluginFiles::studioPlayer()));

    // Two answers are armed: the first is used for the broken file, and the second stays
    // unanswered, which shows that exactly one box appeared.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    const auto secondBox = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    const CKaldenoPlugin reader;

    QVERIFY(box->answered);
    // The box names the file and gives the mismatch: the file holds three functions, but its tag
    // was changed to 4.
    QCOMPARE(box->text, QStringLiteral("2-broken.xml: invalid plugin file!\n\n"
                                       "3 functions found, while 4 specified in <nfunctions> tag"));
    QVERIFY(!secondBox->answered);
    // The file after the broken one is still read, so one bad file does not end the scan.
    QCOMPARE(listedFileNames(reader), (QStringList{"1-first.xml", "3-last.xml"}));
}

void TestCKaldenoPluginScan::missingDirectoryGivesEmptyListWithoutBox()
{
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    QObject parent;
    // Allocated with a parent so the parent deletes it when the test returns; the check below
    // confirms that the constructor passes the parent on.
    const auto* reader = new CKaldenoPlugin(&parent);

    QVERIFY(!box->answered);
    QVERIFY(reader->pluginList().isEmpty());
    QCOMPARE(reader->parent(), &parent);
}

void TestCKaldenoPluginScan::emptyDirectoryGivesEmptyList()
{
    QVERIFY(QDir(workDir.path()).mkdir(QStringLiteral("plugins")));
    // The directory exists but holds only a file without the .xml suffix, so nothing qualifies.
    QVERIFY(PluginFiles::writeFile(workDir.filePath(QStringLiteral("plugins/readme.txt")), "not xml"));

    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok, 500);
    const CKaldenoPlugin reader;

    QVERIFY(!box->answered);
    QVERIFY(reader.pluginList().isEmpty());
}

QTEST_MAIN(TestCKaldenoPluginScan)
#include "tst_ckaldenoplugin_scan.moc"
