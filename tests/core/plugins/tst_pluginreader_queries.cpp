// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"

#include "pluginfixtures.h"

#include <QTest>

// The queries the main window, the editor and quick learn make on an accepted plugin.
class TestPluginReaderQueries : public QObject
{
    Q_OBJECT

private slots:
    void headerFieldsAsWritten();
    void descriptionsInFileOrder();
    void findFunction_data();
    void findFunction();
    void unknownDescriptionLeavesRecordUnchanged();
    void copiesShareTheDocument();

private:
    static PluginFile load(const QByteArray& contents);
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

// Wraps PluginFixture and hands back an empty PluginFile when the fixture refuses the contents, so
// a rejected fixture shows up as failed comparisons in the calling test, after the reason has been
// logged as a warning.
PluginFile TestPluginReaderQueries::load(const QByteArray& contents)
{
    const PluginFixture fixture(contents);
    if (!fixture.loaded)
        qWarning() << "plugin rejected:" << fixture.problem;
    return fixture.loaded ? fixture.plugin : PluginFile();
}

void TestPluginReaderQueries::headerFieldsAsWritten()
{
    const PluginFile studio = load(PluginFixtures::studioPlayer());
    QCOMPARE(PluginReader::pluginName(studio), QStringLiteral("Studio Player"));
    QCOMPARE(PluginReader::pluginVendor(studio), QStringLiteral("Example Radio Software"));
    QCOMPARE(PluginReader::pluginVersion(studio), QStringLiteral("2.0"));
    QCOMPARE(PluginReader::pluginFunctionCount(studio), QStringLiteral("3"));

    // Texts are shown as written, not as numbers.
    const PluginFile odd = load(kOddPlugin);
    // The version keeps its surrounding spaces, and the function count below keeps its leading
    // zero, so neither value is trimmed nor parsed as a number.
    QCOMPARE(PluginReader::pluginVersion(odd), QStringLiteral(" 1.0 beta "));
    QCOMPARE(PluginReader::pluginFunctionCount(odd), QStringLiteral("05"));
}

void TestPluginReaderQueries::descriptionsInFileOrder()
{
    QCOMPARE(PluginReader::functionDescriptions(load(PluginFixtures::studioPlayer())),
             (QStringList{"Play next", "Stop", "Fade out"}));
    // Both duplicates and the case variant stay in the list, and the function with an empty
    // description still gives an entry: five descriptions for five functions.
    QCOMPARE(PluginReader::functionDescriptions(load(kOddPlugin)),
             (QStringList{"Jingle", "Jingle", "Letters", "jingle", QString()}));
}

// Each row gives the fields findFunction must write for a description. The id and keys are fetched
// by QTEST in findFunction, so each column name must match its field name there.
void TestPluginReaderQueries::findFunction_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("key1");
    QTest::addColumn<int>("key2");
    QTest::addColumn<int>("key3");

    QTest::newRow("worked example") << PluginFixtures::studioPlayer() << "Fade out" << 3 << 5 << 33 << 0;
    // Two functions are called "Jingle", and the lookup returns the first in file order, id 7, not
    // id 8.
    QTest::newRow("first of two equal descriptions") << kOddPlugin << "Jingle" << 7 << 3 << 38 << 0;
    // This function has no id and its key1 is "A", so both come back as 0. Its key2 of 120 is kept
    // as written, and its empty key3 reads as 0.
    QTest::newRow("letters and values outside the table") << kOddPlugin << "Letters" << 0 << 0 << 120 << 0;
    // Only the fourth function matches, because "jingle" differs from "Jingle" in case. Its id
    // "x9" and key3 "2.5" read as 0, while key1 91 and key2 -1 are kept.
    QTest::newRow("case counts; bad id and numbers read as 0") << kOddPlugin << "jingle" << 0 << 91 << -1 << 0;
}

void TestPluginReaderQueries::findFunction()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, description);
    const PluginFile pluginFile = load(contents);
    PluginFunction function;
    // Every row expects key3 to be 0, so this starting value fails the test unless findFunction
    // writes the field.
    function.key3 = 77; // must be overwritten

    QVERIFY(PluginReader::findFunction(pluginFile, description, function));

    QCOMPARE(function.description, description);
    QTEST(function.id, "id");
    QTEST(function.key1, "key1");
    QTEST(function.key2, "key2");
    QTEST(function.key3, "key3");
}

void TestPluginReaderQueries::unknownDescriptionLeavesRecordUnchanged()
{
    const PluginFile pluginFile = load(PluginFixtures::studioPlayer());
    PluginFunction function;
    function.id = 4;
    function.description = QStringLiteral("before");
    function.key1 = 1;
    function.key2 = 2;
    function.key3 = 3;

    // "stop" differs from the fixture's "Stop" only in case. Neither that lookup nor the empty
    // description matches, and a failed lookup must write nothing into the record.
    QVERIFY(!PluginReader::findFunction(pluginFile, QStringLiteral("stop"), function));
    QVERIFY(!PluginReader::findFunction(pluginFile, QString(), function));

    QCOMPARE(function.id, 4);
    QCOMPARE(function.description, QStringLiteral("before"));
    QCOMPARE(function.key1, 1);
    QCOMPARE(function.key2, 2);
    QCOMPARE(function.key3, 3);
}

void TestPluginReaderQueries::copiesShareTheDocument()
{
    // The main window keeps a copy of the chosen plugin; the copy must answer like the original
    // after the original is gone.
    PluginFile copy;
    {
        // The original is destroyed at the end of this scope, so the lookup below can only go
        // through the copy.
        const PluginFile original = load(PluginFixtures::studioPlayer());
        copy = original;
    }
    PluginFunction function;
    QVERIFY(PluginReader::findFunction(copy, QStringLiteral("Play next"), function));
    QCOMPARE(function.key1, 3);
    QCOMPARE(function.key2, 64);
}

QTEST_GUILESS_MAIN(TestPluginReaderQueries)
#include "tst_pluginreader_queries.moc"
