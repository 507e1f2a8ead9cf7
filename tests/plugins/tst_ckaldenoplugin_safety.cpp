/*
 * Feeds the reader hostile XML and checks that reading stays bounded and local. Entity and
 * attribute-default expansions that would grow to a million characters or more must end as parse
 * errors with the usual "Read error" box. This must hold both when a file is read directly and
 * when a directory scan meets it. Small internal entities and attribute defaults must still
 * resolve. An external entity or external DTD, given as a file URL into the test's temporary
 * directory, must leave no trace of that file's text in the document or the box.
 */
#include "pluginfiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Plugin files come from anywhere; reading one must neither exhaust memory through entity
// expansion nor pull in anything outside the file.
class TestCKaldenoPluginSafety : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ModalDialogs::cancelPending(); }
    void expansionBombsAreParseErrors_data();
    void expansionBombsAreParseErrors();
    void ordinaryEntitiesStillWork();
    void externalEntityIsNotRead();
    void externalDtdIsNotRead();

private:
    QTemporaryDir dir;
};

namespace {

// Concatenates text the given number of times, and zero or fewer gives an empty array.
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
    // The plugin is otherwise valid with one function, so a rejection can only come from the DTD
    // part. name goes in unescaped so its entity references are parsed. more lands between
    // <nfunctions> and the function, which is where the pad elements go.
    return "<?xml version=\"1.0\"?>\n" + doctype + "\n<novaltplugin><name>" + name +
           "</name><vendor>v</vendor><version>1</version><nfunctions>1</nfunctions>" + more +
           "<function><description>Stop</description><keystroke><key1>26</key1><key2>0</key2><key3>0</key3>"
           "</keystroke></function></novaltplugin>\n";
}

} // namespace

void TestCKaldenoPluginSafety::expansionBombsAreParseErrors_data()
{
    QTest::addColumn<QByteArray>("contents");

    // Each level multiplies by ten: 3 * 10^9 characters if it were expanded.
    QByteArray laughs = "<!DOCTYPE novaltplugin [\n<!ENTITY lol0 \"lol\">\n";
    // Level n holds ten references to level n-1, so lol1 is 30 characters, lol2 300 and lol9 3 *
    // 10^9.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + QByteArray::number(level) + " \"" +
                  repeated("&lol" + QByteArray::number(level - 1) + ";", 10) + "\">\n";
    }
    laughs += "]>";
    // lol9 is referenced once, as the plugin's name.
    QTest::newRow("nested entities") << pluginWith(laughs, "&lol9;");

    // One entity within the parser's limit for a single reference, referenced many times.
    QTest::newRow("repeated large entity") << pluginWith(
        "<!DOCTYPE novaltplugin [<!ENTITY big \"" + repeated("x", 4000) + "\">]>", repeated("&big;", 300));
    // Parameter entities expand inside the internal subset. Here that gives 300 copies of a
    // comment of just over 4000 characters, about 1.2 million characters before the root element.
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

void TestCKaldenoPluginSafety::expansionBombsAreParseErrors()
{
    QFETCH(QByteArray, contents);
    const QString path = dir.filePath(QStringLiteral("bomb.xml"));
    QVERIFY(PluginFiles::writeFile(path, contents));

    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);

    // A bomb must fail at load and leave no document. Its box must report a parse error at some
    // line and column.
    QVERIFY(!result.loaded);
    QVERIFY(result.pluginFile.document.isNull());
    QVERIFY(result.box->answered);
    const QRegularExpression expected(
        QStringLiteral("^bomb\\.xml: invalid plugin file!\n\nError: Parse error at line \\d+, column \\d+: \\S"));
    QVERIFY2(expected.match(result.box->text).hasMatch(), qPrintable(result.box->text));

    // Nor is it listed by a scan.
    QTemporaryDir scanDir;
    // A separate directory holding only the bomb, so the scan meets no other file and its single
    // box belongs to the bomb.
    QVERIFY(PluginFiles::writeFile(scanDir.filePath(QStringLiteral("bomb.xml")), contents));
    // Queued before the constructor, which scans scanDir and shows the box while it is being
    // constructed.
    const auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
    const CKaldenoPlugin reader(nullptr, scanDir.path());
    QVERIFY(box->answered);
    QVERIFY(reader.pluginList().isEmpty());
}

void TestCKaldenoPluginSafety::ordinaryEntitiesStillWork()
{
    const QString path = dir.filePath(QStringLiteral("entities.xml"));
    // studio expands inside player, giving "Studio & Air Player", and &#8211; is the en dash
    // U+2013. The ATTLIST default for id is tiny, so none of this should trip the limits.
    QVERIFY(PluginFiles::writeFile(
        path, pluginWith("<!DOCTYPE novaltplugin [<!ENTITY studio \"Studio &amp; Air\"><!ENTITY player "
                         "\"&studio; Player\"><!ATTLIST function id CDATA \"0\">]>",
                         "&player; &#8211; &lt;live&gt;")));

    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);

    // The box text is printed if the file was refused, to show which check tripped.
    QVERIFY2(result.valid, qPrintable(result.box->text));
    QCOMPARE(CKaldenoPlugin::pluginName(result.pluginFile), QStringLiteral("Studio & Air Player \u2013 <live>"));
}

void TestCKaldenoPluginSafety::externalEntityIsNotRead()
{
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(PluginFiles::writeFile(secretPath, "TOPSECRET"));
    // A file URL to the secret, so only a parser that fetched external entities would see
    // TOPSECRET.
    const QByteArray url = QUrl::fromLocalFile(secretPath).toEncoded();
    const QString path = dir.filePath(QStringLiteral("external.xml"));
    QVERIFY(PluginFiles::writeFile(
        path, pluginWith("<!DOCTYPE novaltplugin [<!ENTITY secret SYSTEM \"" + url + "\">]>", "Player &secret;")));

    // Whether the file loads is not checked, only that the secret reaches neither the document nor
    // the box.
    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);

    QVERIFY(!result.pluginFile.document.toString().contains(QStringLiteral("TOPSECRET")));
    QVERIFY(!result.box->text.contains(QStringLiteral("TOPSECRET")));
}

void TestCKaldenoPluginSafety::externalDtdIsNotRead()
{
    // Were the DTD read, it would declare the entity and give the name an attribute default.
    const QString dtdPath = dir.filePath(QStringLiteral("plugin.dtd"));
    // Declares who and a leak attribute default on name, both carrying TOPSECRET.
    QVERIFY(PluginFiles::writeFile(dtdPath, "<!ENTITY who \"TOPSECRET\"><!ATTLIST name leak CDATA \"TOPSECRET\">"));
    const QString path = dir.filePath(QStringLiteral("dtd.xml"));
    QVERIFY(PluginFiles::writeFile(
        path,
        pluginWith("<!DOCTYPE novaltplugin SYSTEM \"" + QUrl::fromLocalFile(dtdPath).toEncoded() + "\">", "Player")));

    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);

    QVERIFY(result.valid);
    // A read DTD would have given name the leak attribute, putting TOPSECRET into the serialised
    // document.
    QVERIFY(!result.pluginFile.document.toString().contains(QStringLiteral("TOPSECRET")));
}

QTEST_MAIN(TestCKaldenoPluginSafety)
#include "tst_ckaldenoplugin_safety.moc"
