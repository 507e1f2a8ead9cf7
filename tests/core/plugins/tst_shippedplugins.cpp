// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"
#include "core/plugins/pluginscan.h"

#include <QDir>
#include <QSet>
#include <QTest>

#include <algorithm>

// Every plugin file we ship in data/plugins must be accepted by the reader, and every function in
// it must be reachable by its description and send keys of the key table.
class TestShippedPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void allFilesAccepted();
    void functions_data();
    void functions();

private:
    // A path built into the test at compile time, so the files in the source tree are checked.
    QDir dataDir{QStringLiteral(KEYWEAVE_SOURCE_DIR "/data/plugins")};
    // Listed on its own with the same filter and order that the scan is expected to use, so
    // allFilesAccepted() can compare both.
    QStringList shipped;
    // Scanned once in initTestCase() and shared by every test function and row.
    PluginReader::ScanResult scan;
};

namespace {

// The highest key value a function may send.
constexpr int kLastKeyIndex = 91;

} // namespace

void TestShippedPlugins::initTestCase()
{
    shipped = dataDir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // With no files, functions_data() would add no rows and the checks would pass without testing
    // anything.
    QVERIFY2(!shipped.isEmpty(), qPrintable(dataDir.path()));
    scan = PluginReader::scanPluginDirectory(dataDir);
}

void TestShippedPlugins::allFilesAccepted()
{
    QStringList problems;
    for (const PluginReader::Problem& problem : qAsConst(scan.problems))
        problems.append(problem.file.fileName() + QStringLiteral(": ") + problem.message);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QStringList listed;
    for (const PluginFile& pluginFile : qAsConst(scan.pluginFiles))
        listed.append(pluginFile.file.fileName());
    // Compares order as well as content, so the scan must sort by name ignoring case.
    QCOMPARE(listed, shipped);
}

void TestShippedPlugins::functions_data()
{
    QTest::addColumn<QString>("fileName");
    // One row per shipped file, named after it so a failure names the file.
    for (const QString& fileName : qAsConst(shipped))
        QTest::newRow(qPrintable(fileName)) << fileName;
}

void TestShippedPlugins::functions()
{
    QFETCH(QString, fileName);
    const auto found = std::find_if(scan.pluginFiles.cbegin(), scan.pluginFiles.cend(),
                                    [&](const PluginFile& p) { return p.file.fileName() == fileName; });
    QVERIFY(found != scan.pluginFiles.cend());
    const PluginFile& pluginFile = *found;

    QVERIFY(!PluginReader::pluginName(pluginFile).trimmed().isEmpty());
    QVERIFY(!PluginReader::pluginVendor(pluginFile).trimmed().isEmpty());
    QVERIFY(!PluginReader::pluginVersion(pluginFile).trimmed().isEmpty());
    const QStringList descriptions = PluginReader::functionDescriptions(pluginFile);
    // The declared count is text, so the number of descriptions is turned into a string to
    // compare.
    QCOMPARE(PluginReader::pluginFunctionCount(pluginFile), QString::number(descriptions.size()));

    QSet<QString> seenDescriptions;
    QSet<int> seenIds;
    QSet<QString> seenShortcuts;
    for (const QString& description : descriptions) {
        // A repeated description would hide the later function from the lookup.
        QVERIFY2(!description.trimmed().isEmpty(), qPrintable(fileName));
        QVERIFY2(!seenDescriptions.contains(description), qPrintable(description));
        seenDescriptions.insert(description);

        PluginFunction function;
        QVERIFY(PluginReader::findFunction(pluginFile, description, function));
        // Ids must be positive and not repeat within one file.
        QVERIFY2(function.id > 0 && !seenIds.contains(function.id), qPrintable(description));
        seenIds.insert(function.id);
        // The first key must be set, while the second and third may be 0; all three stay within 0
        // to kLastKeyIndex.
        QVERIFY2(function.key1 > 0, qPrintable(description));
        for (const int key : {function.key1, function.key2, function.key3})
            QVERIFY2(key >= 0 && key <= kLastKeyIndex, qPrintable(description));
        // Two functions on one shortcut would both fire in the playout program.
        const QString shortcut = QStringLiteral("%1+%2+%3").arg(function.key1).arg(function.key2).arg(function.key3);
        QVERIFY2(!seenShortcuts.contains(shortcut), qPrintable(description));
        seenShortcuts.insert(shortcut);
    }
}

QTEST_GUILESS_MAIN(TestShippedPlugins)
#include "tst_shippedplugins.moc"
