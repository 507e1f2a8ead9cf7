/*
 * Feeds PluginReader files carrying entity-expansion and external-reference tricks and checks what
 * it produces. loadPluginFile() reads one file and returns a status, the document and a message.
 * scanPluginDirectory() reads a directory and reports unreadable files as problems instead of
 * listing them. validatePluginFile() and pluginName() then run on a loaded file. Expansion bombs
 * must end as parse errors naming a line and column, ordinary internal entities must still expand,
 * and external entities or DTDs must leave no trace of the referenced file.
 */
#include "plugins/pluginreader.h"

#include "pluginfixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Plugin files come from anywhere; reading one must neither exhaust memory through entity
// expansion nor pull in anything outside the file.
class TestPluginReaderSafety : public QObject
{
    Q_OBJECT

private slots:
    void expansionBombsAreParseErrors_data();
    void expansionBombsAreParseErrors();
    void ordinaryEntitiesStillWork();
    void externalEntityIsNotRead();
    void externalDtdIsNotRead();

private:
    // Holds the files each test writes.
    QTemporaryDir dir;
};

namespace {

// Concatenates times copies: repeated("ab", 3) gives "ababab".
QByteArray repeated(const QByteArray& text, int times)
{
    QByteArray result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A valid plugin whose name is `name`, with `doctype` before the root element.
QByteArray pluginWith(const QByteArray& doctype, const QByteArray& name, const QByteArray& more = QByteArray())
{
    // The one function matches <nfunctions>1, so any failure comes from the DOCTYPE or the name;
    // `more` lands between the count and the function.
    return "<?xml version=\"1.0\"?>\n" + doctype + "\n<novaltplugin><name>" + name +
           "</name><vendor>v</vendor><version>1</version><nfunctions>1</nfunctions>" + more +
           "<function><description>Stop</description><keystroke><key1>26</key1><key2>0</key2><key3>0</key3>"
           "</keystroke></function></novaltplugin>\n";
}

} // namespace

void TestPluginReaderSafety::expansionBombsAreParseErrors_data()
{
    QTest::addColumn<QByteArray>("contents");

    // Each level multiplies by ten: 3 * 10^9 characters if it were expanded.
    QByteArray laughs = "<!DOCTYPE novaltplugin [\n<!ENTITY lol0 \"lol\">\n";
    // lol1 holds ten lol0 references, lol2 holds ten lol1 references, and so on, so lol9 expands
    // to 10^9 copies of lol0 at three characters each.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + QByteArray::number(level) + " \"" +
                  repeated("&lol" + QByteArray::number(level - 1) + ";", 10) + "\">\n";
    }
    laughs += "]>";
    // The single reference goes in the name, so its expansion would land in the document.
    QTest::newRow("nested entities") << pluginWith(laughs, "&lol9;");

    // One entity within the parser's limit for a single reference, referenced many times.
    QTest::newRow("repeated large entity") << pluginWith(
        "<!DOCTYPE novaltplugin [<!ENTITY big \"" + repeated("x", 4000) + "\">]>", repeated("&big;", 300));
    // Each row is small on disk but large once expanded: 300 references to a 4000-character
    // entity, or 300 <pad/> elements with a 4000-character default, come to about 1.2 million
    // characters. The last row, 10 references to 400 elements each with a 300-character default,
    // also comes to 1.2 million.
    QTest::newRow("repeated large parameter entity")
        << pluginWith("<!DOCTYPE novaltplugin [<!ENTITY % big \"<!-- " + repeated("x", 4000) + " -->\">" +
                          repeated("%big;", 300) + "]>",
                      "n");
    // An attribute default, which the parser copies into every element of that name.
    QTest::newRow("repeated attribute default")
        << pluginWith("<!DOCTYPE novaltplugin [<!ATTLIST pad v CDATA \"" + repeated("y", 4000) + "\">]>", "n",
                      repeated("<pad/>", 300));
    // Elements spelled with character references inside an entity, each taking the default.
    QTest::newRow("elements from an entity")
        << pluginWith("<!DOCTYPE novaltplugin [<!ATTLIST pad v CDATA \"" + repeated("y", 300) + "\"><!ENTITY pads \"" +
                          repeated("&#60;pad/>", 400) + "\">]>",
                      "n", repeated("&pads;", 10));
}

void TestPluginReaderSafety::expansionBombsAreParseErrors()
{
    QFETCH(QByteArray, contents);
    const QString path = dir.filePath(QStringLiteral("bomb.xml"));
    QVERIFY(PluginFixtures::writeFile(path, contents));

    // Loaded directly from a QFileInfo, without a scan.
    const PluginReader::LoadResult read = PluginReader::loadPluginFile(QFileInfo(path));

    QCOMPARE(read.status, PluginReader::LoadResult::Status::Unparsable);
    // An unparsable file yields no document, so nothing of the expansion is kept.
    QVERIFY(read.pluginFile.document.isNull());
    // Only the prefix is fixed; the line, column and wording vary from row to row.
    const QRegularExpression expected(QStringLiteral("^Error: Parse error at line \\d+, column \\d+: \\S"));
    QVERIFY2(expected.match(read.message).hasMatch(), qPrintable(read.message));

    // Nor is it listed by a scan, which reports it instead.
    QTemporaryDir scanDir;
    QVERIFY(PluginFixtures::writeFile(scanDir.filePath(QStringLiteral("bomb.xml")), contents));
    // The same file alone in a fresh directory, to check that the list and the problem report
    // agree with the direct load.
    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectory(QDir(scanDir.path()));
    QVERIFY(scan.pluginFiles.isEmpty());
    QCOMPARE(scan.problems.size(), 1);
    QCOMPARE(scan.problems.at(0).file.fileName(), QStringLiteral("bomb.xml"));
    QCOMPARE(scan.problems.at(0).message, read.message);
}

void TestPluginReaderSafety::ordinaryEntitiesStillWork()
{
    const QString path = dir.filePath(QStringLiteral("entities.xml"));
    // player refers to studio, which itself contains &amp;, and an attribute default is declared;
    // both must still be accepted.
    QVERIFY(PluginFixtures::writeFile(
        path, pluginWith("<!DOCTYPE novaltplugin [<!ENTITY studio \"Studio &amp; Air\"><!ENTITY player "
                         "\"&studio; Player\"><!ATTLIST function id CDATA \"0\">]>",
                         "&player; &#8211; &lt;live&gt;")));

    const PluginReader::LoadResult read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY2(read.isLoaded(), qPrintable(read.message));
    QCOMPARE(PluginReader::validatePluginFile(read.pluginFile), QString());
    // Expected: &amp; becomes &, &#8211; becomes U+2013, and &lt; and &gt; become < and >.
    QCOMPARE(PluginReader::pluginName(read.pluginFile), QStringLiteral("Studio & Air Player \u2013 <live>"));
}

void TestPluginReaderSafety::externalEntityIsNotRead()
{
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(PluginFixtures::writeFile(secretPath, "TOPSECRET"));
    // A file URL, so a reader that resolved SYSTEM entities could reach the secret file.
    const QByteArray url = QUrl::fromLocalFile(secretPath).toEncoded();
    const QString path = dir.filePath(QStringLiteral("external.xml"));
    QVERIFY(PluginFixtures::writeFile(
        path, pluginWith("<!DOCTYPE novaltplugin [<!ENTITY secret SYSTEM \"" + url + "\">]>", "Player &secret;")));

    const PluginReader::LoadResult read = PluginReader::loadPluginFile(QFileInfo(path));

    // Only the absence of the secret is required; whether the load succeeds is left open.
    QVERIFY(!read.pluginFile.document.toString().contains(QStringLiteral("TOPSECRET")));
    QVERIFY(!read.message.contains(QStringLiteral("TOPSECRET")));
}

void TestPluginReaderSafety::externalDtdIsNotRead()
{
    // Were the DTD read, it would declare the entity and give the name an attribute default.
    const QString dtdPath = dir.filePath(QStringLiteral("plugin.dtd"));
    // If loaded, this DTD would both define &who; and add a leak attribute to <name>.
    QVERIFY(PluginFixtures::writeFile(dtdPath, "<!ENTITY who \"TOPSECRET\"><!ATTLIST name leak CDATA \"TOPSECRET\">"));
    const QString path = dir.filePath(QStringLiteral("dtd.xml"));
    QVERIFY(PluginFixtures::writeFile(
        path,
        pluginWith("<!DOCTYPE novaltplugin SYSTEM \"" + QUrl::fromLocalFile(dtdPath).toEncoded() + "\">", "Player")));

    const PluginReader::LoadResult read = PluginReader::loadPluginFile(QFileInfo(path));

    // The unread DTD must not make the file fail either.
    QVERIFY2(read.isLoaded(), qPrintable(read.message));
    QCOMPARE(PluginReader::validatePluginFile(read.pluginFile), QString());
    QVERIFY(!read.pluginFile.document.toString().contains(QStringLiteral("TOPSECRET")));
}

// Runs without a GUI application object; these tests show no boxes.
QTEST_GUILESS_MAIN(TestPluginReaderSafety)
#include "tst_pluginreader_safety.moc"
