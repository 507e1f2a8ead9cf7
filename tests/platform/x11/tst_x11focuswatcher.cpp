// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 watcher on the test's own X server: a window that is gone when it is read; then with a
// real EWMH window manager (openbox), two applications' windows, the focus moved as a pager or
// `wmctrl -a` moves it (a _NET_ACTIVE_WINDOW client message to the window manager), and the
// window manager starting and ending under a running watcher. The program uses no toolkit connection, so
// an X error that escaped the watcher would end it through Xlib's default handler.
#include "ownxserver.h"
#include "platform/x11/x11focuswatcher.h"
#include "x11test.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <unistd.h>

namespace {

using X11Test::atom;
using X11Test::hasProperty;

// The window manager activates only windows it manages, which it marks with WM_STATE.
bool waitUntilManaged(Display* display, Window window)
{
    QElapsedTimer clock;
    clock.start();
    while (!hasProperty(display, window, "WM_STATE") && clock.elapsed() < 5000)
        QTest::qWait(10);
    return hasProperty(display, window, "WM_STATE");
}

// A top-level window of an application of this process, named by WM_CLASS as toolkits name them,
// with _NET_WM_PID and WM_CLIENT_MACHINE as EWMH asks; `managed`: once the window manager has
// taken it.
Window createWindow(Display* display, const char* instance, const char* className, bool managed = true)
{
    const Window window = X11Test::createClassWindow(display, instance, className, 10, 10, 200, 100);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    XChangeProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), static_cast<int>(qstrlen(host)));
    XMapWindow(display, window);
    XFlush(display);
    if (managed && !waitUntilManaged(display, window))
        qWarning("the window manager did not take window 0x%lx", window);
    return window;
}

} // namespace

class tst_X11FocusWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unknownWithoutWindowManager();
    void windowGoneWhenReadIsUnknown();
    void followsTheWindowManagersActiveWindow();
    void windowManagerEndingMakesFocusUnknown();

private:
    bool startWindowManager();

    Display* m_display = nullptr;
    QProcess m_windowManager;
    std::unique_ptr<X11FocusWatcher> m_watcher;
    QString m_executable;
};

void tst_X11FocusWatcher::initTestCase()
{
    const QString problem = ownXServerProblem();
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    m_executable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void tst_X11FocusWatcher::cleanupTestCase()
{
    m_watcher.reset();
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        m_windowManager.waitForFinished(5000);
    }
    if (m_display)
        XCloseDisplay(m_display);
}

bool tst_X11FocusWatcher::startWindowManager()
{
    if (!X11Test::startWindowManager(m_windowManager))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!X11Test::windowManagerRuns(m_display) && clock.elapsed() < 10000)
        QTest::qWait(20);
    return X11Test::windowManagerRuns(m_display);
}

void tst_X11FocusWatcher::unknownWithoutWindowManager()
{
    std::string problem;
    m_watcher = X11FocusWatcher::open(nullptr, &problem);
    QVERIFY2(m_watcher, problem.c_str());
    QVERIFY(!m_watcher->available());
    QVERIFY(!m_watcher->current().known);
    QVERIFY2(m_watcher->description().contains(QLatin1String("_NET_ACTIVE_WINDOW")),
             qPrintable(m_watcher->description()));

    QVERIFY(!X11FocusWatcher::open(":4711", &problem));
    QVERIFY2(QString::fromStdString(problem).contains(QLatin1String(":4711")), problem.c_str());
}

void tst_X11FocusWatcher::followsTheWindowManagersActiveWindow()
{
    QVERIFY(m_watcher);
    QSignalSpy changes(m_watcher.get(), &FocusWatcher::focusChanged);
    QVERIFY2(startWindowManager(), "openbox (Debian package openbox) did not start on the test's X server");
    // The watcher notices the window manager that came after it.
    QTRY_VERIFY(m_watcher->available());
    QCOMPARE(m_watcher->description(), QStringLiteral("_NET_ACTIVE_WINDOW"));

    const Window playout = createWindow(m_display, "onair", "Playout");
    const Window playoutLog = createWindow(m_display, "onair", "Playout");
    const Window browser = createWindow(m_display, "navigator", "Browser");

    const QStringList playoutIds{QStringLiteral("onair"), QStringLiteral("Playout"), m_executable};
    const QStringList browserIds{QStringLiteral("navigator"), QStringLiteral("Browser"), m_executable};
    X11Test::requestActivation(m_display, playout);
    QTRY_COMPARE(m_watcher->current().ids, playoutIds);
    QCOMPARE(m_watcher->current().name, QStringLiteral("Playout"));
    QVERIFY(m_watcher->current().known);
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last().at(0).value<FocusedApplication>(), m_watcher->current());

    X11Test::requestActivation(m_display, browser);
    QTRY_COMPARE(m_watcher->current().ids, browserIds);
    QCOMPARE(changes.last().at(0).value<FocusedApplication>().name, QStringLiteral("Browser"));

    X11Test::requestActivation(m_display, playout);
    QTRY_COMPARE(m_watcher->current().ids, playoutIds);
    // Another window of the same application is no change of application, and the moment of no
    // active window that openbox passes through on each switch is not reported (it would be
    // within the wait).
    const int before = changes.count();
    X11Test::requestActivation(m_display, playoutLog);
    X11Test::requestActivation(m_display, browser);
    QTRY_COMPARE(m_watcher->current().ids, browserIds);
    QTest::qWait(300);
    QCOMPARE(changes.count(), before + 1);

    XDestroyWindow(m_display, playoutLog);
    XDestroyWindow(m_display, browser);
    XSync(m_display, False);
    // The application whose window has gone does not keep the focus.
    QTRY_VERIFY(m_watcher->current().ids != browserIds);
    XDestroyWindow(m_display, playout);
    XSync(m_display, False);
}

void tst_X11FocusWatcher::windowGoneWhenReadIsUnknown()
{
    // Before the window manager starts, the test plays one that announces _NET_ACTIVE_WINDOW
    // without a check window, so that nothing else writes the property: it names a window of an
    // application, then one that no longer exists, as it does for a moment when a window closes
    // under the window manager. Every read of that one fails with BadWindow.
    QVERIFY(m_watcher && !m_watcher->available());
    const Window root = DefaultRootWindow(m_display);
    const unsigned long supported = atom(m_display, "_NET_ACTIVE_WINDOW");
    XChangeProperty(m_display, root, atom(m_display, "_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&supported), 1);
    XSync(m_display, False);
    QTRY_VERIFY(m_watcher->available());

    auto setActive = [this, root](unsigned long window) {
        XChangeProperty(m_display, root, atom(m_display, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&window), 1);
        XSync(m_display, False);
    };
    const Window playout = createWindow(m_display, "onair", "Playout", false);
    setActive(playout);
    QTRY_VERIFY(m_watcher->current().matches(QStringLiteral("playout")));

    const Window gone = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, BlackPixel(m_display, 0));
    XDestroyWindow(m_display, gone);
    setActive(gone);
    QTRY_VERIFY(!m_watcher->current().known);
    QVERIFY(m_watcher->available());

    // The next window is read as usual.
    setActive(playout);
    QTRY_VERIFY(m_watcher->current().matches(QStringLiteral("ONAIR")));

    XDestroyWindow(m_display, playout);
    XDeleteProperty(m_display, root, atom(m_display, "_NET_ACTIVE_WINDOW"));
    XDeleteProperty(m_display, root, atom(m_display, "_NET_SUPPORTED"));
    XSync(m_display, False);
    QTRY_VERIFY(!m_watcher->available());
}

void tst_X11FocusWatcher::windowManagerEndingMakesFocusUnknown()
{
    QVERIFY(m_watcher && m_watcher->available());
    const Window playout = createWindow(m_display, "onair", "Playout");
    X11Test::requestActivation(m_display, playout);
    QTRY_VERIFY(m_watcher->current().known);

    QSignalSpy changes(m_watcher.get(), &FocusWatcher::focusChanged);
    // Killed outright, the window manager leaves its root properties behind.
    m_windowManager.kill();
    QVERIFY(m_windowManager.waitForFinished(5000));
    QTRY_VERIFY(!m_watcher->available());
    QVERIFY(!m_watcher->current().known);
    QCOMPARE(changes.count(), 1);
    QVERIFY(!changes.first().at(0).value<FocusedApplication>().known);
    QVERIFY2(m_watcher->description().contains(QLatin1String("ended")), qPrintable(m_watcher->description()));
    XDestroyWindow(m_display, playout);
    XSync(m_display, False);
}

QTEST_GUILESS_MAIN(tst_X11FocusWatcher)
#include "tst_x11focuswatcher.moc"
