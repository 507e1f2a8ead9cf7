/*
 * Checks the static queries of CKaldenoPlugin on plugins the reader accepted: the header texts,
 * the function descriptions, and findFunction's lookup of one function by description. Each test
 * writes its XML to a fresh file in a temporary directory and reads it back through
 * PluginFiles::readPlugin, which also answers any error box. cleanup drops an answer left queued.
 * kOddPlugin gathers the awkward cases, and a rejected file comes back as an empty PluginFile.
 */
#include "pluginfiles.h"

#include <QTemporaryDir>
#include <QTest>

// The queries the main window, the editor and quick learn make on an accepted plugin.
class TestCKaldenoPluginQueries : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ModalDialogs::cancelPending(); }
    void headerFieldsAsWritten();
    void descriptionsInFileOrder();
    void findFunction_data();
    void findFunction();
    void unknownDescriptionLeavesRecordUnchanged();
    void copiesShareTheDocument();

private:
    // Writes contents to a new file and returns the parsed plugin only if the reader accepted it.
    PluginFile load(const QByteArray& contents);

    QTemporaryDir dir;
};

namespace {

// Functions that share a description, keys that are not numbers or lie outside the key table,
// and a missing or odd id.
const QByteArray kOddPlugin = R"(<?xml version="1.0"?>
<novaltplugin>
  <name>On-Air Test</name>
  <vendor>Nobody</vendor>
  <version> 1.0 beta </version>
  <nfunctions>05</nfunctions>
  <function id="7">
    <description>Jingle</description>
    <keystroke><key1>3</key1><key2>38</key2><key3>0</key3></keystroke>
  </function>
  <function id="8">
    <description>Jingle</description>
    <keystroke><key1>4</key1><key2>39</key2><key3>0</key3></keystroke>
  </function>
  <function>
    <description>Letters</description>
    <keystroke><key1>A</key1><key2>120</key2><key3/></keystroke>
  </function>
  <function id="x9">
    <description>jingle</description>
    <keystroke><key1>91</key1><key2>-1</key2><key3>2.5</key3></keystroke>
    <comment>ignored</comment>
  </function>
  <function id="10">
    <description></description>
    <keystroke><key1>12</key1><key2>0</key2><key3>0</key3></keystroke>
  </function>
</novaltplugin>
)";

} // namespace

PluginFile TestCKaldenoPluginQueries::load(const QByteArray& contents)
{
    // Shared by all tests and data rows, so every call gets its own file name (plugin1.xml,
    // plugin2.xml, ...) and never reuses an earlier file.
    static int count = 0;
    const QString path = dir.filePath(QStringLiteral("plugin%1.xml").arg(++count));
    if (!PluginFiles::writeFile(path, contents))
        return PluginFile();
    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);
    // The box text says why the reader refused the file, and an empty PluginFile is returned
    // instead.
    if (!result.valid)
        qWarning() << "plugin rejected:" << result.box->text;
    return result.valid ? result.pluginFile : PluginFile();
}

void TestCKaldenoPluginQueries::headerFieldsAsWritten()
{
    const PluginFile studio = load(PluginFiles::studioPlayer());
    QCOMPARE(CKaldenoPlugin::pluginName(studio), QStringLiteral("Studio Player"));
    QCOMPARE(CKaldenoPlugin::pluginVendor(studio), QStringLiteral("Example Radio Software"));
    QCOMPARE(CKaldenoPlugin::pluginVersion(studio), QStringLiteral("2.0"));
    QCOMPARE(CKaldenoPlugin::pluginFunctionCount(studio), QStringLiteral("3"));

    // Texts are shown as written, not as numbers.
    const PluginFile odd = load(kOddPlugin);
    QCOMPARE(CKaldenoPlugin::pluginVersion(odd), QStringLiteral(" 1.0 beta "));
    // The test expects the odd plugin to be accepted with "05" for its five functions. The count
    // comes back as that text, leading zero kept.
    QCOMPARE(CKaldenoPlugin::pluginFunctionCount(odd), QStringLiteral("05"));
}

void TestCKaldenoPluginQueries::descriptionsInFileOrder()
{
    QCOMPARE(CKaldenoPlugin::functionDescriptions(load(PluginFiles::studioPlayer())),
             (QStringList{"Play next", "Stop", "Fade out"}));
    // Duplicates and case variants are kept in file order, and the fifth function's empty
    // description appears as an empty string.
    QCOMPARE(CKaldenoPlugin::functionDescriptions(load(kOddPlugin)),
             (QStringList{"Jingle", "Jingle", "Letters", "jingle", QString()}));
}

void TestCKaldenoPluginQueries::findFunction_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("key1");
    QTest::addColumn<int>("key2");
    QTest::addColumn<int>("key3");

    // Fade out is the third function, so the row expects id 3 with L_Shift (5), F8 (33) and no
    // third key.
    QTest::newRow("worked example") << PluginFiles::studioPlayer() << "Fade out" << 3 << 5 << 33 << 0;
    // Both id 7 and id 8 are described as Jingle, and the first in file order wins.
    QTest::newRow("first of two equal descriptions") << kOddPlugin << "Jingle" << 7 << 3 << 38 << 0;
    // A missing id attribute gives 0, the letter A gives 0 and an empty key3 gives 0. The value
    // 120 is kept even though it lies outside the key table.
    QTest::newRow("letters and values outside the table") << kOddPlugin << "Letters" << 0 << 0 << 120 << 0;
    // Lower-case jingle matches only the fourth function, so the match is case-sensitive. The id
    // x9 and key3 2.5 are not integers and read as 0, while -1 is kept.
    QTest::newRow("case counts; bad id and numbers read as 0") << kOddPlugin << "jingle" << 0 << 91 << -1 << 0;
}

void TestCKaldenoPluginQueries::findFunction()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, description);
    const PluginFile pluginFile = load(contents);
    PluginFunction function;
    // Every row expects key3 to be 0, so a leftover 77 would show the field was not written.
    function.key3 = 77; // must be overwritten

    QVERIFY(CKaldenoPlugin::findFunction(pluginFile, description, function));

    QCOMPARE(function.description, description);
    QTEST(function.id, "id");
    QTEST(function.key1, "key1");
    QTEST(function.key2, "key2");
    QTEST(function.key3, "key3");
}

void TestCKaldenoPluginQueries::unknownDescriptionLeavesRecordUnchanged()
{
    const PluginFile pluginFile = load(PluginFiles::studioPlayer());
    PluginFunction function;
    function.id = 4;
    function.description = QStringLiteral("before");
    function.key1 = 1;
    function.key2 = 2;
    function.key3 = 3;

    // Stop exists only with a capital S, and no function has an empty description, so both lookups
    // fail.
    QVERIFY(!CKaldenoPlugin::findFunction(pluginFile, QStringLiteral("stop"), function));
    QVERIFY(!CKaldenoPlugin::findFunction(pluginFile, QString(), function));

    // A failed lookup must leave every field as it was.
    QCOMPARE(function.id, 4);
    QCOMPARE(function.description, QStringLiteral("before"));
    QCOMPARE(function.key1, 1);
    QCOMPARE(function.key2, 2);
    QCOMPARE(function.key3, 3);
}

void TestCKaldenoPluginQueries::copiesShareTheDocument()
{
    // The main window keeps a copy of the chosen plugin; the copy must answer like the original
    // after the original is gone.
    PluginFile copy;
    {
        const PluginFile original = load(PluginFiles::studioPlayer());
        // Copies of a QDomDocument share one underlying document, so the copy keeps the parsed
        // tree alive after original goes out of scope.
        copy = original;
    }
    PluginFunction function;
    QVERIFY(CKaldenoPlugin::findFunction(copy, QStringLiteral("Play next"), function));
    // 3 and 64 are the key1 and key2 of Play next in the example.
    QCOMPARE(function.key1, 3);
    QCOMPARE(function.key2, 64);
}

QTEST_MAIN(TestCKaldenoPluginQueries)
#include "tst_ckaldenoplugin_queries.moc"
