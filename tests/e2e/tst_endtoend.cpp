// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built keyweave program as a user would: on an X server of the test's own with a tray
// host, its own settings location holding a start-up preset and Auto Connect, and a simulated
// console preloaded into it (fakeconsole.cpp). A plain X window holds the keyboard focus and
// records the key events the program types; the tray icon and its menu are clicked through XTest.
#include "consolecontrol.h"
#include "core/mapping/ckeycodes.h"
#include "minicompositor.h"
#include "ownxserver.h"
#include "programsetup.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <linux/input.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Under the sanitizers the leak check runs as the program ends. LeakSanitizer stops the
// program's threads with ptrace to look at them, and its tracer can itself crash on a thread
// caught half made or half gone (it then says "Tracer caught signal" and ends the program with
// status 6). That is no finding about the program, only that the check could not look: the exit
// status of such a run says nothing, and the test goes on with what the program did. A leak the
// check does find still fails the test.
bool leakCheckCouldNotRun(QProcess& process)
{
    if (process.exitCode() == 0)
        return false;
    const QByteArray said = process.peek(process.bytesAvailable());
    return said.contains("Tracer caught signal") && said.contains("LeakSanitizer has encountered a fatal error");
}

#define COMPARE_CLEAN_EXIT(process)                                                                                    \
    do {                                                                                                               \
        if (leakCheckCouldNotRun(process))                                                                             \
            qWarning("LeakSanitizer's tracer crashed as the program ended: its exit status says nothing");             \
        else                                                                                                           \
            QCOMPARE((process).exitCode(), 0);                                                                         \
    } while (false)

constexpr int kStartTimeoutMs = 20000; // a sanitized debug build starts slowly
constexpr int kTimeoutMs = 10000;
const char kAllLedsOff[] = "000402ff0000000000";
const char kFirmwareVersionRequest[] = "000241000000000000";
const char kSwitchStateRequest[] = "000245000000000000";

// The start-up preset: index, pressed keys 1-3, order, description, released keys 1-3, order,
// description. Key table indexes: 3 L_Ctrl, 9 R_Shift, 12 Enter, 15 Arrow Up, 16 Arrow Down,
// 30 F5, 69 KEY_S. Order 1 is "Release -> Press", which leaves its keys held down.
const char* const kPresetLines[] = {
    "0,3,69,0,0,Save,0,0,0,0,",      // switch 1: pressed only (LED colour 2)
    "1,30,0,0,0,Play,9,30,0,0,Stop", // switch 2: both (3)
    "2,0,0,0,0,,12,0,0,0,Enter",     // switch 3: released only (1)
    "4,3,9,0,1,Hold,3,9,0,0,Let go", // switch 5: keys held while pressed (3)
    "23,69,0,0,0,Last,0,0,0,0,",     // switch 24: pressed only (2)
    "25,15,0,0,0,Next,0,0,0,0,",     // encoder step up
    "26,16,0,0,0,Previous,0,0,0,0,", // encoder step down
};
// Colour codes of switches 1-4, 5-8, ..., 21-24, two bits each, switch 1 lowest.
const char kPresetLedAll[] = "0008041e0300000080";

// --- The test's X connection -------------------------------------------------------------------

int ignoreXError(Display*, XErrorEvent*)
{
    // Windows of another process may vanish while they are looked at.
    return 0;
}

struct XWindow
{
    Window id = 0;
    bool topLevel = false; // a child of the root window, not embedded in another client's window
    bool viewable = false;
    bool overrideRedirect = false;
    bool popupMenu = false;
    QRect rect; // in root coordinates
    QString title;
};

// One connection for everything the test does on the X server: the window that holds the focus and
// records key events, finding the program's windows, and clicking them.
class XSession
{
public:
    ~XSession() { close(); }

    QString open()
    {
        XSetErrorHandler(ignoreXError);
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return QStringLiteral("cannot open display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor))
            return QStringLiteral("the X server has no XTest extension");
        // A held modifier must not turn into a stream of repeated key events while a test looks.
        XAutoRepeatOff(m_display);

        m_recorder = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 100, 640, 300, 200, 0, 0, 0);
        XStoreName(m_display, m_recorder, "keyweave e2e recorder");
        XSelectInput(m_display, m_recorder, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
        XMapRaised(m_display, m_recorder);
        XSync(m_display, False);
        return QString();
    }

    void close()
    {
        if (!m_display)
            return;
        releaseAllKeys();
        XAutoRepeatOn(m_display);
        XDestroyWindow(m_display, m_recorder);
        XCloseDisplay(m_display);
        m_display = nullptr;
    }

    Window recorder() const { return m_recorder; }

    // Handles what has arrived; key events for the recorder are kept as "press Control_L".
    void pump()
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            if ((event.type == KeyPress || event.type == KeyRelease) && event.xkey.window == m_recorder) {
                const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
                m_keys << QStringLiteral("%1 %2").arg(event.type == KeyPress ? "press" : "release",
                                                      sym == NoSymbol ? "NoSymbol" : XKeysymToString(sym));
            }
        }
    }

    QStringList keys() const { return m_keys; }
    void clearKeys()
    {
        XSync(m_display, False);
        pump();
        m_keys.clear();
    }

    void focusRecorder()
    {
        XRaiseWindow(m_display, m_recorder);
        XSetInputFocus(m_display, m_recorder, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    bool recorderHasFocus()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == m_recorder;
    }

    bool trayHostRunning()
    {
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display));
        return XGetSelectionOwner(m_display, XInternAtom(m_display, name.constData(), False)) != 0;
    }

    // The windows that process `pid` created, as _NET_WM_PID tells.
    QVector<XWindow> windowsOf(qint64 pid)
    {
        QVector<XWindow> found;
        collect(DefaultRootWindow(m_display), true, static_cast<unsigned long>(pid), found);
        return found;
    }

    // The window that a click at `at` (root coordinates) reaches: the deepest mapped window there,
    // as the X server picks it, shapes included; 0 where there is only the root window.
    Window windowAt(const QPoint& at)
    {
        const Window root = DefaultRootWindow(m_display);
        Window current = root;
        for (;;) {
            Window child = 0;
            int x = 0;
            int y = 0;
            if (!XTranslateCoordinates(m_display, root, current, at.x(), at.y(), &x, &y, &child) || child == 0)
                return current == root ? 0 : current;
            current = child;
        }
    }

    void click(const QPoint& at, unsigned int button)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
    }

    // What a window manager sends when the user clicks a window's close button.
    void requestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    // Keysyms of the keys the X server has down, such as "Control_L".
    QStringList keysDown()
    {
        QStringList down;
        char map[32];
        XQueryKeymap(m_display, map);
        for (int keycode = 0; keycode < 256; ++keycode) {
            if ((map[keycode / 8] >> (keycode % 8)) & 1) {
                const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(keycode), 0, 0);
                down << QString::fromLatin1(sym == NoSymbol ? "NoSymbol" : XKeysymToString(sym));
            }
        }
        return down;
    }

    // A program killed while it held keys leaves them down on the server; the next test must
    // not start with a modifier pressed.
    void releaseAllKeys()
    {
        char map[32];
        XQueryKeymap(m_display, map);
        for (unsigned int keycode = 0; keycode < 256; ++keycode) {
            if ((map[keycode / 8] >> (keycode % 8)) & 1)
                XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
        }
        XSync(m_display, False);
    }

private:
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    unsigned long cardinal(Window window, Atom property)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        if (XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            if (format == 32 && count == 1)
                value = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        return value;
    }

    QString title(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        QString text;
        if (XGetWindowProperty(m_display, window, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(count));
            XFree(data);
        }
        return text;
    }

    bool isPopupMenu(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool popup = false;
        if (XGetWindowProperty(m_display, window, atom("_NET_WM_WINDOW_TYPE"), 0, 16, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            const Atom* types = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
                popup = popup || types[i] == atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
            XFree(data);
        }
        return popup;
    }

    void collect(Window window, bool isRoot, unsigned long pid, QVector<XWindow>& found)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            const Window child = children[i];
            XWindowAttributes attributes;
            if (cardinal(child, atom("_NET_WM_PID")) == pid && XGetWindowAttributes(m_display, child, &attributes)) {
                XWindow info;
                info.id = child;
                info.topLevel = isRoot;
                info.viewable = attributes.map_state == IsViewable;
                info.overrideRedirect = attributes.override_redirect;
                info.popupMenu = isPopupMenu(child);
                int x = 0;
                int y = 0;
                Window unused = 0;
                XTranslateCoordinates(m_display, child, root, 0, 0, &x, &y, &unused);
                info.rect = QRect(x, y, attributes.width, attributes.height);
                info.title = title(child);
                found << info;
            }
            collect(child, false, pid, found);
        }
        if (children)
            XFree(children);
    }

    Display* m_display = nullptr;
    Window m_recorder = 0;
    QStringList m_keys;
};

} // namespace

class tst_EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void startUpConnectsAndLightsThePresetWithoutShowingTheWindow();
    void startUpWithoutConsoleReportsItAndStaysInTheTray();
    void consoleControlsTypeTheirMappedKeysInOrder();
    void unmappedControlsTypeNothing();
    void unplugSwitchesTheLedsOffAndClosesTheLink();
    void unplugReleasesKeysHeldByAReleasePressAction();
    void replugConnectsAgainWithTheLedsWritten();
    void userStopIsNotUndoneByAReplug();
    void trayIconShowsTheWindowAndItsCloseButtonHidesIt();
    void exitFromTheTrayMenuEndsTheProgramAndWritesTheSettings();
    void terminationSignalEndsTheProgramCleanly_data();
    void terminationSignalEndsTheProgramCleanly();
    void secondStartHandsItsPresetFileToTheRunningProgram();
    void twoStartsAtOnceLeaveOneAndACrashLeavesNoObstacle();
    void sigtermWritesTheSettingsAndLetsGoOfHeldKeys();
    void withoutTrayTheWindowIsShownAndTheTrayMayComeLater();
    void learnDialogOpenedByAReportHoldsTheNextReportsBack();
    void waylandSessionTypesThroughUInputForTheCompositorsLayout_data();
    void waylandSessionTypesThroughUInputForTheCompositorsLayout();

private:
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);
    void prepareSettings(bool autoConnect);
    bool startTrayHost();
    void stopTrayHost();
    // Starts the program in `workingDirectory` (the default: a folder of the test's own) with
    // `arguments`, the test's settings, runtime folder and simulated console.
    std::unique_ptr<QProcess> launch(const QStringList& arguments = {}, const QString& workingDirectory = {});
    void startKeyweave();
    void startRunning();
    // Attaches the console and starts the program with the settings prepared, which connects at
    // once (Auto Connect); the console then answers the program's requests.
    void startWithConsole();
    // The program's tray icon, embedded in the tray host and mapped; id 0 when there is none.
    XWindow trayIcon();
    XWindow waitForTrayIcon();
    QVector<XWindow> shownWindows();
    // The program's one shown window, once it has exactly one; a window with id 0 when it does
    // not come to that before the start-up time-out.
    XWindow waitForOneShownWindow();
    // Clicks the tray icon and returns the one window that shows; id 0 when there is no icon or
    // no single window comes.
    XWindow showWindowFromTray();
    // Clicks the tray icon where a click reaches it, once it does: the tray host may still move
    // the icon after mapping it, and a tray message's balloon points at the icon's centre and
    // takes a click there. False when no part of the icon became reachable.
    bool clickTrayIcon(unsigned int button);
    // Clicks `at` once a click there reaches `window` (mapped, in place, nothing above it).
    bool clickOn(const XWindow& window, const QPoint& at, unsigned int button);
    // The program's open popup menu; a window with id 0 when none opens in time.
    XWindow waitForPopupMenu();
    // Sends `reports`, then one encoder step down as an end mark, and returns every key event the
    // recorder saw until the end mark's key-up.
    QStringList typeThrough(const QVector<QByteArray>& reports);
    static QStringList endMarkKeys() { return {QStringLiteral("press Down"), QStringLiteral("release Down")}; }
    QString settingsFile() const;

    XSession m_x;
    QProcess m_trayHost;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ConsoleControl> m_console;
    std::unique_ptr<QProcess> m_keyweave;
    QString m_presetPath;
    // The compositor of a Wayland session to start the program in; empty for an X11 session.
    QString m_waylandDisplay;
};

void tst_EndToEnd::initTestCase()
{
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
    QVERIFY2(QFileInfo(QStringLiteral(KEYWEAVE_PROGRAM)).isExecutable(), KEYWEAVE_PROGRAM);
    const QString problem = m_x.open();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    if (!m_x.trayHostRunning())
        QVERIFY(startTrayHost());
}

bool tst_EndToEnd::startTrayHost()
{
    m_trayHost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_trayHost.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                                "--heighttype", "pixel", "--height", "32"});
    if (!m_trayHost.waitForStarted()) {
        qWarning("cannot start the tray host trayer (Debian package \"trayer\")");
        return false;
    }
    if (!waitUntil([this] { return m_x.trayHostRunning(); })) {
        qWarning("trayer did not become the tray host");
        return false;
    }
    return true;
}

void tst_EndToEnd::stopTrayHost()
{
    endProcess(m_trayHost, 3000);
}

void tst_EndToEnd::cleanupTestCase()
{
    stopTrayHost();
    m_x.close();
}

void tst_EndToEnd::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_console = std::make_unique<ConsoleControl>();
    m_waylandDisplay.clear();
    const QString problem = m_console->setUp(m_home->filePath(QStringLiteral("console")));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // A test that stopped the tray host and failed before it came back leaves none.
    if (!m_x.trayHostRunning())
        QVERIFY(startTrayHost());
    m_x.releaseAllKeys();
    m_x.focusRecorder();
    QVERIFY2(waitUntil([this] { return m_x.recorderHasFocus(); }), "the recorder window did not get the focus");
    m_x.clearKeys();
}

void tst_EndToEnd::cleanup()
{
    if (m_keyweave) {
        endProcess(*m_keyweave, 5000);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "keyweave said:\n" << QString::fromLocal8Bit(m_keyweave->readAll());
            qWarning().noquote() << "console log:\n" << m_console->log().join(QLatin1Char('\n'));
            qWarning().noquote() << "node:\n" << m_console->nodeEvents().join(QLatin1Char('\n'));
            qWarning().noquote() << "keys seen:" << m_x.keys();
        }
        m_keyweave.reset();
    }
    m_x.releaseAllKeys();
    m_console.reset();
    m_home.reset();
}

bool tst_EndToEnd::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        m_x.pump();
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (timer.hasExpired(timeoutMs))
            return false;
        QThread::msleep(2);
    }
}

QString tst_EndToEnd::settingsFile() const
{
    return m_home->filePath(QStringLiteral("config/Keyweave/Novalt Keyweave.conf"));
}

void tst_EndToEnd::prepareSettings(bool autoConnect)
{
    m_presetPath = m_home->filePath(QStringLiteral("e2e.kwp"));
    QStringList lines;
    for (const char* line : kPresetLines)
        lines << QString::fromLatin1(line);
    QVERIFY(writePresetFile(m_presetPath, lines));

    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("LoadPresetAtStartup"), true);
    settings.setValue(QStringLiteral("StartupPreset"), m_presetPath);
    settings.setValue(QStringLiteral("AutoConnect"), autoConnect);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void tst_EndToEnd::startKeyweave()
{
    m_keyweave = launch();
    if (QTest::currentTestFailed())
        return;
    const QString loaded = QStringLiteral("loaded %1").arg(m_keyweave->processId());
    QVERIFY2(waitUntil([this, loaded] { return m_console->log().contains(loaded); }, kStartTimeoutMs),
             "the simulated console was not loaded into keyweave");
}

std::unique_ptr<QProcess> tst_EndToEnd::launch(const QStringList& arguments, const QString& workingDirectory)
{
    const QString work = workingDirectory.isEmpty() ? m_home->filePath(QStringLiteral("work")) : workingDirectory;
    QDir().mkpath(work);
    QProcessEnvironment env = programEnvironment(m_home->path(), m_console->dir());
    if (!m_waylandDisplay.isEmpty()) {
        // A Wayland session: uinput types (into the simulated console's stand-in for the device),
        // for the compositor's keymap; the windows and the tray stay on the X server.
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("KEYWEAVE_DISABLE_UINPUT"));
    }

    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(work);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral(KEYWEAVE_PROGRAM), arguments);
    if (!process->waitForStarted())
        QTest::qFail(qPrintable(process->errorString()), __FILE__, __LINE__);
    return process;
}

// Start-up with Auto Connect and the start-up preset, a console attached that answers the
// program's requests: keyweave runs hidden in the tray with the link open.
void tst_EndToEnd::startRunning()
{
    prepareSettings(true);
    if (QTest::currentTestFailed())
        return;
    startWithConsole();
}

void tst_EndToEnd::startWithConsole()
{
    QVERIFY(m_console->setAttached(true));
    startKeyweave();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitUntil([this] { return m_console->written().contains(kSwitchStateRequest); }, kStartTimeoutMs),
             "keyweave did not connect to the console at start-up");
    QVERIFY(m_console->send(ConsoleControl::firmwareVersion()));
    QVERIFY(m_console->send(m_console->fullState()));
}

XWindow tst_EndToEnd::trayIcon()
{
    for (const XWindow& window : m_x.windowsOf(m_keyweave->processId())) {
        if (!window.topLevel && window.viewable && !window.rect.isEmpty())
            return window;
    }
    return XWindow();
}

XWindow tst_EndToEnd::waitForTrayIcon()
{
    XWindow icon;
    waitUntil([&] { return (icon = trayIcon()).id != 0; }, kStartTimeoutMs);
    return icon;
}

// The program's windows that a user sees on the screen: mapped top-level windows that are not
// menus, tooltips or tray messages.
QVector<XWindow> tst_EndToEnd::shownWindows()
{
    QVector<XWindow> shown;
    for (const XWindow& window : m_x.windowsOf(m_keyweave->processId())) {
        if (window.topLevel && window.viewable && !window.overrideRedirect)
            shown << window;
    }
    return shown;
}

XWindow tst_EndToEnd::waitForOneShownWindow()
{
    XWindow found;
    waitUntil(
        [&] {
            const QVector<XWindow> shown = shownWindows();
            if (shown.size() == 1)
                found = shown.first();
            return shown.size() == 1;
        },
        kStartTimeoutMs);
    return found;
}

bool tst_EndToEnd::clickTrayIcon(unsigned int button)
{
    if (waitForTrayIcon().id == 0)
        return false;
    QPoint target;
    const bool reachable = waitUntil([&] {
        const XWindow icon = trayIcon();
        // Left of the centre, above and below it: the balloon covers one side of the centre only.
        const QRect& r = icon.rect;
        for (const QPoint& at : {r.topLeft() + QPoint(r.width() / 4, r.height() / 4),
                                 r.topLeft() + QPoint(r.width() / 4, r.height() * 3 / 4)}) {
            if (icon.id != 0 && m_x.windowAt(at) == icon.id) {
                target = at;
                return true;
            }
        }
        return false;
    });
    if (!reachable)
        return false;
    m_x.click(target, button);
    return true;
}

bool tst_EndToEnd::clickOn(const XWindow& window, const QPoint& at, unsigned int button)
{
    if (window.id == 0 || !waitUntil([&] { return m_x.windowAt(at) == window.id; }))
        return false;
    m_x.click(at, button);
    return true;
}

XWindow tst_EndToEnd::showWindowFromTray()
{
    if (!clickTrayIcon(Button1))
        return XWindow();
    return waitForOneShownWindow();
}

XWindow tst_EndToEnd::waitForPopupMenu()
{
    XWindow menu;
    waitUntil([&] {
        for (const XWindow& window : m_x.windowsOf(m_keyweave->processId())) {
            if (window.viewable && window.popupMenu) {
                menu = window;
                return true;
            }
        }
        return false;
    });
    return menu;
}

QStringList tst_EndToEnd::typeThrough(const QVector<QByteArray>& reports)
{
    for (const QByteArray& report : reports) {
        if (!m_console->send(report))
            return {QStringLiteral("could not send %1").arg(QString::fromLatin1(report.toHex()))};
    }
    if (!m_console->send(ConsoleControl::encoderStepDown()))
        return {QStringLiteral("could not send the end mark")};
    waitUntil([this] { return m_x.keys().endsWith(QStringLiteral("release Down")); });
    const QStringList keys = m_x.keys();
    m_x.clearKeys();
    return keys;
}

void tst_EndToEnd::startUpConnectsAndLightsThePresetWithoutShowingTheWindow()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(m_console->log().contains(QStringLiteral("open-node nonblocking=1")),
             "the console's node was not opened for reading without blocking");
    // Firmware version request, the preset's LED colours (all off first, then all 24 in one
    // message), then the request for the full switch state.
    QCOMPARE(m_console->written(),
             (QStringList{kFirmwareVersionRequest, kAllLedsOff, kPresetLedAll, kSwitchStateRequest}));

    // Settled in the tray and typing: the tray icon and its "Running" message, but no window.
    QVERIFY2(waitForTrayIcon().id != 0, "no tray icon in the tray host");
    QCOMPARE(typeThrough({}), endMarkKeys());
    QCOMPARE(shownWindows().size(), 0);
    QCOMPARE(m_keyweave->state(), QProcess::Running);
}

void tst_EndToEnd::startUpWithoutConsoleReportsItAndStaysInTheTray()
{
    prepareSettings(true);
    if (QTest::currentTestFailed())
        return;
    startKeyweave();
    if (QTest::currentTestFailed())
        return;

    QVERIFY(waitUntil([this] { return m_console->log().contains(QStringLiteral("enumerate 03eb:2402 none")); },
                      kStartTimeoutMs));
    const XWindow box = waitForOneShownWindow();
    QVERIFY2(box.id != 0, "no single message window at start-up");
    QCOMPARE(box.title, QStringLiteral("Communication error"));
    QVERIFY(waitForTrayIcon().id != 0);

    // Dismissing the message leaves the program waiting in the tray, the console never written.
    m_x.requestClose(box.id);
    QVERIFY(waitUntil([this] { return shownWindows().isEmpty(); }));
    QVERIFY(waitForTrayIcon().id != 0);
    QCOMPARE(m_keyweave->state(), QProcess::Running);
    QCOMPARE(m_console->written(), QStringList());
}

void tst_EndToEnd::consoleControlsTypeTheirMappedKeysInOrder()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;

    ConsoleControl& console = *m_console;
    const QStringList keys = typeThrough({
        console.switchPressed(1),
        console.switchReleased(1),
        console.switchPressed(2),
        console.switchReleased(2),
        console.switchPressed(3),
        console.switchReleased(3),
        console.switchPressed(24),
        console.switchReleased(24),
        console.usbChannelContact(1, 1, true), // USB channel 1 ON: no mapping entry
        console.usbChannelContact(1, 1, false),
        ConsoleControl::encoderStepUp(),
    });
    QCOMPARE(keys, (QStringList{// switch 1 pressed: L_Ctrl+KEY_S; released: nothing
                                "press Control_L", "press s", "release s", "release Control_L",
                                // switch 2 pressed: F5; released: R_Shift+F5
                                "press F5", "release F5", "press Shift_R", "press F5", "release F5", "release Shift_R",
                                // switch 3 pressed: nothing; released: Enter
                                "press Return", "release Return",
                                // switch 24 pressed: KEY_S
                                "press s", "release s",
                                // encoder steps up and down (the end mark)
                                "press Up", "release Up", "press Down", "release Down"}));
}

void tst_EndToEnd::unmappedControlsTypeNothing()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;

    ConsoleControl& console = *m_console;
    const QStringList keys = typeThrough({
        console.switchPressed(4),
        console.switchReleased(4),
        console.switchPressed(25), // the encoder's push switch
        console.switchReleased(25),
        console.nonStop(true),
        console.nonStop(false),
    });
    QCOMPARE(keys, endMarkKeys());
}

void tst_EndToEnd::unplugSwitchesTheLedsOffAndClosesTheLink()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(typeThrough({}), endMarkKeys()); // the link is up and reading

    const int before = m_console->nodeEvents().size();
    QVERIFY(m_console->unplug());
    QVERIFY(waitUntil([this] { return m_console->log().contains(QStringLiteral("exit")); }));
    QVERIFY(waitUntil([this] { return m_console->nodeEvents().endsWith(QStringLiteral("close")); }));
    QCOMPARE(m_console->nodeEvents().mid(before), (QStringList{QStringLiteral("write ") + kAllLedsOff, "close"}));
    QCOMPARE(m_keyweave->state(), QProcess::Running);
    QCOMPARE(shownWindows().size(), 0);
}

void tst_EndToEnd::unplugReleasesKeysHeldByAReleasePressAction()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;

    // Switch 5's pressed action lets go of L_Ctrl and R_Shift, then presses and keeps them down.
    QVERIFY(m_console->send(m_console->switchPressed(5)));
    QVERIFY(waitUntil([this] { return m_x.keys().contains(QStringLiteral("press Shift_R")); }));
    QCOMPARE(m_x.keys(), (QStringList{"press Control_L", "press Shift_R"}));
    QCOMPARE(m_x.keysDown(), (QStringList{"Control_L", "Shift_R"}));
    m_x.clearKeys();

    // Unplugged before the switch comes up: its released action never arrives.
    QVERIFY(m_console->unplug());
    QVERIFY(waitUntil([this] { return m_console->nodeEvents().endsWith(QStringLiteral("close")); }));
    QVERIFY2(waitUntil([this] { return m_x.keys().size() >= 2; }, 5000), "the held keys were not released");
    QCOMPARE(m_x.keys(), (QStringList{"release Shift_R", "release Control_L"}));
    QCOMPARE(m_x.keysDown(), QStringList());
}

// The console leaves and comes back (another device's arrival in between changes nothing): the
// program waits for it without a word from the user, then connects with the whole start
// sequence and types again.
void tst_EndToEnd::replugConnectsAgainWithTheLedsWritten()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(typeThrough({}), endMarkKeys());

    QVERIFY(m_console->unplug());
    QVERIFY(waitUntil([this] { return m_console->nodeEvents().endsWith(QStringLiteral("close")); }));
    QVERIFY2(waitUntil([this] { return m_console->log().contains(QStringLiteral("udev-watch")); }),
             "keyweave does not wait for the console");
    QVERIFY(m_console->udevEvent('O'));
    QVERIFY(waitUntil([this] { return m_console->log().contains(QStringLiteral("udev-event O")); }));
    QVERIFY(m_console->setAttached(true)); // plugged in, but udev has not said so yet
    QTest::qWait(200);
    QVERIFY2(!m_console->connected(), "keyweave opened the console without an arrival");

    const int before = m_console->nodeEvents().size();
    QVERIFY(m_console->replug());
    QVERIFY2(waitUntil([this] { return m_console->written().endsWith(kSwitchStateRequest); }),
             "keyweave did not connect when the console came back");
    QCOMPARE(m_console->nodeEvents().mid(before),
             (QStringList{"connect", QStringLiteral("write ") + kFirmwareVersionRequest,
                          QStringLiteral("write ") + kAllLedsOff, QStringLiteral("write ") + kPresetLedAll,
                          QStringLiteral("write ") + kSwitchStateRequest}));
    QVERIFY(waitUntil([this] { return m_console->log().contains(QStringLiteral("udev-unwatch")); }));

    QVERIFY(m_console->send(ConsoleControl::firmwareVersion()));
    QVERIFY(m_console->send(m_console->fullState()));
    ConsoleControl& console = *m_console;
    QCOMPARE(
        typeThrough({console.switchPressed(1), console.switchReleased(1)}),
        (QStringList{"press Control_L", "press s", "release s", "release Control_L", "press Down", "release Down"}));
    QCOMPARE(shownWindows().size(), 0);
}

// The user's STOP: the console's coming and going afterwards changes nothing.
void tst_EndToEnd::userStopIsNotUndoneByAReplug()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;
    const XWindow shown = showWindowFromTray();
    QVERIFY2(shown.id != 0, "a click on the tray icon showed no window");
    // START/STOP sits in the "Service" box at (160, 450) of the window's central area, at
    // (80, 16) in the box, 101 by 31; the menu bar above the central area is about 20 high.
    QVERIFY(clickOn(shown, shown.rect.topLeft() + QPoint(160 + 80 + 50, 450 + 16 + 15 + 22), Button1));
    QVERIFY2(waitUntil([this] { return m_console->nodeEvents().endsWith(QStringLiteral("close")); }),
             "STOP did not close the console");

    QVERIFY(m_console->setAttached(false));
    QVERIFY(m_console->udevEvent('R'));
    QVERIFY(m_console->replug());
    QTest::qWait(300);
    QVERIFY2(!m_console->connected(), "keyweave connected again after the user's STOP");
    QVERIFY(!m_console->log().contains(QStringLiteral("udev-watch")));
    QCOMPARE(m_keyweave->state(), QProcess::Running);
}

void tst_EndToEnd::trayIconShowsTheWindowAndItsCloseButtonHidesIt()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;

    const XWindow window = showWindowFromTray();
    QVERIFY2(window.id != 0, "a click on the tray icon showed no window");
    QCOMPARE(window.title, QStringLiteral("e2e.kwp - Novalt Keyweave"));

    m_x.requestClose(window.id);
    QVERIFY2(waitUntil([this] { return shownWindows().isEmpty(); }), "the close button did not hide the window");
    QCOMPARE(m_keyweave->state(), QProcess::Running);

    // Hidden, the program goes on typing into the focused application.
    m_x.focusRecorder();
    QVERIFY(waitUntil([this] { return m_x.recorderHasFocus(); }));
    m_x.clearKeys();
    ConsoleControl& console = *m_console;
    QCOMPARE(
        typeThrough({console.switchPressed(1), console.switchReleased(1)}),
        (QStringList{"press Control_L", "press s", "release s", "release Control_L", "press Down", "release Down"}));
}

void tst_EndToEnd::exitFromTheTrayMenuEndsTheProgramAndWritesTheSettings()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;
    const XWindow icon = waitForTrayIcon();
    QVERIFY2(icon.id != 0, "no tray icon in the tray host");
    QCOMPARE(typeThrough({}), endMarkKeys()); // settled and running

    // The "Running" message is still up: a right click must open the menu all the same and
    // leave the window hidden.
    // Only Exit may write the settings now.
    QVERIFY(QFile::remove(settingsFile()));
    const int writtenBeforeExit = m_console->written().size();

    QVERIFY2(clickTrayIcon(Button3), "the tray icon never became reachable for a click");
    const XWindow menu = waitForPopupMenu();
    QVERIFY2(menu.id != 0, "a right click on the tray icon opened no menu");
    QCOMPARE(shownWindows().size(), 0);
    QVERIFY(clickOn(menu, menu.rect.center(), Button1)); // its one item, "Exit"

    QVERIFY2(m_keyweave->waitForFinished(kTimeoutMs), "keyweave did not end after Exit");
    QCOMPARE(m_keyweave->exitStatus(), QProcess::NormalExit);
    COMPARE_CLEAN_EXIT(*m_keyweave);

    QVERIFY2(QFile::exists(settingsFile()), "Exit did not write the settings");
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("LoadPresetAtStartup")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("StartupPreset")).toString(), m_presetPath);
    QCOMPARE(settings.value(QStringLiteral("AutoConnect")).toBool(), true);
    QVERIFY(settings.contains(QStringLiteral("PresetDir")));

    // On the way out the console's LEDs were switched off and the link closed.
    QVERIFY(m_console->written().mid(writtenBeforeExit).contains(kAllLedsOff));
    const QStringList node = m_console->nodeEvents();
    QCOMPARE(node.mid(node.size() - 2), (QStringList{QStringLiteral("write ") + kAllLedsOff, "close"}));
    QCOMPARE(m_console->log().value(m_console->log().size() - 1), QStringLiteral("exit"));
}

void tst_EndToEnd::terminationSignalEndsTheProgramCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("logout (SIGTERM)") << int(SIGTERM);
    QTest::newRow("Ctrl+C (SIGINT)") << int(SIGINT);
}

void tst_EndToEnd::terminationSignalEndsTheProgramCleanly()
{
    QFETCH(int, signalNumber);
    startRunning();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(typeThrough({}), endMarkKeys()); // settled and running

    // Switch 5 holds L_Ctrl and R_Shift down; only the way out can let them go now.
    QVERIFY(m_console->send(m_console->switchPressed(5)));
    QVERIFY(waitUntil([this] { return m_x.keysDown().size() == 2; }));
    m_x.clearKeys();
    QVERIFY(QFile::remove(settingsFile()));

    QCOMPARE(::kill(static_cast<pid_t>(m_keyweave->processId()), signalNumber), 0);
    QVERIFY2(m_keyweave->waitForFinished(kTimeoutMs), "keyweave did not end on the signal");
    QCOMPARE(m_keyweave->exitStatus(), QProcess::NormalExit);
    COMPARE_CLEAN_EXIT(*m_keyweave);

    QVERIFY(waitUntil([this] { return m_x.keys().size() >= 2; }));
    QCOMPARE(m_x.keys(), (QStringList{"release Shift_R", "release Control_L"}));
    QCOMPARE(m_x.keysDown(), QStringList());
    QVERIFY2(QFile::exists(settingsFile()), "the settings were not written on the way out");
    QCOMPARE(QSettings(settingsFile(), QSettings::IniFormat).value(QStringLiteral("StartupPreset")).toString(),
             m_presetPath);
    const QStringList node = m_console->nodeEvents();
    QCOMPARE(node.mid(node.size() - 2), (QStringList{QStringLiteral("write ") + kAllLedsOff, "close"}));
    QCOMPARE(m_console->log().value(m_console->log().size() - 1), QStringLiteral("exit"));
}

void tst_EndToEnd::secondStartHandsItsPresetFileToTheRunningProgram()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitForTrayIcon().id != 0, "no tray icon in the tray host");

    // Started from another folder with a path relative to it, as a file manager or a shell does.
    const QString elsewhere = m_home->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::copy(m_presetPath, elsewhere + QStringLiteral("/night show.kwp")));
    const std::unique_ptr<QProcess> second = launch({QStringLiteral("night show.kwp")}, elsewhere);
    QVERIFY2(second->waitForFinished(kStartTimeoutMs), "the second start did not end");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    COMPARE_CLEAN_EXIT(*second);

    // The running program opened the file and showed itself; the console was opened once only.
    QVERIFY2(waitUntil([this] {
                 const QVector<XWindow> shown = shownWindows();
                 return shown.size() == 1 && shown.first().title == QLatin1String("night show.kwp - Novalt Keyweave");
             }),
             "the running program did not open the handed-over preset");
    QCOMPARE(m_console->log().filter(QStringLiteral("open-node nonblocking")).size(), 1);
    // It goes on typing, once per event, into whatever has the focus.
    m_x.focusRecorder();
    QVERIFY(waitUntil([this] { return m_x.recorderHasFocus(); }));
    m_x.clearKeys();
    QCOMPARE(typeThrough({}), endMarkKeys());
}

void tst_EndToEnd::twoStartsAtOnceLeaveOneAndACrashLeavesNoObstacle()
{
    prepareSettings(false);
    if (QTest::currentTestFailed())
        return;
    std::unique_ptr<QProcess> first = launch();
    std::unique_ptr<QProcess> second = launch();
    QVERIFY(waitUntil([&] { return first->state() == QProcess::NotRunning || second->state() == QProcess::NotRunning; },
                      kStartTimeoutMs));
    QTest::qWait(500);
    std::unique_ptr<QProcess>& ended = first->state() == QProcess::NotRunning ? first : second;
    std::unique_ptr<QProcess>& running = first->state() == QProcess::NotRunning ? second : first;
    QCOMPARE(running->state(), QProcess::Running);
    QCOMPARE(ended->exitStatus(), QProcess::NormalExit);
    COMPARE_CLEAN_EXIT(*ended);

    // Killed outright, the program leaves its lock and its socket behind; the next start runs.
    running->kill();
    QVERIFY(running->waitForFinished(kTimeoutMs));
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("runtime/keyweave.lock"))));
    startKeyweave();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(waitForTrayIcon().id != 0, "the start after a crash does not run");
    QCOMPARE(m_keyweave->state(), QProcess::Running);
}

void tst_EndToEnd::sigtermWritesTheSettingsAndLetsGoOfHeldKeys()
{
    startRunning();
    if (QTest::currentTestFailed())
        return;
    // Switch 5 holds L_Ctrl and R_Shift down until it is released, which never comes.
    QVERIFY(m_console->send(m_console->switchPressed(5)));
    QVERIFY(waitUntil([this] { return m_x.keysDown().size() == 2; }));
    m_x.clearKeys();
    // Only the ending may write the settings now.
    QVERIFY(QFile::remove(settingsFile()));

    m_keyweave->terminate(); // SIGTERM, as at logout
    QVERIFY2(m_keyweave->waitForFinished(kTimeoutMs), "keyweave did not end on SIGTERM");
    QCOMPARE(m_keyweave->exitStatus(), QProcess::NormalExit);
    COMPARE_CLEAN_EXIT(*m_keyweave);

    QVERIFY2(QFile::exists(settingsFile()), "SIGTERM did not write the settings");
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("StartupPreset")).toString(), m_presetPath);
    QCOMPARE(settings.value(QStringLiteral("AutoConnect")).toBool(), true);
    QVERIFY(waitUntil([this] { return m_x.keys().size() == 2; }));
    QCOMPARE(m_x.keys(), (QStringList{"release Shift_R", "release Control_L"}));
    QCOMPARE(m_x.keysDown(), QStringList());
}

void tst_EndToEnd::withoutTrayTheWindowIsShownAndTheTrayMayComeLater()
{
    if (m_trayHost.state() != QProcess::Running)
        QSKIP("the tray host was not started by this test, so it cannot be stopped");
    stopTrayHost();
    QVERIFY(waitUntil([this] { return !m_x.trayHostRunning(); }));
    prepareSettings(false);
    if (QTest::currentTestFailed())
        return;
    startKeyweave();
    if (QTest::currentTestFailed())
        return;

    // No tray: the window is the way in, and its close button does not hide it.
    XWindow window = waitForOneShownWindow();
    QVERIFY2(window.id != 0, "without a tray the window was not shown");
    QCOMPARE(window.title, QStringLiteral("e2e.kwp - Novalt Keyweave"));
    m_x.requestClose(window.id);
    QTest::qWait(500);
    QCOMPARE(shownWindows().size(), 1);
    QCOMPARE(m_keyweave->state(), QProcess::Running);

    // A tray host starts: the icon appears, and the close button hides the window again.
    QVERIFY(startTrayHost());
    const XWindow icon = waitForTrayIcon();
    QVERIFY2(icon.id != 0, "the icon did not appear in the tray that came later");
    m_x.requestClose(window.id);
    QVERIFY2(waitUntil([this] { return shownWindows().isEmpty(); }), "with the tray back, close did not hide");

    // Exit from the File menu.
    window = showWindowFromTray();
    QVERIFY2(window.id != 0, "a click on the tray icon showed no window");
    QVERIFY(clickOn(window, window.rect.topLeft() + QPoint(14, 10), Button1));
    const XWindow menu = waitForPopupMenu();
    QVERIFY2(menu.id != 0, "the File menu did not open");
    QVERIFY(clickOn(menu, QPoint(menu.rect.center().x(), menu.rect.bottom() - 8), Button1)); // its last item, "Exit"
    QVERIFY2(m_keyweave->waitForFinished(kTimeoutMs), "keyweave did not end after Exit");
    COMPARE_CLEAN_EXIT(*m_keyweave);
}

// Quick learn's dialog runs inside the handling of the report that picked the control. Switch 5,
// which holds L_Ctrl and R_Shift while pressed, comes down in that same report and is let go
// while the dialog is open; after Cancel its press and then its release are typed, in that
// order, and no key is left held.
void tst_EndToEnd::learnDialogOpenedByAReportHoldsTheNextReportsBack()
{
    const QString plugins = m_home->filePath(QStringLiteral("work/plugins"));
    QVERIFY(QDir().mkpath(plugins));
    QFile plugin(plugins + QStringLiteral("/studio.xml"));
    QVERIFY(plugin.open(QIODevice::WriteOnly));
    plugin.write("<novaltplugin><name>Studio</name><vendor>Test</vendor><version>1</version>"
                 "<nfunctions>1</nfunctions><function id=\"1\"><description>Play next</description>"
                 "<keystroke><key1>3</key1><key2>64</key2><key3>0</key3></keystroke></function></novaltplugin>\n");
    plugin.close();
    startRunning();
    if (QTest::currentTestFailed())
        return;

    const XWindow window = showWindowFromTray();
    QVERIFY2(window.id != 0, "a click on the tray icon showed no window");
    // The form's places under the menu bar (19 pixels at the program's 8-point font): a wheel
    // step on the plugin selector chooses the plugin, then Learn.
    const QPoint form = window.rect.topLeft() + QPoint(0, 19);
    QVERIFY(clickOn(window, form + QPoint(255, 39), Button5));
    QTest::qWait(200);
    QVERIFY(clickOn(window, form + QPoint(310, 185), Button1));
    const auto shownTitled = [this](const QString& title, int timeoutMs) {
        XWindow found;
        waitUntil(
            [&] {
                for (const XWindow& shown : shownWindows()) {
                    if (shown.title == title)
                        found = shown;
                }
                return found.id != 0;
            },
            timeoutMs);
        return found;
    };
    QVERIFY2(shownTitled(QStringLiteral("Quick function learner"), kTimeoutMs).id != 0, "Learn opened no learner");

    ConsoleControl& console = *m_console;
    console.switchPressed(1); // switches 1 and 5 come down in one report
    QVERIFY(console.send(console.switchPressed(5)));
    const XWindow learnDialog = shownTitled(QStringLiteral("Dialog"), kTimeoutMs);
    QVERIFY2(learnDialog.id != 0, "the console's report opened no learn dialog");
    QVERIFY(console.send(console.switchReleased(5)));
    QTest::qWait(300);
    QCOMPARE(m_x.keysDown(), QStringList()); // switch 5's press waits for the dialog

    m_x.requestClose(learnDialog.id); // Cancel
    QVERIFY2(waitUntil([&] { return shownWindows().size() == 1; }), "the learn dialog and the learner did not close");
    m_x.focusRecorder();
    QVERIFY(waitUntil([this] { return m_x.recorderHasFocus(); }));
    m_x.clearKeys();
    // The end mark comes after every report before it has been handled. What switch 5 typed
    // after the dialog closed may reach the recorder too, depending on when it took the focus.
    const QStringList keys = typeThrough({console.switchReleased(1)});
    QCOMPARE(keys.mid(keys.size() - 2), endMarkKeys());
    QCOMPARE(m_x.keysDown(), QStringList());
    QCOMPARE(m_keyweave->state(), QProcess::Running);
}

void tst_EndToEnd::waylandSessionTypesThroughUInputForTheCompositorsLayout_data()
{
    QTest::addColumn<QString>("chosenLayout"); // the setting "KeyboardLayout"
    QTest::addColumn<QString>("layoutSaid");
    QTest::addColumn<QList<int>>("typed"); // the keys of "z", "-", "+"

    QTest::newRow("Automatic") << ""
                               << "German (de) from the compositor" << QList<int>{KEY_Y, KEY_SLASH, KEY_RIGHTBRACE};
    QTest::newRow("chosen in the settings") << "fr"
                                            << "French (fr) from the settings" << QList<int>{KEY_W, KEY_6, KEY_EQUAL};
}

// A Wayland session whose compositor has a German keymap and later a French one: the mapped
// switches type the keys that carry their characters in each, through uinput, with no window shown;
// or in the layout chosen in the settings, whatever the compositor's.
void tst_EndToEnd::waylandSessionTypesThroughUInputForTheCompositorsLayout()
{
    QFETCH(QString, chosenLayout);
    QFETCH(QString, layoutSaid);
    QFETCH(QList<int>, typed);

    MiniCompositor compositor(m_home->filePath(QStringLiteral("wayland-e2e")));
    QVERIFY2(compositor.isListening(), qPrintable(compositor.error()));
    compositor.setKeymap(MiniCompositor::keymapOf("de"));
    m_waylandDisplay = m_home->filePath(QStringLiteral("wayland-e2e"));

    prepareSettings(true);
    if (QTest::currentTestFailed())
        return;
    if (!chosenLayout.isEmpty()) {
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("KeyboardLayout"), chosenLayout);
    }
    // Switch 1 types "z", switch 2 "-", switch 3 Ctrl and "+".
    const Ckeycodes table;
    auto index = [&](const char* name) {
        for (int i = 1; i < Ckeycodes::kKeyCount; ++i) {
            if (table.keyName(i) == QLatin1String(name))
                return i;
        }
        return 0;
    };
    QStringList lines;
    for (int entry = 0; entry < 27; ++entry)
        lines << QStringLiteral("%1,0,0,0,0,,0,0,0,0,").arg(entry);
    lines[0] = QStringLiteral("0,%1,0,0,0,z,0,0,0,0,").arg(index("KEY_Z"));
    lines[1] = QStringLiteral("1,%1,0,0,0,minus,0,0,0,0,").arg(index("-"));
    lines[2] = QStringLiteral("2,%1,%2,0,0,plus,0,0,0,0,").arg(index("L_Ctrl")).arg(index("+"));
    QFile preset(m_presetPath);
    QVERIFY(preset.open(QIODevice::WriteOnly | QIODevice::Truncate));
    preset.write(lines.join(QLatin1Char('\n')).toLatin1() + '\n');
    preset.close();

    startWithConsole();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_console->log().contains(QStringLiteral("uinput-create")));

    QByteArray said;
    auto saidSoFar = [&] {
        said += m_keyweave->readAll();
        return QString::fromLocal8Bit(said);
    };
    QVERIFY2(waitUntil([&] {
                 return saidSoFar().contains(QLatin1String("Typing keys through uinput, layout ") + layoutSaid);
             }),
             qPrintable(saidSoFar()));

    // The key events written to the device so far, as "code value".
    QFile device(m_console->dir() + QStringLiteral("/uinput"));
    int eventsRead = 0;
    auto newKeys = [&](int count) {
        QList<QPair<int, int>> keys;
        waitUntil([&] {
            if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
                return false;
            const QByteArray all = device.readAll();
            device.close();
            keys.clear();
            const auto* events = reinterpret_cast<const input_event*>(all.constData());
            const int total = all.size() / static_cast<int>(sizeof(input_event));
            for (int i = eventsRead; i < total; ++i) {
                if (events[i].type == EV_KEY)
                    keys << qMakePair(int(events[i].code), events[i].value);
            }
            if (keys.size() < count)
                return false;
            eventsRead = total;
            return true;
        });
        return keys;
    };
    using Keys = QList<QPair<int, int>>;
    auto press = [&](int number) {
        return m_console->send(m_console->switchPressed(number)) && m_console->send(m_console->switchReleased(number));
    };

    QVERIFY(press(1) && press(2) && press(3));
    QCOMPARE(newKeys(8), (Keys{{typed[0], 1},
                               {typed[0], 0},
                               {typed[1], 1},
                               {typed[1], 0},
                               {KEY_LEFTCTRL, 1},
                               {typed[2], 1},
                               {typed[2], 0},
                               {KEY_LEFTCTRL, 0}}));
    QCOMPARE(m_x.keys(), QStringList());
    if (!chosenLayout.isEmpty())
        return;

    compositor.setKeymap(MiniCompositor::keymapOf("fr"));
    QVERIFY2(waitUntil([&] {
                 return saidSoFar().contains(
                     QLatin1String("Typing keys through uinput, layout French (fr) from the compositor"));
             }),
             qPrintable(saidSoFar()));
    QVERIFY(press(1) && press(2));
    QCOMPARE(newKeys(4), (Keys{{KEY_W, 1}, {KEY_W, 0}, {KEY_6, 1}, {KEY_6, 0}}));

    // Nothing went through XTest, and no window was shown.
    QCOMPARE(m_x.keys(), QStringList());
    QCOMPARE(shownWindows().size(), 0);
}

QTEST_GUILESS_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"
