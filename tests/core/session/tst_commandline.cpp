// SPDX-License-Identifier: GPL-3.0-or-later
// What a start of the program is asked to do, and the request that a second start hands to the
// running program.
#include "core/session/commandline.h"

#include <QDir>
#include <QtTest>

#include <optional>

using Action = CommandLine::Request::Action;
// What the arguments ask for; nothing when they are refused.
using Outcome = std::optional<Action>;

// Registered so that an optional action can be a column of the data table.
Q_DECLARE_METATYPE(Outcome)

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void helpAndVersionTexts();
    void requestCrossesToTheRunningProgram_data();
    void requestCrossesToTheRunningProgram();
};

// Each row gives the arguments after the program name, the action expected (or a refusal) and the
// absolute preset path expected.
void tst_CommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program name
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("presetFile");

    // Must match the working directory that parse() hands to CommandLine::parse.
    const QString work = QStringLiteral("/home/dj/shows");
    // An empty optional marks arguments that must be refused.
    const Outcome refused;
    QTest::newRow("plain start") << QStringList() << Outcome(Action::Run) << QString();
    QTest::newRow("absolute preset") << QStringList{"/srv/presets/morning.kwp"} << Outcome(Action::Run)
                                     << QStringLiteral("/srv/presets/morning.kwp");
    // The running program has another working directory: the path must not depend on it.
    QTest::newRow("relative preset") << QStringList{"late/night.kwp"} << Outcome(Action::Run)
                                     << work + "/late/night.kwp";
    // From /home/dj/shows, ".." leaves "shows" and "." drops out: /home/dj/x/y.kwp.
    QTest::newRow("dot segments") << QStringList{"../x/./y.kwp"} << Outcome(Action::Run)
                                  << QStringLiteral("/home/dj/x/y.kwp");
    QTest::newRow("name with blanks") << QStringList{"my show.kwp"} << Outcome(Action::Run) << work + "/my show.kwp";
    // After "--", an argument that begins with a dash is a file name, not an option.
    QTest::newRow("file after --, starting with a dash")
        << QStringList{"--", "-weird.kwp"} << Outcome(Action::Run) << work + "/-weird.kwp";
    QTest::newRow("--help") << QStringList{"--help"} << Outcome(Action::ShowHelp) << QString();
    // -h wins even beside a file, and the file is not kept.
    QTest::newRow("-h beside a file") << QStringList{"a.kwp", "-h"} << Outcome(Action::ShowHelp) << QString();
    QTest::newRow("--version") << QStringList{"--version"} << Outcome(Action::ShowVersion) << QString();
    QTest::newRow("-v") << QStringList{"-v"} << Outcome(Action::ShowVersion) << QString();
    // Before Qt has taken its own options, an unknown one must not hide --help.
    QTest::newRow("--help after a Qt option")
        << QStringList{"-platform", "xcb", "--help"} << Outcome(Action::ShowHelp) << QString();
    // After "--", even "--help" is only a file name.
    QTest::newRow("--help after -- is a file")
        << QStringList{"--", "--help"} << Outcome(Action::Run) << work + "/--help";
    QTest::newRow("unknown option") << QStringList{"--tray"} << refused << QString();
    // At most one preset file is accepted.
    QTest::newRow("two files") << QStringList{"a.kwp", "b.kwp"} << refused << QString();

    // Names that Qt would read as the program's own resources are files of the working directory.
    QTest::newRow("colon first") << QStringList{":show.kwp"} << Outcome(Action::Run) << work + "/:show.kwp";
    // The colon and the slash stay part of a name under the working directory.
    QTest::newRow("colon slash") << QStringList{":/x.kwp"} << Outcome(Action::Run) << work + "/:/x.kwp";
    // ".." cancels the colon segment, leaving y.kwp in the working directory.
    QTest::newRow("colon, then up") << QStringList{":x/../y.kwp"} << Outcome(Action::Run) << work + "/y.kwp";
    // Cleaning stops at the root: "/../y.kwp" becomes "/y.kwp".
    QTest::newRow("above the root") << QStringList{"/../y.kwp"} << Outcome(Action::Run) << QStringLiteral("/y.kwp");
    QTest::newRow("letters beyond ASCII")
        << QStringList{"Ünïcode show.kwp"} << Outcome(Action::Run) << work + "/Ünïcode show.kwp";
    // A lone dash is not an option, so it names a file.
    QTest::newRow("lone dash is a file") << QStringList{"-"} << Outcome(Action::Run) << work + "/-";
    // A "--" with nothing after it is a plain start with no file.
    QTest::newRow("lone --") << QStringList{"--"} << Outcome(Action::Run) << QString();
    QTest::newRow("-- as a file") << QStringList{"--", "--"} << Outcome(Action::Run) << work + "/--";
    QTest::newRow("colon after --") << QStringList{"--", ":x.kwp"} << Outcome(Action::Run) << work + "/:x.kwp";
    // The lone dash counts as a file, so with a.kwp there are two.
    QTest::newRow("dash and a file") << QStringList{"-", "a.kwp"} << refused << QString();
    // Files on both sides of "--" count together, so this is two files.
    QTest::newRow("two files, one after --") << QStringList{"a.kwp", "--", "b.kwp"} << refused << QString();

    // Qt's own options, with their values, are Qt's: the raw arguments are judged whole.
    QTest::newRow("Qt option and its value")
        << QStringList{"-platform", "offscreen", "show.kwp"} << Outcome(Action::Run) << work + "/show.kwp";
    // ":0" is taken as -display's value and never as a file name with a colon.
    QTest::newRow("display value is not a file")
        << QStringList{"-display", ":0", "show.kwp"} << Outcome(Action::Run) << work + "/show.kwp";
    // None of these, nor the value after --session, is taken as a file.
    QTest::newRow("Qt options spelt with --")
        << QStringList{"--session", "1a2b_3c", "--reverse", "-style=Fusion"} << Outcome(Action::Run) << QString();
    // A Qt option missing its value at the end is still no reason to refuse.
    QTest::newRow("Qt option last, without value") << QStringList{"-platform"} << Outcome(Action::Run) << QString();
    QTest::newRow("unknown after a Qt option") << QStringList{"-display", ":0", "--tray"} << refused << QString();
    // Qt's options are matched by whole name, so a longer word is unknown.
    QTest::newRow("Qt option name as a prefix") << QStringList{"-platforms"} << refused << QString();
}

// Prefixes a program name, parses against the fixed working directory, and checks the action and
// absolute preset path, or a non-empty reason when refused.
void tst_CommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Outcome, outcome);
    QFETCH(QString, presetFile);

    // The working directory is given explicitly, so the result does not depend on where the test
    // runs.
    const Expected<CommandLine::Request> request =
        CommandLine::parse(QStringList{"keyweave"} + arguments, QStringLiteral("/home/dj/shows"));
    // A request is produced exactly when the row expects an outcome.
    QCOMPARE(request.hasValue(), outcome.has_value());
    if (!request) {
        // A refusal must carry text that can be shown.
        QVERIFY(!request.error().isEmpty());
        return;
    }
    // Only reached when an outcome is expected, so it can be dereferenced.
    QCOMPARE(request->action, *outcome);
    QCOMPARE(request->presetFile, presetFile);
    // Whatever a start is given, the running program is asked for that very file.
    if (request->action == Action::Run)
        QCOMPARE(CommandLine::decode(CommandLine::encode(*request)).presetFile, presetFile);
}

// The help text begins with a usage line naming the program as given and mentions its own options
// and -platform; the version text is compared whole.
void tst_CommandLine::helpAndVersionTexts()
{
    const QString help = CommandLine::helpText(QStringLiteral("keyweave"));
    QVERIFY(help.startsWith(QLatin1String("Usage: keyweave [options] [preset.kwp]\n")));
    for (const char* option : {"--help", "--version", "-platform"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // Compared including the trailing line break.
    QCOMPARE(CommandLine::versionText(), QStringLiteral("Novalt Keyweave 1.4\n"));
}

// Each row gives a line as a running program would receive it and the preset path it should open;
// anything not acceptable must open nothing.
void tst_CommandLine::requestCrossesToTheRunningProgram_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("presetFile"); // what the running program is asked to open

    CommandLine::Request open;
    // Non-ASCII letters, a comma and quotes all have to survive encoding.
    open.presetFile = QStringLiteral("/srv/Ünïcode show, \"quoted\".kwp");
    QTest::newRow("open a preset") << CommandLine::encode(open) << open.presetFile;
    // A default request encodes a plain start, which opens no file.
    QTest::newRow("show the window") << CommandLine::encode(CommandLine::Request()) << QString();
    // A line that is not a request decodes to a plain start.
    QTest::newRow("not a request") << QByteArray("hello") << QString();
    // Only absolute paths are accepted from another start.
    QTest::newRow("relative path") << QByteArray("{\"open\":\"x.kwp\"}") << QString();
    QTest::newRow("path of the wrong type") << QByteArray("{\"open\":17}") << QString();
    // A request names a file, never one of the program's embedded resources.
    QTest::newRow("resource path") << QByteArray("{\"open\":\":/resources/png/logo.png\"}") << QString();
    QTest::newRow("colon first") << QByteArray("{\"open\":\":x.kwp\"}") << QString();
    // The escaped NUL decodes into the path, which is then refused.
    QTest::newRow("NUL inside") << QByteArray("{\"open\":\"/a.kwp\\u0000.png\"}") << QString();
    // Absolute paths are cleaned: "/srv/./x/../b.kwp" becomes /srv/b.kwp.
    QTest::newRow("absolute, cleaned") << QByteArray("{\"open\":\"/srv/./x/../b.kwp\"}")
                                       << QStringLiteral("/srv/b.kwp");

    // What a second start sends for a name with a colon is what the running program opens.
    const QString work = QStringLiteral("/home/dj/shows");
    // Parses real names with a colon and uses their encoded request as rows, so a second start and
    // the running program are checked against each other.
    for (const char* name : {":x/../show.kwp", ":show.kwp"}) {
        const Expected<CommandLine::Request> given = CommandLine::parse({"keyweave", QString::fromUtf8(name)}, work);
        QVERIFY(given);
        // The row name carries the name, so a failing row says which one it was.
        QTest::newRow(qPrintable(QStringLiteral("handed over: ") + QString::fromUtf8(name)))
            << CommandLine::encode(*given) << given->presetFile;
        // The parsed path lies under the working directory rather than being left as a colon name.
        QVERIFY(given->presetFile.startsWith(work + '/'));
    }
}

// Every line is decoded with its line end added, as read from the channel, and must yield a Run
// request with the expected file.
void tst_CommandLine::requestCrossesToTheRunningProgram()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, presetFile);

    // The newline appended below is what ends a request, so the encoded line must not hold one
    // itself.
    QVERIFY2(!line.contains('\n'), "a request is one line");
    const CommandLine::Request request = CommandLine::decode(line + '\n');
    // Even lines that are not acceptable decode to Run, never to help or version.
    QCOMPARE(request.action, Action::Run);
    QCOMPARE(request.presetFile, presetFile);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
