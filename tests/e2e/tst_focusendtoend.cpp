// SPDX-License-Identifier: GPL-3.0-or-later
// The built program following the focused application, end to end: on an X server of the test's
// own with a real EWMH window manager (Debian's openbox) and a tray host, a simulated console
// preloaded into the program (fakeconsole.cpp), and two application windows of different WM_CLASS
// that record the keys they receive. The focus moves as a pager or `wmctrl -a` moves it: a
// _NET_ACTIVE_WINDOW request to the window manager.
#include "consolecontrol.h"
#include "ownxserver.h"
#include "programsetup.h"
#include "x11test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <memory>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kTimeoutMs = 10000;
const char kSwitchStateRequest[] = "000245000000000000";
// All switch LEDs in one message: switch 1 pressed only (the start-up preset), and switches 1
// and 5 with both actions (the playout program's preset).
const char kStartupLeds[] = "000804020000000000";
const char kPlayoutLeds[] = "000804030300000000";
// Switch 1's LED blinking in colour code 2 against off, speed code 2; then its colour again.
const char kSwitch1Blink[] = "000603010200020000";
const char kSwitch1Steady[] = "000402010200000000";

// Preset lines: index, pressed keys 1-3, order, description, released keys 1-3, order,
// description. Key indexes: 3 L_Ctrl, 30 F5, 69 KEY_S; order 1 is "Release -> Press".
const QStringList kStartupPreset{QStringLiteral("0,69,0,0,0,Save,0,0,0,0,")};
const QStringList kPlayoutPreset{QStringLiteral("0,30,0,0,0,Play,30,0,0,0,Stop"),
                                 QStringLiteral("4,3,0,0,1,Hold,3,0,0,0,Let go")};

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

class tst_FocusEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void presetsFollowTheFocusedApplication();
    void guardHoldsKeysBackAndLetsThemThrough();

private:
    bool startHelper(QProcess& process, const QString& program, const QStringList& arguments,
                     const std::function<bool()>& ready);
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);
    Window createApplicationWindow(const char* instance, const char* className);
    // Asks the window manager to activate `window`, as `wmctrl -a` does, and waits until it has.
    bool activate(Window window);
    void pumpKeys();
    // Writes the settings (with `focus` added) and starts the program with the console attached,
    // waiting until it has connected.
    void startKeyweave(const std::function<void(QSettings&)>& focus);
    QString writePreset(const QString& name, const QStringList& lines);
    // Waits until the program has written `report` since `from` reports.
    bool waitForWritten(const QString& report, int from);

    Display* m_display = nullptr;
    QProcess m_windowManager;
    QProcess m_trayHost;
    Window m_playout = 0;
    Window m_browser = 0;
    QMap<Window, QStringList> m_keys;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ConsoleControl> m_console;
    std::unique_ptr<QProcess> m_keyweave;
};

bool tst_FocusEndToEnd::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pumpKeys();
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (timer.hasExpired(timeoutMs))
            return false;
        QThread::msleep(2);
    }
}

bool tst_FocusEndToEnd::startHelper(QProcess& process, const QString& program, const QStringList& arguments,
                                    const std::function<bool()>& ready)
{
    return X11Test::startDesktopProgram(process, program, arguments) && waitUntil(ready);
}

void tst_FocusEndToEnd::initTestCase()
{
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
    QVERIFY2(QFileInfo(QStringLiteral(KEYWEAVE_PROGRAM)).isExecutable(), KEYWEAVE_PROGRAM);
    XSetErrorHandler(ignoreXError);
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    // A held key must not turn into repeated key events while a test looks.
    XAutoRepeatOff(m_display);

    QVERIFY2(startHelper(m_windowManager, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")},
                         [&] { return X11Test::windowManagerRuns(m_display); }),
             "openbox (Debian package openbox) did not start on the test's X server");
    const QByteArray tray = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(m_display));
    QVERIFY2(
        startHelper(
            m_trayHost, QStringLiteral("trayer"),
            {"--edge", "top", "--align", "right", "--widthtype", "request", "--heighttype", "pixel", "--height", "32"},
            [&] { return XGetSelectionOwner(m_display, X11Test::atom(m_display, tray.constData())) != 0; }),
        "the tray host trayer did not start");

    m_playout = createApplicationWindow("onair", "Playout");
    m_browser = createApplicationWindow("navigator", "Browser");
    QVERIFY(m_playout != 0 && m_browser != 0);
}

void tst_FocusEndToEnd::cleanupTestCase()
{
    for (QProcess* process : {&m_trayHost, &m_windowManager})
        endProcess(*process, 3000);
    if (m_display) {
        XAutoRepeatOn(m_display);
        XCloseDisplay(m_display);
    }
}

Window tst_FocusEndToEnd::createApplicationWindow(const char* instance, const char* className)
{
    const Window window = X11Test::createClassWindow(m_display, instance, className, 50, 100, 300, 200);
    XStoreName(m_display, window, className);
    XSelectInput(m_display, window, KeyPressMask | KeyReleaseMask);
    // The window manager activates only windows it manages, which it marks with WM_STATE. One that
    // has just started may let a first mapping pass unmanaged: the window is mapped again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        XMapWindow(m_display, window);
        XFlush(m_display);
        if (waitUntil([&] { return X11Test::hasProperty(m_display, window, "WM_STATE"); }, 3000))
            return window;
        XUnmapWindow(m_display, window);
        XSync(m_display, False);
    }
    return 0;
}

bool tst_FocusEndToEnd::activate(Window window)
{
    X11Test::requestActivation(m_display, window);
    return waitUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == window;
    });
}

void tst_FocusEndToEnd::pumpKeys()
{
    if (!m_display)
        return;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
        if (event.type == KeyPress || event.type == KeyRelease) {
            const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(event.xkey.keycode), 0, 0);
            m_keys[event.xkey.window] << QStringLiteral("%1 %2").arg(
                event.type == KeyPress ? "press" : "release", sym == NoSymbol ? "NoSymbol" : XKeysymToString(sym));
        }
    }
}

void tst_FocusEndToEnd::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_console = std::make_unique<ConsoleControl>();
    const QString problem = m_console->setUp(m_home->filePath(QStringLiteral("console")));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(m_console->setAttached(true));
    QVERIFY2(activate(m_browser), "the browser window did not get the focus");
    XSync(m_display, False);
    pumpKeys();
    m_keys.clear();
}

void tst_FocusEndToEnd::cleanup()
{
    if (m_keyweave) {
        endProcess(*m_keyweave, 5000);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << "keyweave said:\n" << QString::fromLocal8Bit(m_keyweave->readAll());
            qWarning().noquote() << "written:" << m_console->written().join(QLatin1Char(' '));
            qWarning() << "playout keys:" << m_keys.value(m_playout) << "browser keys:" << m_keys.value(m_browser);
        }
        m_keyweave.reset();
    }
    m_console.reset();
    m_home.reset();
}

QString tst_FocusEndToEnd::writePreset(const QString& name, const QStringList& lines)
{
    const QString path = m_home->filePath(name);
    return writePresetFile(path, lines) ? path : QString();
}

void tst_FocusEndToEnd::startKeyweave(const std::function<void(QSettings&)>& focus)
{
    const QString startup = writePreset(QStringLiteral("startup.kwp"), kStartupPreset);
    QVERIFY(!startup.isEmpty());
    {
        QSettings settings(m_home->filePath(QStringLiteral("config/Keyweave/Novalt Keyweave.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("LoadPresetAtStartup"), true);
        settings.setValue(QStringLiteral("StartupPreset"), startup);
        settings.setValue(QStringLiteral("AutoConnect"), true);
        focus(settings);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    const QString work = m_home->filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QProcessEnvironment env = programEnvironment(m_home->path(), m_console->dir());

    m_keyweave = std::make_unique<QProcess>();
    m_keyweave->setProcessEnvironment(env);
    m_keyweave->setWorkingDirectory(work);
    m_keyweave->setProcessChannelMode(QProcess::MergedChannels);
    m_keyweave->start(QStringLiteral(KEYWEAVE_PROGRAM), QStringList());
    QVERIFY2(m_keyweave->waitForStarted(), qPrintable(m_keyweave->errorString()));
    QVERIFY2(waitUntil([this] { return m_console->written().contains(kSwitchStateRequest); }, kStartTimeoutMs),
             "keyweave did not connect to the console at start-up");
    QVERIFY(m_console->send(ConsoleControl::firmwareVersion()));
    QVERIFY(m_console->send(m_console->fullState()));
}

bool tst_FocusEndToEnd::waitForWritten(const QString& report, int from)
{
    return waitUntil([&] { return m_console->written().mid(from).contains(report); });
}

void tst_FocusEndToEnd::presetsFollowTheFocusedApplication()
{
    const QString playoutPreset = writePreset(QStringLiteral("playout.kwp"), kPlayoutPreset);
    startKeyweave([&](QSettings& settings) {
        settings.beginWriteArray(QStringLiteral("ApplicationPresets"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("Application"), QStringLiteral("playout"));
        settings.setValue(QStringLiteral("Preset"), playoutPreset);
        settings.endArray();
    });
    if (QTest::currentTestFailed())
        return;
    const QStringList save{QStringLiteral("press s"), QStringLiteral("release s")};
    const QStringList play{QStringLiteral("press F5"), QStringLiteral("release F5")};

    // The browser has no entry: the start-up preset types.
    QVERIFY(m_console->send(m_console->switchPressed(1)));
    QVERIFY(m_console->send(m_console->switchReleased(1)));
    QVERIFY(waitUntil([&] { return m_keys.value(m_browser) == save; }));

    // The playout program's preset once the focus is there: its LEDs, then its keys, released
    // action included.
    int from = m_console->written().size();
    QVERIFY(activate(m_playout));
    QVERIFY2(waitForWritten(kPlayoutLeds, from), "the playout program's preset was not switched to");
    QVERIFY(m_console->send(m_console->switchPressed(1)));
    QVERIFY(m_console->send(m_console->switchReleased(1)));
    QVERIFY(waitUntil([&] { return m_keys.value(m_playout) == play + play; }));

    // A key held by a "Release -> Press" action is let go before the switch back, and the switch's
    // release after the focus change types nothing.
    QVERIFY(m_console->send(m_console->switchPressed(5)));
    QVERIFY(waitUntil([&] { return m_keys.value(m_playout).endsWith(QStringLiteral("press Control_L")); }));
    from = m_console->written().size();
    QVERIFY(activate(m_browser));
    QVERIFY2(waitForWritten(kStartupLeds, from), "the start-up preset did not come back");
    QVERIFY(m_console->send(m_console->switchReleased(5)));
    QVERIFY(m_console->send(m_console->switchPressed(1)));
    QVERIFY(m_console->send(m_console->switchReleased(1)));
    QVERIFY(waitUntil([&] { return m_keys.value(m_browser).size() >= 5; }));
    QCOMPARE(m_keys.value(m_browser), save + QStringList{QStringLiteral("release Control_L")} + save);
    char keymap[32] = {};
    XQueryKeymap(m_display, keymap);
    QVERIFY2(std::all_of(std::begin(keymap), std::end(keymap), [](char bits) { return bits == 0; }),
             "a key stayed down");
}

void tst_FocusEndToEnd::guardHoldsKeysBackAndLetsThemThrough()
{
    const QString playoutPreset = writePreset(QStringLiteral("playout.kwp"), kPlayoutPreset);
    startKeyweave([&](QSettings& settings) {
        settings.setValue(QStringLiteral("TypeOnlyInto"), QStringLiteral("Playout"));
        // The preset's LEDs tell the test when the program has seen the focus move.
        settings.beginWriteArray(QStringLiteral("ApplicationPresets"), 1);
        settings.setArrayIndex(0);
        settings.setValue(QStringLiteral("Application"), QStringLiteral("onair"));
        settings.setValue(QStringLiteral("Preset"), playoutPreset);
        settings.endArray();
    });
    if (QTest::currentTestFailed())
        return;

    // The browser has the focus: nothing typed, the switch's LED blinks, then shows its colour.
    int from = m_console->written().size();
    QVERIFY(m_console->send(m_console->switchPressed(1)));
    QVERIFY(m_console->send(m_console->switchReleased(1)));
    QVERIFY2(waitForWritten(kSwitch1Blink, from), "switch 1's LED did not blink");
    QVERIFY2(waitForWritten(kSwitch1Steady, from), "switch 1's LED did not come back");
    XSync(m_display, False);
    pumpKeys();
    QCOMPARE(m_keys.value(m_browser), QStringList());

    // In the playout program the keys come through; a press typed there has its release typed
    // although the focus has moved on meanwhile.
    from = m_console->written().size();
    QVERIFY(activate(m_playout));
    QVERIFY(waitForWritten(kPlayoutLeds, from));
    QVERIFY(m_console->send(m_console->switchPressed(1)));
    QVERIFY(waitUntil([&] { return m_keys.value(m_playout).size() == 2; }));
    QCOMPARE(m_keys.value(m_playout), (QStringList{QStringLiteral("press F5"), QStringLiteral("release F5")}));
    QCOMPARE(m_keys.value(m_browser), QStringList());
}

QTEST_GUILESS_MAIN(tst_FocusEndToEnd)
#include "tst_focusendtoend.moc"
