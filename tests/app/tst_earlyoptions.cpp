// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own options are judged before a display is contacted; Qt's own still reach Qt.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 30000;

// The program, run here without any display (as the core tests run).
struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run runProgram(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KEYWEAVE_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class tst_EarlyOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void qtOptionsReachQt();
    void withoutDisplaySaysWhatIsMissing();
    void withoutRuntimeFolderQtGetsTheProgramsOwn();
    void folderOfOthersMeansRunningAlone();

private:
    QTemporaryDir home;
    QProcessEnvironment environment;
};

void tst_EarlyOptions::initTestCase()
{
    QVERIFY(home.isValid());
    environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // A runtime folder of the test's own: no program started here may reach one of the user's.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
}

void tst_EarlyOptions::answeredWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: keyweave [options] [preset.kwp]"
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Novalt Keyweave 1.4"
                               << "";
    QTest::newRow("unknown option") << QStringList{"--tray"} << 2 << ""
                                    << "keyweave: unknown option '--tray'\nTry 'keyweave --help'.\n";
    QTest::newRow("unknown option after Qt's") << QStringList{"-platform", "offscreen", "-bogus"} << 2 << ""
                                               << "unknown option '-bogus'";
    QTest::newRow("two files") << QStringList{"a.kwp", "b.kwp"} << 2 << ""
                               << "one preset file at a time";
}

void tst_EarlyOptions::answeredWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Run run = runProgram(arguments, environment);
    QCOMPARE(run.status, status);
    QVERIFY2(out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(out.toUtf8()), run.out.constData());
    QVERIFY2(err.isEmpty() ? run.err.isEmpty() : run.err.contains(err.toUtf8()), run.err.constData());
}

void tst_EarlyOptions::qtOptionsReachQt()
{
    // Without a display, only Qt's taking "-platform offscreen" lets the program start at all.
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(KEYWEAVE_PROGRAM), {"-platform", "offscreen", "-style", "Fusion"});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("keyweave.socket"))), kTimeoutMs);

    // A second start with a session manager's option hands over to it and ends.
    const Run second = runProgram({"-platform", "offscreen", "-session", "1a2b_3c"}, environment);
    QCOMPARE(second.status, 0);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(kTimeoutMs));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
}

void tst_EarlyOptions::withoutDisplaySaysWhatIsMissing()
{
    // Over SSH or from cron: no display, no platform named.
    const Run run = runProgram({}, environment);
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith("keyweave: no display to run on: neither DISPLAY (X11) nor WAYLAND_DISPLAY"),
             run.err.constData());
    QVERIFY2(run.err.contains("DISPLAY=:0 keyweave") && run.err.contains("./run.sh"), run.err.constData());
}

void tst_EarlyOptions::withoutRuntimeFolderQtGetsTheProgramsOwn()
{
    // su, cron, a bare X session: no XDG_RUNTIME_DIR. The platform comes from the environment.
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QProcessEnvironment bare = environment;
    bare.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    bare.insert(QStringLiteral("TMPDIR"), temp.path());
    bare.insert(QStringLiteral("XDG_CONFIG_HOME"), temp.filePath(QStringLiteral("config")));
    bare.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess program;
    program.setProcessEnvironment(bare);
    program.start(QStringLiteral(KEYWEAVE_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    const QString own = QStringLiteral("keyweave-%1").arg(::geteuid());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(temp.filePath(own + QStringLiteral("/keyweave.socket"))), kTimeoutMs);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(kTimeoutMs));
    QCOMPARE(program.exitCode(), 0);

    // No word from Qt about the runtime folder, and no folder of Qt's beside the program's own.
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(!err.contains("XDG_RUNTIME_DIR") && !err.contains("QStandardPaths"), err.constData());
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("config"), own}));
}

void tst_EarlyOptions::folderOfOthersMeansRunningAlone()
{
    const QString open = home.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkdir(open));
    QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7777)));
    QProcessEnvironment alone = environment;
    alone.insert(QStringLiteral("XDG_RUNTIME_DIR"), open);

    QProcess program;
    program.setProcessEnvironment(alone);
    program.start(QStringLiteral(KEYWEAVE_PROGRAM), {"-platform", "offscreen"});
    QVERIFY(program.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += program.readAllStandardError()).contains("running without hand-over"), kTimeoutMs);
    QVERIFY2(err.contains(open.toUtf8()), err.constData());
    // It runs, but made nothing in the folder that others can change.
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(QDir(open).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

    // It may still be building its window: a signal now could come before it listens for one.
    program.kill();
    QVERIFY(program.waitForFinished(kTimeoutMs));
}

QTEST_GUILESS_MAIN(tst_EarlyOptions)
#include "tst_earlyoptions.moc"
