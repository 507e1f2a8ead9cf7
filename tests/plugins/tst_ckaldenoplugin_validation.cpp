/*
 * Runs each plugin validation rule against a small generated file and checks the exact error text
 * shown to the user. rules_data() builds the file contents from kHeader, function() and plugin();
 * an empty message means the file must pass. rules() writes each row to a temporary file and reads
 * it through PluginFiles::readPlugin. It then compares the validity flag and the box's text,
 * title, icon and buttons. parseErrorNamesLineAndColumn covers a file that is not well-formed XML,
 * where the parser's error takes the place of the rule messages.
 */
#include "pluginfiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The plugin rules, one small file per rule, each with the exact message the user is shown.
class TestCKaldenoPluginValidation : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every data row, so box answers left over from one row never reach the next.
    void cleanup() { ModalDialogs::cancelPending(); }
    void rules_data();
    void rules();
    void parseErrorNamesLineAndColumn();

private:
    QTemporaryDir dir;
};

namespace {

// Name, vendor and version, each given once: the header a valid file needs before <nfunctions>.
const QByteArray kHeader = "<name>Studio Player</name><vendor>Example Radio Software</vendor><version>2.0</version>";

// One <function> with its description first and its keystroke second; the default keys are the
// three key1..key3 elements a valid keystroke needs.
QByteArray function(const QByteArray& description,
                    const QByteArray& keys = "<key1>26</key1><key2>0</key2><key3>0</key3>")
{
    return "<function><description>" + description + "</description><keystroke>" + keys + "</keystroke></function>";
}

// A plugin with `count` in <nfunctions> and `functions` as the body after it.
QByteArray plugin(const QByteArray& functions, const QByteArray& count = "2", const QByteArray& header = kHeader)
{
    // Header and count are inserted verbatim, so a row can pass an empty or non-numeric count or a
    // faulty header.
    return "<?xml version=\"1.0\"?>\n<novaltplugin>" + header + "<nfunctions>" + count + "</nfunctions>" + functions +
           "</novaltplugin>\n";
}

// Two valid functions, matching the default count of "2" in plugin().
const QByteArray kPlay = function("Play");
const QByteArray kStop = function("Stop");

} // namespace

void TestCKaldenoPluginValidation::rules_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message"); // empty: the file is valid

    // Indentation must not break the rules that comments do break further down.
    QTest::newRow("indented example") << PluginFiles::studioPlayer() << QString();
    // A comment ahead of the first function is allowed, unlike the comments between or after
    // functions below.
    QTest::newRow("comment before the first function") << plugin("<!-- transport -->" + kPlay + kStop) << QString();
    // Extra elements are tolerated in the header area (author) and after the keystroke inside a
    // function.
    QTest::newRow("elements after keystroke and before the functions")
        << plugin("<author>x</author><function><description>Play</description><keystroke><key1>1</key1>"
                  "<key2>2</key2><key3>3</key3></keystroke><note>n</note></function>" +
                  kStop)
        << QString();

    // The root name is compared with case: NovaltPlugin is rejected.
    QTest::newRow("root in other capitals")
        << QByteArray("<NovaltPlugin>" + kHeader + "<nfunctions>1</nfunctions>" + kPlay + "</NovaltPlugin>")
        << "root element is not <novaltplugin>";

    // Missing, empty or repeated names all give this one message; a <name> inside a function
    // counts as a second name.
    const QString noName = "None or duplicate <name> elements found";
    QTest::newRow("name empty") << plugin(kPlay + kStop, "2", "<name/><vendor>v</vendor><version>1</version>")
                                << noName;
    QTest::newRow("name missing") << plugin(kPlay + kStop, "2", "<vendor>v</vendor><version>1</version>") << noName;
    QTest::newRow("name twice") << plugin(kPlay + kStop, "2", kHeader + "<name>Other</name>") << noName;
    QTest::newRow("name inside a function")
        << plugin(kPlay + "<function><description>Stop</description><keystroke><key1>1</key1><key2>0</key2>"
                          "<key3>0</key3></keystroke><name>n</name></function>")
        << noName;
    // A name whose first child is a comment counts as no name, even with text after the comment.
    QTest::newRow("name starts with a comment")
        << plugin(kPlay + kStop, "2", "<name><!-- c -->Player</name><vendor>v</vendor><version>1</version>") << noName;
    QTest::newRow("vendor missing") << plugin(kPlay + kStop, "2", "<name>n</name><version>1</version>")
                                    << "None or duplicate <vendor> elements found";
    QTest::newRow("version twice") << plugin(kPlay + kStop, "2", kHeader + "<version>3</version>")
                                   << "None or duplicate <version> elements found";
    // An empty count is reported like a missing element, not as a count mismatch.
    QTest::newRow("nfunctions empty") << plugin(kPlay + kStop, "") << "None or duplicate <nfunctions> elements found";

    QTest::newRow("2 functions, 3 specified")
        << plugin(kPlay + kStop, "3") << "2 functions found, while 3 specified in <nfunctions> tag";
    QTest::newRow("3 functions, 2 specified")
        << plugin(kPlay + kStop + function("Pause"), "2") << "3 functions found, while 2 specified in <nfunctions> tag";
    // A file without functions fails even when it declares 0, and it is reported with the count
    // message.
    QTest::newRow("no functions, 0 specified")
        << plugin("", "0") << "0 functions found, while 0 specified in <nfunctions> tag";
    // A count that is not a number is read as 0, so the message says 0 specified.
    QTest::newRow("count not a number") << plugin(kPlay + kStop, "two")
                                        << "2 functions found, while 0 specified in <nfunctions> tag";

    // The tag is empty when no element stands where <description> should be. The function name is
    // empty because no description was read.
    const QString noDescription = "In function: \ntag <> should be <description>";
    // Any node after a function, even a trailing comment or an unknown element, fails the
    // description check with an empty tag.
    QTest::newRow("comment between functions") << plugin(kPlay + "<!-- c -->" + kStop, "2") << noDescription;
    QTest::newRow("comment after the last function") << plugin(kPlay + kStop + "<!-- c -->", "2") << noDescription;
    QTest::newRow("element after the last function") << plugin(kPlay + kStop + "<extra/>", "2") << noDescription;
    QTest::newRow("comment before the description")
        << plugin(kPlay + "<function><!-- c --><description>Stop</description><keystroke><key1>1</key1>"
                          "<key2>0</key2><key3>0</key3></keystroke></function>")
        << noDescription;
    // A processing instruction is handled like a comment.
    QTest::newRow("processing instruction before the description")
        << plugin(kPlay + "<function><?hint x?><description>Stop</description><keystroke><key1>1</key1>"
                          "<key2>0</key2><key3>0</key3></keystroke></function>")
        << noDescription;
    // Once the description has been read, its text names the function in the message.
    QTest::newRow("comment between description and keystroke")
        << plugin(kPlay + "<function><description>Stop</description><!-- c --><keystroke><key1>1</key1>"
                          "<key2>0</key2><key3>0</key3></keystroke></function>")
        << "In function: Stop\ntag <> should be <keystroke>";
    // A comment inside <keystroke> trips the key count, not the key names, so the message is about
    // the number of keys.
    QTest::newRow("comment inside keystroke")
        << plugin(kPlay + function("Stop", "<key1>1</key1><!-- c --><key2>0</key2><key3>0</key3>"))
        << "In function: Stop\n #keys unequals 3 in  <keystroke>";
    // When another element stands first, its name appears in the message.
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
    // Keys are checked by position: each of the three must carry its own name, compared with case.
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

// Every row writes to the same fixture.xml, replacing the file from the previous row.
void TestCKaldenoPluginValidation::rules()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("fixture.xml"));
    QVERIFY(PluginFiles::writeFile(path, contents));

    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);

    // Every row is well-formed XML, so loaded must be true and any failure comes from the rules,
    // not from parsing.
    QVERIFY(result.loaded);
    QCOMPARE(result.valid, message.isEmpty());
    // A box appears exactly when the file is invalid.
    QCOMPARE(result.box->answered, !message.isEmpty());
    if (!message.isEmpty()) {
        // The box text is the file name with a fixed heading, a blank line, then the rule's
        // message.
        QCOMPARE(result.box->text, "fixture.xml: invalid plugin file!\n\n" + message);
        QCOMPARE(result.box->title, QStringLiteral("Read error"));
        QCOMPARE(result.box->icon, QMessageBox::Critical);
        QCOMPARE(result.box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

void TestCKaldenoPluginValidation::parseErrorNamesLineAndColumn()
{
    const QString path = dir.filePath(QStringLiteral("broken.xml"));
    QVERIFY(
        PluginFiles::writeFile(path, "<?xml version=\"1.0\"?>\n<novaltplugin>\n  <name>x</nam>\n</novaltplugin>\n"));

    const PluginFiles::ReadResult result = PluginFiles::readPlugin(path);

    // A parse failure leaves loaded false and the document null, unlike the rule failures above.
    QVERIFY(!result.loaded);
    QVERIFY(result.pluginFile.document.isNull());
    QVERIFY(result.box->answered);
    // Only the prefix and the line number are fixed; the column and the parser's wording may vary.
    const QRegularExpression expected(
        QStringLiteral("^broken\\.xml: invalid plugin file!\n\nError: Parse error at line 3, column \\d+: \\S.*$"));
    QVERIFY2(expected.match(result.box->text).hasMatch(), qPrintable(result.box->text));
}

QTEST_MAIN(TestCKaldenoPluginValidation)
#include "tst_ckaldenoplugin_validation.moc"
