// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginreader.h"

#include "pluginfixtures.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The plugin rules, one small file per rule, each with the exact message the user is shown, and
// what loading gives for a file that does not parse or cannot be opened.
class TestPluginReaderValidation : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void parseErrorNamesLineAndColumn();
    void unreadableFileIsOnlyLogged_data();
    void unreadableFileIsOnlyLogged();

private:
    // One temporary directory for all test functions; every row of rules() writes to the same
    // fixture.xml path in it.
    QTemporaryDir dir;
};

namespace {

// The three header elements a valid file needs, kept together so a row can pass another header to
// plugin().
const QByteArray kHeader = "<name>Studio Player</name><vendor>Example Radio Software</vendor><version>2.0</version>";

// The default keys form a complete keystroke of three keys in order, so a function is valid unless
// a row passes other keys.
QByteArray function(const QByteArray& description,
                    const QByteArray& keys = "<key1>26</key1><key2>0</key2><key3>0</key3>")
{
    return "<function><description>" + description + "</description><keystroke>" + keys + "</keystroke></function>";
}

// A plugin with `count` in <nfunctions> and `functions` as the body after it.
QByteArray plugin(const QByteArray& functions, const QByteArray& count = "2", const QByteArray& header = kHeader)
{
    // The default count of "2" matches the common body kPlay + kStop.
    return "<?xml version=\"1.0\"?>\n<novaltplugin>" + header + "<nfunctions>" + count + "</nfunctions>" + functions +
           "</novaltplugin>\n";
}

const QByteArray kPlay = function("Play");
const QByteArray kStop = function("Stop");

} // namespace

void TestPluginReaderValidation::rules_data()
{
    QTest::addColumn<QByteArray>("contents");
    // The message column holds the exact text the user sees; an empty one marks a file expected to
    // be valid.
    QTest::addColumn<QString>("message"); // empty: the file is valid

    QTest::newRow("indented example") << PluginFixtures::studioPlayer() << QString();
    // A comment before the first function is accepted, while the rows below show one between or
    // after functions is not.
    QTest::newRow("comment before the first function") << plugin("<!-- transport -->" + kPlay + kStop) << QString();
    // Extra elements before the functions and after a function's keystroke are accepted.
    QTest::newRow("elements after keystroke and before the functions")
        << plugin("<author>x</author><function><description>Play</description><keystroke><key1>1</key1>"
                  "<key2>2</key2><key3>3</key3></keystroke><note>n</note></function>" +
                  kStop)
        << QString();

    // The root element's name is compared with its case.
    QTest::newRow("root in other capitals")
        << QByteArray("<NovaltPlugin>" + kHeader + "<nfunctions>1</nfunctions>" + kPlay + "</NovaltPlugin>")
        << "root element is not <novaltplugin>";

    // One message for an empty, missing or repeated name; the row with <name> inside a function
    // shows that a name at any depth counts as a second one.
    const QString noName = "None or duplicate <name> elements found";
    QTest::newRow("name empty") << plugin(kPlay + kStop, "2", "<name/><vendor>v</vendor><version>1</version>")
                                << noName;
    QTest::newRow("name missing") << plugin(kPlay + kStop, "2", "<vendor>v</vendor><version>1</version>") << noName;
    QTest::newRow("name twice") << plugin(kPlay + kStop, "2", kHeader + "<name>Other</name>") << noName;
    QTest::newRow("name inside a function")
        << plugin(kPlay + "<function><description>Stop</description><keystroke><key1>1</key1><key2>0</key2>"
                          "<key3>0</key3></keystroke><name>n</name></function>")
        << noName;
    // A name whose content starts with a comment is rejected like an empty name.
    QTest::newRow("name starts with a comment")
        << plugin(kPlay + kStop, "2", "<name><!-- c -->Player</name><vendor>v</vendor><version>1</version>") << noName;
    QTest::newRow("vendor missing") << plugin(kPlay + kStop, "2", "<name>n</name><version>1</version>")
                                    << "None or duplicate <vendor> elements found";
    QTest::newRow("version twice") << plugin(kPlay + kStop, "2", kHeader + "<version>3</version>")
                                   << "None or duplicate <version> elements found";
    // An empty <nfunctions> counts as missing, not as zero.
    QTest::newRow("nfunctions empty") << plugin(kPlay + kStop, "") << "None or duplicate <nfunctions> elements found";

    QTest::newRow("2 functions, 3 specified")
        << plugin(kPlay + kStop, "3") << "2 functions found, while 3 specified in <nfunctions> tag";
    QTest::newRow("3 functions, 2 specified")
        << plugin(kPlay + kStop + function("Pause"), "2") << "3 functions found, while 2 specified in <nfunctions> tag";
    // Matching counts of zero still fail: a plugin without functions is rejected, and the message
    // reports both counts.
    QTest::newRow("no functions, 0 specified")
        << plugin("", "0") << "0 functions found, while 0 specified in <nfunctions> tag";
    // A count that is not a number reads as 0.
    QTest::newRow("count not a number") << plugin(kPlay + kStop, "two")
                                        << "2 functions found, while 0 specified in <nfunctions> tag";

    // Anything other than a function where one is expected gives an empty tag and an empty
    // function name in the message.
    const QString noDescription = "In function: \ntag <> should be <description>";
    QTest::newRow("comment between functions") << plugin(kPlay + "<!-- c -->" + kStop, "2") << noDescription;
    QTest::newRow("comment after the last function") << plugin(kPlay + kStop + "<!-- c -->", "2") << noDescription;
    QTest::newRow("element after the last function") << plugin(kPlay + kStop + "<extra/>", "2") << noDescription;
    QTest::newRow("comment before the description")
        << plugin(kPlay + "<function><!-- c --><description>Stop</description><keystroke><key1>1</key1>"
                          "<key2>0</key2><key3>0</key3></keystroke></function>")
        << noDescription;
    QTest::newRow("processing instruction before the description")
        << plugin(kPlay + "<function><?hint x?><description>Stop</description><keystroke><key1>1</key1>"
                          "<key2>0</key2><key3>0</key3></keystroke></function>")
        << noDescription;
    // Once a description has been read, the message names the function.
    QTest::newRow("comment between description and keystroke")
        << plugin(kPlay + "<function><description>Stop</description><!-- c --><keystroke><key1>1</key1>"
                          "<key2>0</key2><key3>0</key3></keystroke></function>")
        << "In function: Stop\ntag <> should be <keystroke>";
    // The text " #keys unequals 3 in  <keystroke>", with its double space, is what the user sees
    // and is matched exactly; a comment among the keys counts as a wrong key count.
    QTest::newRow("comment inside keystroke")
        << plugin(kPlay + function("Stop", "<key1>1</key1><!-- c --><key2>0</key2><key3>0</key3>"))
        << "In function: Stop\n #keys unequals 3 in  <keystroke>";
    QTest::newRow("description missing")
        << plugin(kPlay + "<function><keystroke><key1>1</key1><key2>0</key2><key3>0</key3></keystroke></function>")
        << "In function: \ntag <keystroke> should be <description>";
    QTest::newRow("keystroke named keys")
        << plugin(kPlay + "<function><description>Stop</description><keys><key1>1</key1><key2>0</key2>"
                          "<key3>0</key3></keys></function>")
        << "In function: Stop\ntag <keys> should be <keystroke>";
    QTest::newRow("keystroke missing") << plugin(kPlay + "<function><description>Stop</description></function>")
                                       << "In function: Stop\ntag <> should be <keystroke>";
    QTest::newRow("two keys") << plugin(kPlay + function("Stop", "<key1>1</key1><key2>0</key2>"))
                              << "In function: Stop\n #keys unequals 3 in  <keystroke>";
    // Keys are checked by position: the first must be key1, the second key2, the third key3.
    QTest::newRow("key2 before key1") << plugin(kPlay + function("Stop", "<key2>0</key2><key1>1</key1><key3>0</key3>"))
                                      << "In function: Stop\ntag <key2> should be <key1>";
    QTest::newRow("second key misnamed") << plugin(kPlay +
                                                   function("Stop", "<key1>1</key1><key3>0</key3><key3>0</key3>"))
                                         << "In function: Stop\ntag <key3> should be <key2>";
    QTest::newRow("third key misnamed") << plugin(kPlay +
                                                  function("Stop", "<key1>1</key1><key2>0</key2><Key3>0</Key3>"))
                                        << "In function: Stop\ntag <Key3> should be <key3>";
    // The first broken rule ends the check: the count is wrong and so is a function.
    QTest::newRow("first broken rule wins")
        << plugin(kPlay + "<!-- c -->" + kStop, "5") << "2 functions found, while 5 specified in <nfunctions> tag";
}

void TestPluginReaderValidation::rules()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("fixture.xml"));
    QVERIFY(PluginFixtures::writeFile(path, contents));

    // Every row must parse; only validatePluginFile() decides whether it breaks a rule.
    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    // On a failed load, QVERIFY2 prints the load problem instead of a bare failure.
    QVERIFY2(read, qPrintable(PluginFixtures::problemOf(read)));
    QCOMPARE(PluginFixtures::problemOf(PluginReader::validatePluginFile(*read)), message);
}

void TestPluginReaderValidation::parseErrorNamesLineAndColumn()
{
    const QString path = dir.filePath(QStringLiteral("broken.xml"));
    QVERIFY(
        PluginFixtures::writeFile(path, "<?xml version=\"1.0\"?>\n<novaltplugin>\n  <name>x</nam>\n</novaltplugin>\n"));

    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(QFileInfo(path));

    QVERIFY(!read);
    QCOMPARE(read.error().kind, PluginReader::LoadError::Kind::Unparsable);
    // The column may be any number, but some reason must follow it.
    const QRegularExpression expected(QStringLiteral("^Error: Parse error at line 3, column \\d+: \\S.*$"));
    QVERIFY2(expected.match(read.error().message).hasMatch(), qPrintable(read.error().message));
}

void TestPluginReaderValidation::unreadableFileIsOnlyLogged_data()
{
    QTest::addColumn<QString>("fileName");
    // Neither a missing file nor a directory named like a plugin can be opened as a file.
    QTest::newRow("missing") << QStringLiteral("missing.xml");
    QTest::newRow("a directory") << QStringLiteral("folder.xml");
}

void TestPluginReaderValidation::unreadableFileIsOnlyLogged()
{
    QFETCH(QString, fileName);
    // Created for both rows; for the "missing" row it only sits beside the absent file.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder.xml")));
    const QFileInfo file(dir.filePath(fileName));

    // The debug line is all there is: no message for the user.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Cannot open plugin file .*") +
                                                        QRegularExpression::escape(fileName)));
    const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(file);

    QVERIFY(!read);
    QCOMPARE(read.error().kind, PluginReader::LoadError::Kind::Unreadable);
    // Unlike a parse error, this gives no message to show the user.
    QVERIFY(read.error().message.isEmpty());
}

QTEST_GUILESS_MAIN(TestPluginReaderValidation)
#include "tst_pluginreader_validation.moc"
