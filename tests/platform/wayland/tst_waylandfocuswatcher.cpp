// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland watcher against a compositor made here that keeps a list of toplevel windows as
// wlroots compositors do, or as KDE's does: two applications' windows, the focus moving between them, the focused
// one closing, the list ending and the compositor going away. Then the factory's choice for the
// sessions it can meet, and a smoke run on a real sway where one can start.
#include "minicompositor.h"
#include "platform/focuswatcherfactory.h"
#include "platform/wayland/waylandfocuswatcher.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Every connectTo call in this file is given this wait, in milliseconds.
constexpr int kWaitMs = 2000;
// Used as both user and group id, for chown and for setpriv's --reuid and --regid, when the test
// runs as root.
constexpr unsigned int kNobody = 65534;

// The expected report for an application: known, with the name and a single id both equal to `id`.
// A QCOMPARE against it therefore also checks that the watcher puts nothing else in `ids`.
FocusedApplication application(const QString& id)
{
    FocusedApplication app;
    app.known = true;
    app.name = id;
    app.ids = QStringList{id};
    return app;
}

// With no focusChanged emission yet, this gives a default FocusedApplication. Otherwise it gives
// the first argument of the latest emission, so checks on `.known` never index an empty spy.
FocusedApplication lastReported(const QSignalSpy& spy)
{
    return spy.isEmpty() ? FocusedApplication{} : spy.last().at(0).value<FocusedApplication>();
}

} // namespace

class tst_WaylandFocusWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void followsTheActivatedToplevel_data();
    void followsTheActivatedToplevel();
    void listEndingOrCompositorGoneMakesFocusUnknown();
    void factoryChoosesByTheSession_data();
    void factoryChoosesByTheSession();
    void realSwayHeadless();

private:
    // Replaced before every test function and data row, so each run gets a socket path of its own.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString socketPath() const { return m_dir->filePath(QStringLiteral("wayland-test")); }
};

// Resetting the unique_ptr deletes the previous row's directory before the new one is made.
void tst_WaylandFocusWatcher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_WaylandFocusWatcher::followsTheActivatedToplevel_data()
{
    QTest::addColumn<bool>("kde");
    QTest::addColumn<QString>("description");
    QTest::newRow("wlroots") << false << QStringLiteral("the compositor (wlr foreign toplevel)");
    QTest::newRow("KDE") << true << QStringLiteral("the compositor (KDE plasma window management)");
}

void tst_WaylandFocusWatcher::followsTheActivatedToplevel()
{
    QFETCH(bool, kde);
    QFETCH(QString, description);
    MiniCompositor compositor(socketPath());
    QVERIFY2(compositor.isListening(), qPrintable(compositor.error()));
    // Each row offers exactly one of the two window lists, so the watcher's description shows
    // which protocol it bound.
    if (kde)
        compositor.offerPlasmaWindows();
    else
        compositor.offerToplevels();
    // A window that has the focus before the watcher starts is known at once.
    const int playout = compositor.openToplevel("org.example.Playout");
    // Activated before the watcher connects, so the watcher's starting state must already name
    // this window.
    compositor.activateToplevel(playout);
    const int browser = compositor.openToplevel("firefox");

    std::string problem;
    // On failure connectTo returns null and writes the reason into `problem`, which QVERIFY2 then
    // prints.
    auto watcher = WaylandFocusWatcher::connectTo(socketPath().toStdString(), kWaitMs, &problem);
    QVERIFY2(watcher, problem.c_str());
    QVERIFY(watcher->available());
    QCOMPARE(watcher->description(), description);
    QCOMPARE(watcher->current(), application(QStringLiteral("org.example.Playout")));

    // The spy is attached after connecting, so the report of the initial focus is not counted in
    // the single change expected below.
    QSignalSpy changes(watcher.get(), &FocusWatcher::focusChanged);
    compositor.activateToplevel(browser);
    QTRY_COMPARE(lastReported(changes), application(QStringLiteral("firefox")));
    QCOMPARE(watcher->current(), application(QStringLiteral("firefox")));
    // The old window's deactivation and the new one's activation come as one change.
    QCOMPARE(changes.count(), 1);

    // A window opened later is followed as well.
    const int second = compositor.openToplevel("org.example.Playout");
    compositor.activateToplevel(second);
    QTRY_COMPARE(watcher->current(), application(QStringLiteral("org.example.Playout")));

    // The focused window closes: until another one is activated, nothing has the focus.
    compositor.closeToplevel(second);
    // No window is active, yet the watcher must stay available (checked below): a closed window is
    // not a lost compositor.
    QTRY_VERIFY(!watcher->current().known);
    QVERIFY(!lastReported(changes).known);
    QVERIFY(watcher->available());
    compositor.activateToplevel(playout);
    QTRY_COMPARE(watcher->current(), application(QStringLiteral("org.example.Playout")));
    compositor.activateToplevel(0);
    QTRY_VERIFY(!watcher->current().known);
}

void tst_WaylandFocusWatcher::listEndingOrCompositorGoneMakesFocusUnknown()
{
    // Held in a unique_ptr so the compositor can be destroyed halfway through, under a watcher
    // that is still running.
    auto compositor = std::make_unique<MiniCompositor>(socketPath());
    QVERIFY2(compositor->isListening(), qPrintable(compositor->error()));
    compositor->offerToplevels();
    compositor->activateToplevel(compositor->openToplevel("org.example.Playout"));

    std::string problem;
    auto ended = WaylandFocusWatcher::connectTo(socketPath().toStdString(), kWaitMs, &problem);
    QVERIFY2(ended, problem.c_str());
    QVERIFY(ended->current().known);
    // ignoreMessage must be registered before the message is logged, and the test fails if the
    // message never comes.
    QTest::ignoreMessage(QtDebugMsg, "Focused application unknown: the compositor ended its list of toplevel windows");
    compositor->finishToplevels();
    // The watcher object survives the end of the list. It only turns unavailable, and its
    // description gives the reason.
    QTRY_VERIFY(!ended->available());
    QVERIFY(!ended->current().known);
    QCOMPARE(ended->description(), QStringLiteral("the compositor ended its list of toplevel windows"));

    // A second watcher on the same compositor, whose list is offered afresh to this new
    // connection.
    auto gone = WaylandFocusWatcher::connectTo(socketPath().toStdString(), kWaitMs, &problem);
    QVERIFY2(gone, problem.c_str());
    QVERIFY(gone->current().known);
    QSignalSpy changes(gone.get(), &FocusWatcher::focusChanged);
    QTest::ignoreMessage(QtDebugMsg, "Focused application unknown: the connection to the compositor has ended");
    // Destroying the compositor closes the connection. Exactly one unknown-focus change must
    // follow, with no repeat.
    compositor.reset();
    QTRY_VERIFY(!gone->available());
    QCOMPARE(changes.count(), 1);
    QVERIFY(!gone->current().known);
}

void tst_WaylandFocusWatcher::factoryChoosesByTheSession_data()
{
    // The compositor's lists of windows: 0 none, 1 wlroots', 2 KDE's, 3 both.
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("compositor");
    // A bit mask: 1 offers wlroots' list and 2 offers KDE's. With 3 both are offered, and the
    // "both lists" row expects the wlroots description.
    QTest::addColumn<int>("lists");
    QTest::addColumn<QString>("xDisplay");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("description");

    const QString wlr = QStringLiteral("the compositor (wlr foreign toplevel)");
    QTest::newRow("wlroots compositor") << true << true << 1 << QString() << true << wlr;
    // An X display beside it changes nothing: XWayland knows only its own windows.
    QTest::newRow("wlroots compositor and XWayland") << true << true << 1 << QStringLiteral(":4711") << true << wlr;
    QTest::newRow("KDE") << true << true << 2 << QString() << true
                         << QStringLiteral("the compositor (KDE plasma window management)");
    QTest::newRow("both lists: wlroots' first") << true << true << 3 << QString() << true << wlr;
    QTest::newRow("compositor without a list")
        << true << true << 0 << QString() << false << QStringLiteral("the compositor offers no toplevel protocol");
    QTest::newRow("no compositor") << true << false << 0 << QString() << false
                                   << QStringLiteral("no Wayland compositor could be reached");
    // With wayland false and only an X display named, the factory must try X11, and the
    // description quotes the display.
    QTest::newRow("X display unreachable") << false << false << 0 << QStringLiteral(":4711") << false
                                           << QStringLiteral("the X display \":4711\" cannot be reached");
    QTest::newRow("no session") << false << false << 0 << QString() << false
                                << QStringLiteral("no desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

void tst_WaylandFocusWatcher::factoryChoosesByTheSession()
{
    QFETCH(bool, wayland);
    QFETCH(bool, compositor);
    QFETCH(int, lists);
    QFETCH(QString, xDisplay);
    QFETCH(bool, available);
    QFETCH(QString, description);

    // Stays null for rows without a compositor, so nothing listens on the socket path.
    std::unique_ptr<MiniCompositor> server;
    if (compositor) {
        server = std::make_unique<MiniCompositor>(socketPath());
        QVERIFY2(server->isListening(), qPrintable(server->error()));
        if (lists & 1)
            server->offerToplevels();
        if (lists & 2)
            server->offerPlasmaWindows();
    }
    FocusSession session;
    session.wayland = wayland;
    // Filled in even when `wayland` is false. The "no session" row then relies on `wayland` being
    // false and `xDisplay` being empty.
    session.waylandDisplay = socketPath().toStdString();
    session.xDisplay = xDisplay.toStdString();

    // The choice is logged once.
    const QString log = available ? QStringLiteral("Focused application from ") + description
                                  : QStringLiteral("Focused application unknown: ") + description;
    // The log text is built from the same description checked below: "Focused application from "
    // when available, "Focused application unknown: " otherwise.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(log));
    const std::unique_ptr<FocusWatcher> watcher = createFocusWatcher(session);
    QVERIFY(watcher);
    QCOMPARE(watcher->available(), available);
    QCOMPARE(watcher->description(), description);
    // No toplevel was opened on the test server, so even an available watcher knows no application
    // yet.
    QVERIFY(!watcher->current().known);
}

void tst_WaylandFocusWatcher::realSwayHeadless()
{
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty())
        QSKIP("sway is not installed (Debian package sway); the test compositor stands in for it");

    // A headless sway with the software renderer and no input devices, on a runtime folder of its
    // own, where it names its socket. It starts one window of its own: a demo client of weston's.
    // sway refuses to run as root, so there it runs as nobody, which the folder then belongs to.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    // As root, sway is started through setpriv and the temporary files are handed over to kNobody.
    const bool root = ::geteuid() == 0;
    // May be empty. Then the config starts no client and the focus check after connecting is
    // skipped.
    const QString client = QStandardPaths::findExecutable(QStringLiteral("weston-flower"));
    {
        QFile file(runtime.filePath(QStringLiteral("config")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("output HEADLESS-1 resolution 800x600\n");
        if (!client.isEmpty())
            file.write("exec " + client.toLocal8Bit() + "\n");
    }
    if (root) {
        // Both the folder and the config become kNobody's, so sway running as that user can make
        // its socket there and read the file.
        QVERIFY(::chown(runtime.path().toLocal8Bit().constData(), kNobody, kNobody) == 0);
        QVERIFY(::chown(runtime.filePath(QStringLiteral("config")).toLocal8Bit().constData(), kNobody, kNobody) == 0);
    }
    // Starts empty and copies only PATH. HOME and XDG_RUNTIME_DIR point into the temporary folder,
    // where the socket is then looked for.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), runtime.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merged, so the readAll on failure holds stderr as well for the skip message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--config"), runtime.filePath(QStringLiteral("config"))};
    // As root the command becomes `setpriv --reuid=65534 --regid=65534 --clear-groups <sway>
    // --config <folder>/config`. sway is prepended first, then the setpriv options go in front of
    // it.
    if (root) {
        arguments.prepend(sway);
        arguments = QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                QStringLiteral("--clear-groups")} +
                    arguments;
        process.start(QStringLiteral("setpriv"), arguments);
    } else {
        process.start(sway, arguments);
    }
    // A sandbox that cannot start processes skips the test instead of failing it.
    if (!process.waitForStarted(5000))
        QSKIP("sway did not start in this sandbox");

    QString socket;
    QElapsedTimer clock;
    clock.start();
    // Polls every 50 ms for at most 10 s, and stops early if sway exits.
    while (socket.isEmpty() && process.state() == QProcess::Running && clock.elapsed() < 10000) {
        // QDir::System is needed because sockets are not regular files. Lock files are passed
        // over, and if several sockets appear the last one listed is kept.
        const QStringList sockets = QDir(runtime.path()).entryList({QStringLiteral("wayland-*")}, QDir::System);
        for (const QString& name : sockets) {
            if (!name.endsWith(QLatin1String(".lock")))
                socket = runtime.filePath(name);
        }
        if (socket.isEmpty())
            QTest::qWait(50);
    }
    // Out of time or sway gone: the last 300 bytes of its merged output go into the skip message,
    // and the process is killed.
    if (socket.isEmpty()) {
        const QByteArray output = process.readAll();
        process.kill();
        process.waitForFinished(5000);
        QSKIP(qPrintable(QStringLiteral("sway did not come up headless in this sandbox: %1")
                             .arg(QString::fromLocal8Bit(output.right(300)))));
    }

    std::string problem;
    auto watcher = WaylandFocusWatcher::connectTo(socket.toStdString(), kWaitMs, &problem);
    QVERIFY2(watcher, problem.c_str());
    QVERIFY(watcher->available());
    if (!client.isEmpty()) {
        // sway focuses the new window, which names itself after the demo.
        QTRY_VERIFY_WITH_TIMEOUT(watcher->current().known, 10000);
        QVERIFY2(watcher->current().name.contains(QLatin1String("flower")), qPrintable(watcher->current().name));
    }
    // The watcher is released while sway still runs, so this test never ends the compositor under
    // a live watcher.
    watcher.reset();
    process.terminate();
    // A sway that ignores the terminate request within 5 s is killed.
    if (!process.waitForFinished(5000))
        process.kill();
}

QTEST_GUILESS_MAIN(tst_WaylandFocusWatcher)
#include "tst_waylandfocuswatcher.moc"
