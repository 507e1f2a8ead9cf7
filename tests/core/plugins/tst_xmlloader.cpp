// SPDX-License-Identifier: GPL-3.0-or-later
// The hardened XML loader on its own, with bounds far smaller than a plugin's: each bound refuses
// the document that breaks it, as a value the caller can word, with where the parse stopped.
#include "core/plugins/xmlloader.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(XmlLoader::Error)

namespace {

// A byte budget generous enough that only the rows about cost meet it.
constexpr qint64 kAmpleCost = 1000;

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
    using XmlLoader::Error;
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("maxCostPerFileByte");
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("line"); // 0: not checked; the column as the parser counts it
    QTest::addColumn<int>("column");

    QTest::newRow("any root, within every bound")
        << QByteArray("<a x='1' y='2'>\n<b>t</b><c/></a>") << kAmpleCost << Error::None << 0 << 0;
    QTest::newRow("at the size bound") << QByteArray("<a>" + QByteArray(57, 't') + "</a>") << kAmpleCost << Error::None
                                       << 0 << 0;
    QTest::newRow("a byte beyond it") << QByteArray("<a>" + QByteArray(58, 't') + "</a>") << kAmpleCost
                                      << Error::TooLarge << 0 << 0;
    QTest::newRow("not well-formed") << QByteArray("<a>\n<b></a>") << kAmpleCost << Error::NotWellFormed << 2 << 7;
    QTest::newRow("entity declared") << QByteArray("<!DOCTYPE a [<!ENTITY e 'x'>]><a/>") << kAmpleCost
                                     << Error::Declarations << 0 << 0;
    QTest::newRow("attribute list declared")
        << QByteArray("<!DOCTYPE a [<!ATTLIST a x CDATA '1'>]><a/>") << kAmpleCost << Error::Declarations << 0 << 0;
    QTest::newRow("nested one deeper than the bound")
        << QByteArray("<a><b><c>\n<d/></c></b></a>") << kAmpleCost << Error::TooDeep << 2 << 4;
    QTest::newRow("one node more than the bound")
        << QByteArray("<a><b/><b/><b/>\n<!--c--><b x='1'/></a>") << kAmpleCost << Error::TooManyNodes << 0 << 0;
    QTest::newRow("an attribute more than the bound, where its tag begins")
        << QByteArray("<a>\n  <b x='1' y='2' z='3'/></a>") << kAmpleCost << Error::TooManyAttributes << 2 << 3;
    QTest::newRow("text costlier than its file") << QByteArray("<a>t</a>") << qint64(64) << Error::TooCostly << 0 << 0;
}

void TestXmlLoader::bounds()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, maxCostPerFileByte);
    QFETCH(XmlLoader::Error, error);
    QFETCH(int, line);
    QFETCH(int, column);

    const XmlLoader::Result result = XmlLoader::parse(data, smallLimits(maxCostPerFileByte));
    QCOMPARE(int(result.error), int(error));
    QCOMPARE(result.fileBytes, qint64(data.size()));
    QCOMPARE(result.document.isNull(), error != XmlLoader::Error::None);
    if (error == XmlLoader::Error::NotWellFormed)
        QVERIFY(!result.detail.isEmpty());
    if (line > 0) {
        QCOMPARE(result.line, line);
        QCOMPARE(result.column, column);
    }
}

void TestXmlLoader::loadsAFileAsItsBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.xml"));

    const XmlLoader::Result missing = XmlLoader::loadFile(path, smallLimits(kAmpleCost));
    QCOMPARE(int(missing.error), int(XmlLoader::Error::Unreadable));
    QVERIFY(!missing.detail.isEmpty());

    // A carriage return stays in the text as XML ends lines, not as text mode would.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a>x\r\ny</a>");
    file.close();
    const XmlLoader::Result loaded = XmlLoader::loadFile(path, smallLimits(kAmpleCost));
    QVERIFY(loaded.isLoaded());
    QCOMPARE(loaded.document.documentElement().text(), QStringLiteral("x\ny"));

    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<a>" + QByteArray(58, 't') + "</a>");
    file.close();
    const XmlLoader::Result large = XmlLoader::loadFile(path, smallLimits(kAmpleCost));
    QCOMPARE(int(large.error), int(XmlLoader::Error::TooLarge));
    QCOMPARE(large.fileBytes, qint64(65));
}

QTEST_GUILESS_MAIN(TestXmlLoader)
#include "tst_xmlloader.moc"
