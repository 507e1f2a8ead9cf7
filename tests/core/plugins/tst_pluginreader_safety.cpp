// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"
#include "core/plugins/pluginscan.h"

#include "pluginfixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QUrl>

// Plugin files come from anywhere, and the program waits for them before its window appears.
// Reading one must neither grow it in memory (entities, attribute defaults) nor take long, and
// must not pull in anything outside the file. Every refusal here happens before a document is
// built: the files below would take gigabytes or minutes if it did not.
class TestPluginReaderSafety : public QObject
{
    Q_OBJECT

private slots:
    void declarationsAreRefusedWhereTheDtdEnds_data();
    void declarationsAreRefusedWhereTheDtdEnds();
    void boundsOfAPlugin_data();
    void boundsOfAPlugin();
    void tooLargeFileIsNotRead();
    void utf16FileIsReadAsItsBytes();
    void referencesWithoutDeclarationsStillWork();
    void externalEntityIsNotRead();
    void externalDtdIsNotRead();

private:
    QTemporaryDir dir;
};

namespace {

QByteArray repeated(const QByteArray& text, int times)
{
    QByteArray result;
    result.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A valid plugin whose name is `name`, with `doctype` on the line after the XML declaration and
// `more` before its only function.
QByteArray pluginWith(const QByteArray& doctype, const QByteArray& name, const QByteArray& more = QByteArray(),
                      const QByteArray& declaration = "<?xml version=\"1.0\"?>")
{
    return declaration + "\n" + doctype + "\n<novaltplugin><name>" + name +
           "</name><vendor>v</vendor><version>1</version><nfunctions>1</nfunctions>" + more +
           "<function><description>Stop</description><keystroke><key1>26</key1><key2>0</key2><key3>0</key3>"
           "</keystroke></function></novaltplugin>\n";
}

// A valid plugin of `count` functions, written without white space.
QByteArray smallFunctions(int count)
{
    QByteArray contents = "<novaltplugin><name>n</name><vendor>v</vendor><version>1</version><nfunctions>" +
                          QByteArray::number(count) + "</nfunctions>";
    for (int i = 0; i < count; ++i) {
        contents += "<function id=\"" + QByteArray::number(i) + "\"><description>f" + QByteArray::number(i) +
                    "</description><keystroke><key1>1</key1><key2>2</key2><key3>3</key3></keystroke></function>";
    }
    return contents + "</novaltplugin>";
}

QByteArray toUtf16Le(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

const QString kDeclarations = QStringLiteral("A plugin file may not declare entities or attribute lists.");

} // namespace

void TestPluginReaderSafety::declarationsAreRefusedWhereTheDtdEnds_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("column"); // where the DTD ends, on line 2

    // Each level multiplies by ten: 3 * 10^9 characters if it were expanded.
    QByteArray laughs = "<!DOCTYPE novaltplugin [<!ENTITY lol0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + QByteArray::number(level) + " \"" +
                  repeated("&lol" + QByteArray::number(level - 1) + ";", 10) + "\">";
    }
    laughs += "]>";
    QTest::newRow("nested entities") << pluginWith(laughs, "&lol9;") << laughs.size() + 1;

    // One entity of 4,000 characters, referenced 300,000 times: 1.2 GB of text.
    const QByteArray big = "<!DOCTYPE novaltplugin [<!ENTITY big \"" + repeated("x", 4000) + "\">]>";
    QTest::newRow("repeated large entity") << pluginWith(big, repeated("&big;", 300000)) << big.size() + 1;
    const QByteArray parameter = "<!DOCTYPE novaltplugin [<!ENTITY % big \"<!-- " + repeated("x", 4000) + " -->\">" +
                                 repeated("%big;", 100000) + "]>";
    // Parameter entities expand inside the DTD itself: the parser stops at the first reference.
    QTest::newRow("repeated large parameter entity") << pluginWith(parameter, "n") << -1;
    // An attribute default, which the parser copies into every element of that name: 400 MB.
    const QByteArray attlist = "<!DOCTYPE novaltplugin [<!ATTLIST pad v CDATA \"" + repeated("y", 4000) + "\">]>";
    QTest::newRow("repeated attribute default")
        << pluginWith(attlist, "n", repeated("<pad/>", 100000)) << attlist.size() + 1;
    // A comment that once hid the declaration from a textual check of the file.
    const QByteArray hidden = "<!DOCTYPE novaltplugin [<!-- " + repeated("<!ATTLIST ", 3000) +
                              "\" --><!ATTLIST pad v CDATA \"" + repeated("y", 4000) + "\">]>";
    QTest::newRow("declaration after a comment with a lone quote")
        << pluginWith(hidden, "n", repeated("<pad/>", 100000)) << hidden.size() + 1;
    const QByteArray harmless =
        "<!DOCTYPE novaltplugin [<!ENTITY studio \"Studio\"><!ATTLIST function id CDATA #IMPLIED>]>";
    QTest::newRow("even harmless ones") << pluginWith(harmless, "&studio;") << harmless.size() + 1;
    const QByteArray unparsed = "<!DOCTYPE novaltplugin [<!NOTATION n SYSTEM \"n\"><!ENTITY e SYSTEM \"e\" NDATA n>]>";
    QTest::newRow("unparsed entity") << pluginWith(unparsed, "n") << unparsed.size() + 1;
}

void TestPluginReaderSafety::declarationsAreRefusedWhereTheDtdEnds()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, column);
    const QString path = dir.filePath(QStringLiteral("bomb.xml"));
    QVERIFY(PluginFixtures::writeFile(path, contents));

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY(!read);
    QCOMPARE(read.error().kind, PluginReader::LoadError::Kind::Unparsable);
    if (column > 0) {
        QCOMPARE(read.error().message,
                 QStringLiteral("Error: Parse error at line 2, column %1: ").arg(column - 1) + kDeclarations);
    } else {
        const QRegularExpression atDtd(QStringLiteral("^Error: Parse error at line 2, column \\d+: \\S"));
        QVERIFY2(atDtd.match(read.error().message).hasMatch(), qPrintable(read.error().message));
    }

    // Nor is it listed by a scan, which reports it instead.
    QTemporaryDir scanDir;
    QVERIFY(PluginFixtures::writeFile(scanDir.filePath(QStringLiteral("bomb.xml")), contents));
    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectory(QDir(scanDir.path()));
    QVERIFY(scan.pluginFiles.isEmpty());
    QCOMPARE(scan.problems.size(), 1);
    QCOMPARE(scan.problems.at(0).file.fileName(), QStringLiteral("bomb.xml"));
    QCOMPARE(scan.problems.at(0).message, read.error().message);
}

void TestPluginReaderSafety::boundsOfAPlugin_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("refusal"); // pattern of the message; empty: the file is valid

    // The file the old guard misread: UTF-16 without a byte order mark, which the parser
    // recognises from its first bytes. It is read in the encoding it declares, or else as UTF-8,
    // which it is not.
    const QByteArray big = "<!DOCTYPE novaltplugin [<!ENTITY big \"" + repeated("x", 4000) + "\">]>";
    QTest::newRow("UTF-16 without mark, declared")
        << toUtf16Le(
               pluginWith(big, repeated("&big;", 100000), QByteArray(), "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"))
        << "^Error: Parse error at line 2, column \\d+: " + kDeclarations;
    QTest::newRow("UTF-16 without mark, undeclared")
        << toUtf16Le(pluginWith(big, repeated("&big;", 100000), QByteArray(), QByteArray()))
        << "^Error: Parse error at line 2, column 1: \\S";
    QByteArray withMark = toUtf16Le(pluginWith(big, repeated("&big;", 100000), QByteArray(), QByteArray()));
    withMark.prepend("\xff\xfe");
    QTest::newRow("UTF-16 with mark") << withMark << "^Error: Parse error at line 2, column \\d+: " + kDeclarations;
    QTest::newRow("UTF-16 with mark, no DTD")
        << QByteArray("\xff\xfe") + toUtf16Le(pluginWith(QByteArray(), "Player \xc3\xa9")) << QString();

    const auto nested = [](int depth) {
        return pluginWith(QByteArray(), "n", repeated("<x>", depth - 1) + repeated("</x>", depth - 1));
    };
    QTest::newRow("32 deep") << nested(32) << QString();
    QTest::newRow("33 deep") << nested(33)
                             << "^Error: Parse error at line 3, column \\d+: Elements nest more than 32 deep\\.$";
    // Deep nesting makes the document tree slow: 100,000 levels took minutes.
    QTest::newRow("100000 deep") << nested(100000)
                                 << "^Error: Parse error at line 3, column \\d+: Elements nest more than 32 deep\\.$";
    // The example plugin of this file is 19 nodes.
    QTest::newRow("100000 nodes") << pluginWith(QByteArray(), "n", repeated("<a/>", 100000 - 19)) << QString();
    QTest::newRow("one node more")
        << pluginWith(QByteArray(), "n", repeated("<a/>", 100000 - 18))
        << "^Error: Parse error at line 3, column \\d+: The document holds more than 100000 nodes\\.$";
    QTest::newRow("many comments")
        << pluginWith(QByteArray(), "n", repeated("<!---->", 200000))
        << "^Error: Parse error at line 3, column \\d+: The document holds more than 100000 nodes\\.$";

    QByteArray attributes;
    for (int i = 0; i < 64; ++i)
        attributes += " a" + QByteArray::number(i) + "=\">\"";
    QTest::newRow("64 attributes") << pluginWith(QByteArray(), "n", "<x" + attributes + "/>") << QString();
    QTest::newRow("65 attributes") << pluginWith(QByteArray(), "n", "<x" + attributes + "\n b = 'x'/>")
                                   << "^Error: Parse error at line 3, column 93: An element has more than 64 "
                                      "attributes\\.$";
    // The parser compares each attribute with every other: 40,000 took half a minute.
    QByteArray crowded = "<x";
    for (int i = 0; i < 40000; ++i)
        crowded += " a" + QByteArray::number(i) + "=''";
    QTest::newRow("40000 attributes") << pluginWith(QByteArray(), "n", crowded + "/>")
                                      << "^Error: Parse error at line 3, column 93: An element has more than 64 "
                                         "attributes\\.$";
    // A quote that a comment leaves open must not carry the count past the tag that follows.
    QTest::newRow("open quote in a comment before it")
        << pluginWith(QByteArray(), "n", "<!-- <a x=' -->\n" + crowded + "/>")
        << "^Error: Parse error at line 4, column 1: An element has more than 64 attributes\\.$";
    // Attribute-like text outside a tag is no attribute.
    QTest::newRow("text and comments with equals signs")
        << pluginWith("<!-- " + repeated("a='b' ", 100) + " -->", "a=" + repeated(" x='y'", 100)) << QString();

    // Attributes are nodes of the document too. Elements of 64 attributes each to the size limit
    // once took some 300 MB and seconds before their refusal.
    const QString tooManyNodes = "^Error: Parse error at line 3, column \\d+: The document holds more than 100000 "
                                 "nodes\\.$";
    QTest::newRow("attributes, 100000 nodes")
        << pluginWith(QByteArray(), "n", repeated("<a bbbbbb=''/>", 49990)) << QString();
    QTest::newRow("attributes, one node more")
        << pluginWith(QByteArray(), "n", repeated("<a bbbbbb=''/>", 49990) + "<a b=''/>") << tooManyNodes;
    QByteArray row = "<x";
    for (int i = 0; i < 64; ++i)
        row += " a" + QByteArray::number(i) + "=''";
    row += "/>";
    QTest::newRow("64 attributes on every element, to the size limit")
        << pluginWith(QByteArray(), "n", repeated(row, int(PluginReader::kMaxFileBytes / row.size()) - 2))
        << tooManyNodes;
    // Long attribute values and one long text cost little more than their characters.
    QByteArray longValues = "<x";
    for (int i = 0; i < 64; ++i)
        longValues += " a" + QByteArray::number(i) + "='" + repeated("v", 64000) + "'";
    QTest::newRow("64 attribute values of 64000 characters")
        << pluginWith(QByteArray(), "n", longValues + "/>") << QString();
    QTest::newRow("a name of 4 MB") << pluginWith(QByteArray(), repeated("n", 4000000)) << QString();
    // Deep but legal nesting, over and over, up to the node bound and beyond.
    const QByteArray deepest = repeated("<x>", 31) + repeated("</x>", 31); // 32 deep below the root
    QTest::newRow("32 deep, 3200 times") << pluginWith(QByteArray(), "n", repeated(deepest, 3200)) << QString();
    QTest::newRow("32 deep, to the size limit")
        << pluginWith(QByteArray(), "n", repeated(deepest, 19000)) << tooManyNodes;

    // A function of this shape is 11 nodes: 9000 are about as many as a plugin may hold.
    QTest::newRow("9000 small functions") << smallFunctions(9000) << QString();
    QTest::newRow("9000 small functions, commented")
        << smallFunctions(9000).replace("<function ", "<!----><function ")
        << "^Error: Parse error at line 1, column \\d+: The document holds more than 100000 nodes\\.$";

    // A text node costs the document some 700 bytes however short its text: a character of text
    // between two tags would cost some 180 times its byte. Such a file is refused where its
    // document would pass 64 times the file's size, a file with as many nodes but longer texts is
    // not.
    const QString tooDense = "^Error: Parse error at line 3, column \\d+: The document holds too many nodes for a "
                             "file of its size\\.$";
    QTest::newRow("a character of text between tags")
        << pluginWith(QByteArray(), "n", repeated("<a/>x", 49000)) << tooDense;
    QTest::newRow("longer text between tags")
        << pluginWith(QByteArray(), "n", repeated("<a/>Play next track", 49000)) << QString();
    QTest::newRow("attributes without values, densely")
        << pluginWith(QByteArray(), "n", repeated("<a b=''/>", 20000)) << tooDense;
}

void TestPluginReaderSafety::boundsOfAPlugin()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, refusal);

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::parsePluginData(contents);

    if (refusal.isEmpty()) {
        QVERIFY2(read, qPrintable(PluginFixtures::problemOf(read)));
        QCOMPARE(PluginFixtures::problemOf(PluginReader::validatePluginFile(*read)), QString());
        return;
    }
    QVERIFY(!read);
    QCOMPARE(read.error().kind, PluginReader::LoadError::Kind::Unparsable);
    QVERIFY2(QRegularExpression(refusal).match(read.error().message).hasMatch(),
             qPrintable(read.error().message.left(300)));
}

// A file larger than the bound is refused from its size, before a byte of it is read: this one is
// sparse, 50 MB that take no disk.
void TestPluginReaderSafety::tooLargeFileIsNotRead()
{
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    QFile sparse(path);
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    QVERIFY(sparse.resize(50 * 1024 * 1024));
    sparse.close();

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY(!read);
    QCOMPARE(read.error().kind, PluginReader::LoadError::Kind::Unparsable);
    QCOMPARE(read.error().message,
             QStringLiteral("Error: File too large: 52428800 bytes; a plugin file holds at most 4194304 bytes."));
    QCOMPARE(PluginFixtures::problemOf(PluginReader::parsePluginData(QByteArray(PluginReader::kMaxFileBytes + 1, ' '))),
             QStringLiteral("Error: File too large: 4194305 bytes; a plugin file holds at most 4194304 bytes."));
}

// A UTF-16 file holds carriage return bytes inside its characters: in its line ends, and in
// characters such as U+010D. Read in text mode they were taken out, and the file with them.
void TestPluginReaderSafety::utf16FileIsReadAsItsBytes()
{
    QByteArray contents = pluginWith(QByteArray(), "Player \xc4\x8d", QByteArray(), QByteArray());
    contents.replace("\n", "\r\n");
    contents.replace("<function>", "\r\n<function>\r\n");
    const QString path = dir.filePath(QStringLiteral("utf16.xml"));
    QVERIFY(PluginFixtures::writeFile(path, "\xff\xfe" + toUtf16Le(contents)));

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY2(read, qPrintable(PluginFixtures::problemOf(read)));
    QCOMPARE(PluginFixtures::problemOf(PluginReader::validatePluginFile(*read)), QString());
    QCOMPARE(PluginReader::pluginName(*read), QStringLiteral("Player \u010d"));
}

void TestPluginReaderSafety::referencesWithoutDeclarationsStillWork()
{
    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::parsePluginData(
        pluginWith("<!DOCTYPE novaltplugin>", "Studio &amp; Air &#8211; &lt;live&gt; &#x1F3B5;"));

    QVERIFY2(read, qPrintable(PluginFixtures::problemOf(read)));
    QCOMPARE(PluginFixtures::problemOf(PluginReader::validatePluginFile(*read)), QString());
    QCOMPARE(PluginReader::pluginName(*read), QStringLiteral("Studio & Air \u2013 <live> \U0001F3B5"));
}

void TestPluginReaderSafety::externalEntityIsNotRead()
{
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(PluginFixtures::writeFile(secretPath, "TOPSECRET"));
    const QByteArray url = QUrl::fromLocalFile(secretPath).toEncoded();
    const QString path = dir.filePath(QStringLiteral("external.xml"));
    QVERIFY(PluginFixtures::writeFile(
        path, pluginWith("<!DOCTYPE novaltplugin [<!ENTITY secret SYSTEM \"" + url + "\">]>", "Player &secret;")));

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY(!read);
    QCOMPARE(read.error().kind, PluginReader::LoadError::Kind::Unparsable);
    QVERIFY(!read.error().message.contains(QStringLiteral("TOPSECRET")));
}

void TestPluginReaderSafety::externalDtdIsNotRead()
{
    // Were the DTD read, it would declare the entity and give the name an attribute default.
    const QString dtdPath = dir.filePath(QStringLiteral("plugin.dtd"));
    QVERIFY(PluginFixtures::writeFile(dtdPath, "<!ENTITY who \"TOPSECRET\"><!ATTLIST name leak CDATA \"TOPSECRET\">"));
    const QString path = dir.filePath(QStringLiteral("dtd.xml"));
    QVERIFY(PluginFixtures::writeFile(
        path,
        pluginWith("<!DOCTYPE novaltplugin SYSTEM \"" + QUrl::fromLocalFile(dtdPath).toEncoded() + "\">", "Player")));

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY2(read, qPrintable(PluginFixtures::problemOf(read)));
    QCOMPARE(PluginFixtures::problemOf(PluginReader::validatePluginFile(*read)), QString());
    QVERIFY(!read->document.toString().contains(QStringLiteral("TOPSECRET")));
}

QTEST_GUILESS_MAIN(TestPluginReaderSafety)
#include "tst_pluginreader_safety.moc"
