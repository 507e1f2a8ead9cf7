// SPDX-License-Identifier: GPL-3.0-or-later
// The hardened XML loader on its own, with bounds far smaller than a plugin's: each bound refuses
// the document that breaks it, as a value the caller can word, with where the parse stopped.
#include "core/plugins/xmlloader.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

// What refuses a document; nothing for one that loads.
using Refusal = std::optional<XmlLoader::Error::Kind>;
// Registered so that an optional refusal can be a column of the data table below.
Q_DECLARE_METATYPE(Refusal)

namespace {

// A byte budget generous enough that only the rows about cost meet it.
constexpr qint64 kAmpleCost = 1000;

// The rows below are sized against these bounds: 64 bytes is the largest document that loads
// ("<a>", 57 bytes of text, "</a>"), four nested elements are one deeper than a depth of 3, and
// three attributes on one tag are one more than 2.
XmlLoader::Limits smallLimits(qint64 maxCostPerFileByte)
{
    return XmlLoader::Limits{64, 6, 3, 2, maxCostPerFileByte};
}

} // namespace

class TestXmlLoader : public QObject
{
    Q_OBJECT

private slots:
    void bounds_data();
    void bounds();
    void loadsAFileAsItsBytes();
};

void TestXmlLoader::bounds_data()
{
    using Kind = XmlLoader::Error::Kind;
    // An empty optional stands for a document that must load.
    const Refusal loads;
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("maxCostPerFileByte");
    QTest::addColumn<Refusal>("refusal");
    // Rows that give 0 here skip the position check in bounds().
    QTest::addColumn<int>("line"); // 0: not checked; the column as the parser counts it
    QTest::addColumn<int>("column");

    QTest::newRow("any root, within every bound")
        << QByteArray("<a x='1' y='2'>\n<b>t</b><c/></a>") << kAmpleCost << loads << 0 << 0;
    // 3 + 57 + 4 = 64 bytes, exactly the size bound, so it still loads.
    QTest::newRow("at the size bound") << QByteArray("<a>" + QByteArray(57, 't') + "</a>") << kAmpleCost << loads << 0
                                       << 0;
    // 3 + 58 + 4 = 65 bytes: one over, refused before any parsing, so no position is checked.
    QTest::newRow("a byte beyond it") << QByteArray("<a>" + QByteArray(58, 't') + "</a>") << kAmpleCost
                                      << Refusal(Kind::TooLarge) << 0 << 0;
    QTest::newRow("not well-formed") << QByteArray("<a>\n<b></a>") << kAmpleCost << Refusal(Kind::NotWellFormed) << 2
                                     << 7;
    // A declaration is refused even when it is small and the document would otherwise load.
    QTest::newRow("entity declared") << QByteArray("<!DOCTYPE a [<!ENTITY e 'x'>]><a/>") << kAmpleCost
                                     << Refusal(Kind::Declarations) << 0 << 0;
    // Attribute list declarations fall under the same kind as entity declarations.
    QTest::newRow("attribute list declared") << QByteArray("<!DOCTYPE a [<!ATTLIST a x CDATA '1'>]><a/>") << kAmpleCost
                                             << Refusal(Kind::Declarations) << 0 << 0;
    QTest::newRow("nested one deeper than the bound")
        << QByteArray("<a><b><c>\n<d/></c></b></a>") << kAmpleCost << Refusal(Kind::TooDeep) << 2 << 4;
    // The position is not checked here; only the kind and the file size are.
    QTest::newRow("one node more than the bound")
        << QByteArray("<a><b/><b/><b/>\n<!--c--><b x='1'/></a>") << kAmpleCost << Refusal(Kind::TooManyNodes) << 0 << 0;
    QTest::newRow("an attribute more than the bound, where its tag begins")
        << QByteArray("<a>\n  <b x='1' y='2' z='3'/></a>") << kAmpleCost << Refusal(Kind::TooManyAttributes) << 2 << 3;
    // An 8-byte document that passes with 1000 per byte is refused when only 64 per byte are
    // allowed.
    QTest::newRow("text costlier than its file")
        << QByteArray("<a>t</a>") << qint64(64) << Refusal(Kind::TooCostly) << 0 << 0;
}

// Parses each row's bytes against the small bounds and checks either a non-null document or the
// refusal's kind, its size and, where the row asks, its position.
void TestXmlLoader::bounds()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, maxCostPerFileByte);
    QFETCH(Refusal, refusal);
    QFETCH(int, line);
    QFETCH(int, column);

    const Expected<QDomDocument, XmlLoader::Error> result = XmlLoader::parse(data, smallLimits(maxCostPerFileByte));
    // A result holds a value exactly when the row expects no refusal.
    QCOMPARE(result.hasValue(), !refusal.has_value());
    if (result) {
        // A loaded result must be a real document, not a null one.
        QVERIFY(!result->isNull());
        return;
    }
    const XmlLoader::Error& error = result.error();
    QCOMPARE(int(error.kind), int(*refusal));
    // Every refusal reports the size of the input, including the ones refused for size.
    QCOMPARE(error.fileBytes, qint64(data.size()));
    // Only a well-formedness refusal is required to carry the parser's own message.
    if (error.kind == XmlLoader::Error::Kind::NotWellFormed)
        QVERIFY(!error.detail.isEmpty());
    // The column is compared only together with a nonzero line.
    if (line > 0) {
        QCOMPARE(error.line, line);
        QCOMPARE(error.column, column);
    }
}

// Loads from disk: a file that does not exist, one with a CR LF line end, and one a byte over the
// size bound.
void TestXmlLoader::loadsAFileAsItsBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.xml"));

    // The file has not been written yet, so it must be refused as unreadable, with a message.
    const Expected<QDomDocument, XmlLoader::Error> missing = XmlLoader::loadFile(path, smallLimits(kAmpleCost));
    QVERIFY(!missing);
    QCOMPARE(int(missing.error().kind), int(XmlLoader::Error::Kind::Unreadable));
    QVERIFY(!missing.error().detail.isEmpty());

    // A carriage return stays in the text as XML ends lines, not as text mode would.
    QFile file(path);
    // Written as raw bytes, so the CR LF reaches the loader unchanged.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a>x\r\ny</a>");
    file.close();
    const Expected<QDomDocument, XmlLoader::Error> loaded = XmlLoader::loadFile(path, smallLimits(kAmpleCost));
    QVERIFY(loaded);
    // The XML parser turns CR LF into a single LF, giving "x\ny".
    QCOMPARE(loaded->documentElement().text(), QStringLiteral("x\ny"));

    // Opening for writing again truncates the file, so only the new bytes remain.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a>" + QByteArray(58, 't') + "</a>");
    file.close();
    const Expected<QDomDocument, XmlLoader::Error> large = XmlLoader::loadFile(path, smallLimits(kAmpleCost));
    QVERIFY(!large);
    QCOMPARE(int(large.error().kind), int(XmlLoader::Error::Kind::TooLarge));
    // 3 + 58 + 4 = 65, the file's own size, one over the 64-byte bound.
    QCOMPARE(large.error().fileBytes, qint64(65));
}

// Runs without a GUI application, since nothing here needs a display.
QTEST_GUILESS_MAIN(TestXmlLoader)
#include "tst_xmlloader.moc"
