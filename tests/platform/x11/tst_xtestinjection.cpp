// SPDX-License-Identifier: GPL-3.0-or-later
// Types through the XTest backend into a plain Xlib window of the test's own X server and
// checks what the window receives, the way a focused application would.
#include "core/keyboard/heldkeytracker.h"
#include "core/mapping/ckeycodes.h"
#include "core/mapping/keystrokeoutput.h"
#include "core/mapping/mappingentry.h"
#include "ownxserver.h"
#include "platform/keyinjectorfactory.h"
#include "platform/x11/xtestkeyinjector.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>
#include <QtTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>

#include <dlfcn.h>
#include <sys/uio.h>

namespace {

// The writes of this process to its sockets, but for the ones to `unCountedFd`. libxcb, below
// Xlib, hands every batch of requests to the X server in one writev(), so while only the backend
// talks to the server these are its writes.
std::atomic<int> writesCounted{0};
std::atomic<int> unCountedFd{-1};

} // namespace

extern "C" ssize_t writev(int fd, const struct iovec* iov, int count)
{
    using Writev = ssize_t (*)(int, const struct iovec*, int);
    static const auto next = reinterpret_cast<Writev>(dlsym(RTLD_NEXT, "writev"));
    if (fd != unCountedFd.load())
        ++writesCounted;
    return next(fd, iov, count);
}

namespace {

struct SeenKey
{
    bool press;
    unsigned int keycode;
    KeySym keysym; // group 1, level 1: what the key types without modifiers
    KeySym typed;  // what the key types with the event's modifiers, as the application reads it
};

QString describe(const SeenKey& key)
{
    return QStringLiteral("%1 %2").arg(key.press ? "press" : "release",
                                       key.keysym == NoSymbol ? "NoSymbol" : XKeysymToString(key.keysym));
}

QStringList describe(const QVector<SeenKey>& keys)
{
    QStringList result;
    for (const SeenKey& key : keys)
        result << describe(key);
    return result;
}

QStringList describeTyped(const QVector<SeenKey>& keys)
{
    QStringList result;
    for (const SeenKey& key : keys)
        result << describe({key.press, key.keycode, key.typed, key.typed});
    return result;
}

// A bare top-level window that holds the keyboard focus and records its key events.
class KeyWindow
{
public:
    ~KeyWindow()
    {
        if (m_display) {
            if (m_window)
                XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

    QString open()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return QStringLiteral("cannot open display %1").arg(qgetenv("DISPLAY").constData());
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
        XMapRaised(m_display, m_window);
        if (!waitFor(MapNotify))
            return QStringLiteral("window was not mapped");
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        if (!waitFor(FocusIn))
            return QStringLiteral("window did not get the focus");
        return QString();
    }

    Display* display() const { return m_display; }

    void discardPending()
    {
        XSync(m_display, False);
        while (XPending(m_display) > 0)
            handleNext();
        m_seen.clear();
    }

    // Waits for `count` key events, then `graceMs` longer so that surplus events show.
    QVector<SeenKey> receive(int count, int graceMs = 0)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_seen.size() < count && timer.elapsed() < 3000)
            pollOnce();
        timer.restart();
        while (timer.elapsed() < graceMs)
            pollOnce();
        QVector<SeenKey> seen = m_seen;
        m_seen.clear();
        return seen;
    }

private:
    void pollOnce()
    {
        if (XPending(m_display) > 0)
            handleNext();
        else
            QThread::msleep(1);
    }

    int handleNext()
    {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
        if ((event.type == KeyPress || event.type == KeyRelease) && event.xkey.window == m_window) {
            KeySym typed = NoSymbol;
            char text[16];
            XLookupString(&event.xkey, text, sizeof text, &typed, nullptr);
            m_seen.append({event.type == KeyPress, event.xkey.keycode,
                           XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(event.xkey.keycode), 0, 0), typed});
        }
        return event.type;
    }

    bool waitFor(int type)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 3000) {
            if (XPending(m_display) > 0) {
                if (handleNext() == type)
                    return true;
            } else {
                QThread::msleep(1);
            }
        }
        return false;
    }

    Display* m_display = nullptr;
    Window m_window = 0;
    QVector<SeenKey> m_seen;
};

bool isKeyDown(Display* display, unsigned int keycode)
{
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[keycode / 8] >> (keycode % 8)) & 1;
}

// A keycode without any keysym on the server, to move a keysym to as a layout switch would; 0
// when there is none.
int spareKeycode(Display* display)
{
    int minKeycode = 0;
    int maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    int spare = 0;
    for (int keycode = maxKeycode; keycode >= minKeycode && spare == 0; --keycode) {
        const KeySym* syms = map + (keycode - minKeycode) * perKeycode;
        if (std::all_of(syms, syms + perKeycode, [](KeySym s) { return s == NoSymbol; }))
            spare = keycode;
    }
    XFree(map);
    return spare;
}

void setKeysym(Display* display, int keycode, KeySym keysym)
{
    XChangeKeyboardMapping(display, keycode, 1, &keysym, 1);
    XSync(display, False);
}

bool numLockOn(Display* display)
{
    XkbStateRec state;
    XkbGetState(display, XkbUseCoreKbd, &state);
    return (state.locked_mods & XkbKeysymToModifiers(display, XK_Num_Lock)) != 0;
}

void setNumLock(Display* display, bool on)
{
    const unsigned int numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
    XkbLockModifiers(display, XkbUseCoreKbd, numLock, on ? numLock : 0);
    XSync(display, False);
}

} // namespace

class tst_XTestInjection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void factoryChoosesXTest_data();
    void factoryChoosesXTest();
    void sequences_data();
    void sequences();
    void everyTableKeyReachesTheWindow_data();
    void everyTableKeyReachesTheWindow();
    void followsKeyboardMappingChanges();
    void keyUpGoesToThePressedKey();
    void keypadDigitsWhateverTheNumLockState_data();
    void keypadDigitsWhateverTheNumLockState();
    void numLockStaysSwitchedWhileAKeypadDigitIsDown();
    void trackerReleasesHeldKeys();
    void oneWritePerAction_data();
    void oneWritePerAction();

private:
    void inject(const QStringList& events);

    KeyWindow m_window;
    std::unique_ptr<XTestKeyInjector> m_injector;
};

void tst_XTestInjection::initTestCase()
{
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
    const QString windowProblem = m_window.open();
    QVERIFY2(windowProblem.isEmpty(), qPrintable(windowProblem));
    std::string problem;
    m_injector = XTestKeyInjector::open(nullptr, &problem);
    QVERIFY2(m_injector, problem.c_str());
}

void tst_XTestInjection::init()
{
    setNumLock(m_window.display(), false);
    m_window.discardPending();
}

// "down A2" / "up 53": one key event of a virtual-key code given in hex.
void tst_XTestInjection::inject(const QStringList& events)
{
    for (const QString& event : events) {
        const QStringList parts = event.split(QLatin1Char(' '));
        m_injector->keyEvent(static_cast<std::uint8_t>(parts.at(1).toUInt(nullptr, 16)), parts.at(0) == "up");
    }
}

void tst_XTestInjection::factoryChoosesXTest_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("withUInput");
    QTest::newRow("X11") << false << true;
    QTest::newRow("X11, uinput left out") << false << false;
    QTest::newRow("Wayland, uinput not available") << true << true;
    QTest::newRow("Wayland, uinput left out") << true << false;
}

void tst_XTestInjection::factoryChoosesXTest()
{
    QFETCH(bool, wayland);
    QFETCH(bool, withUInput);

    // The uinput node named here does not exist, so no virtual keyboard is ever created.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    KeyboardSession session;
    session.xDisplay = qEnvironmentVariable("DISPLAY").toStdString();
    session.wayland = wayland;
    if (withUInput)
        session.uinputDevice = dir.filePath(QStringLiteral("uinput")).toStdString();

    const KeyInjectorChoice choice = createKeyInjector(session);
    QVERIFY(choice.injector);
    QCOMPARE(choice.injector->name(), std::string("XTest"));
    if (!wayland) {
        // On X11 XTest comes first: uinput was not even tried.
        QVERIFY2(choice.problem.isEmpty(), qPrintable(choice.problem));
    } else {
        // Under Wayland XTest reaches the X applications only, and the user is told how to reach all.
        QVERIFY2(choice.problem.startsWith(QLatin1String("Keyweave types keys only into the X11 applications of "
                                                         "this Wayland session, not into Wayland applications.")),
                 qPrintable(choice.problem));
        QCOMPARE(choice.problem.contains(QLatin1String("61-keyweave-uinput.rules")), withUInput);
    }
}

void tst_XTestInjection::sequences_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("L_Ctrl+KEY_S") << QStringList{"down A2", "down 53", "up 53", "up A2"}
                                  << QStringList{"press Control_L", "press s", "release s", "release Control_L"};
    QTest::newRow("R_Shift+F5") << QStringList{"down A1", "down 74", "up 74", "up A1"}
                                << QStringList{"press Shift_R", "press F5", "release F5", "release Shift_R"};
    QTest::newRow("R_Ctrl+R_Alt+L_Win") << QStringList{"down A3", "down A5", "down 5B", "up 5B", "up A5", "up A3"}
                                        << QStringList{"press Control_R", "press Alt_R",   "press Super_L",
                                                       "release Super_L", "release Alt_R", "release Control_R"};
    QTest::newRow("L_Alt+L_Shift+R_Win") << QStringList{"down A4", "down A0", "down 5C", "up 5C", "up A0", "up A4"}
                                         << QStringList{"press Alt_L",     "press Shift_L",   "press Super_R",
                                                        "release Super_R", "release Shift_L", "release Alt_L"};
    QTest::newRow("main keyboard +") << QStringList{"down BB", "up BB"} << QStringList{"press equal", "release equal"};
    QTest::newRow("main keyboard -") << QStringList{"down BD", "up BD"} << QStringList{"press minus", "release minus"};
    QTest::newRow("Numpad + and -") << QStringList{"down 6B", "up 6B", "down 6D", "up 6D"}
                                    << QStringList{"press KP_Add", "release KP_Add", "press KP_Subtract",
                                                   "release KP_Subtract"};
    // Code 0 stands for an empty or unknown key; 0x10 (generic Shift) is in no table row.
    QTest::newRow("codes without a key are skipped")
        << QStringList{"down 00", "down 10", "down 74", "up 74", "up 10", "up 00"}
        << QStringList{"press F5", "release F5"};
}

void tst_XTestInjection::sequences()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);

    inject(events);
    QCOMPARE(describe(m_window.receive(expected.size(), 100)), expected);
}

void tst_XTestInjection::everyTableKeyReachesTheWindow_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("keysym");

    struct Row
    {
        const char* name;
        int code;
        const char* keysym;
    };
    const Row rows[] = {
        {"Esc", 0x1B, "Escape"},
        {"Tab", 0x09, "Tab"},
        {"L_Ctrl", 0xA2, "Control_L"},
        {"L_Alt", 0xA4, "Alt_L"},
        {"L_Shift", 0xA0, "Shift_L"},
        {"L_Win", 0x5B, "Super_L"},
        {"R_Ctrl", 0xA3, "Control_R"},
        {"R_Alt", 0xA5, "Alt_R"},
        {"R_Shift", 0xA1, "Shift_R"},
        {"R_Win", 0x5C, "Super_R"},
        {"Space", 0x20, "space"},
        {"Enter", 0x0D, "Return"},
        {"Arrow Left", 0x25, "Left"},
        {"Arrow Right", 0x27, "Right"},
        {"Arrow Up", 0x26, "Up"},
        {"Arrow Down", 0x28, "Down"},
        {"Scroll Lock", 0x91, "Scroll_Lock"},
        {"Print Screen", 0x2C, "Print"},
        {"Insert", 0x2D, "Insert"},
        {"Pause/Break", 0x13, "Pause"},
        {"Home", 0x24, "Home"},
        {"End", 0x23, "End"},
        {"Delete", 0x2E, "Delete"},
        {"Page Up", 0x21, "Prior"},
        {"Page Down", 0x22, "Next"},
        {"-", 0xBD, "minus"},
        {"+", 0xBB, "equal"},
        {"Backspace", 0x08, "BackSpace"},
        {"Numpad /", 0x6F, "KP_Divide"},
        {"Numpad *", 0x6A, "KP_Multiply"},
        {"Numpad -", 0x6D, "KP_Subtract"},
        {"Numpad +", 0x6B, "KP_Add"},
        {"Numpad .", 0x6E, "KP_Decimal"},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.code << QString(row.keysym);
    for (int k = 0; k < 12; ++k)
        QTest::addRow("F%d", k + 1) << 0x70 + k << QStringLiteral("F%1").arg(k + 1);
    for (int d = 0; d < 10; ++d)
        QTest::addRow("KEY_%d", d) << 0x30 + d << QString::number(d);
    for (int l = 0; l < 26; ++l)
        QTest::addRow("KEY_%c", 'A' + l) << 0x41 + l << QString(QChar('a' + l));
    for (int d = 0; d < 10; ++d)
        QTest::addRow("Numpad %d", d) << 0x60 + d << QStringLiteral("KP_%1").arg(d);
}

void tst_XTestInjection::everyTableKeyReachesTheWindow()
{
    QFETCH(int, code);
    QFETCH(QString, keysym);

    const KeySym expected = XStringToKeysym(qPrintable(keysym));
    QVERIFY(expected != NoSymbol);
    const unsigned int keycode = m_injector->keycodeFor(static_cast<std::uint8_t>(code));
    QVERIFY2(keycode != 0, "no keycode on the test server");

    m_injector->keyEvent(static_cast<std::uint8_t>(code), false);
    m_injector->keyEvent(static_cast<std::uint8_t>(code), true);
    const QVector<SeenKey> seen = m_window.receive(2);
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.at(0).press);
    QVERIFY(!seen.at(1).press);
    QCOMPARE(seen.at(0).keycode, keycode);
    QCOMPARE(seen.at(1).keycode, keycode);
    // Num Lock is off here: the keypad digits must type their digit all the same.
    QCOMPARE(XKeysymToString(seen.at(0).typed), XKeysymToString(expected));
    QCOMPARE(XKeysymToString(seen.at(1).typed), XKeysymToString(expected));
}

void tst_XTestInjection::followsKeyboardMappingChanges()
{
    Display* display = m_window.display();
    const unsigned int usual = m_injector->keycodeFor(0xBB);
    QVERIFY(usual != 0);

    // Put `plus` alone on a key without symbols, as a layout switch would move it.
    const int spare = spareKeycode(display);
    if (spare == 0)
        QSKIP("the test server has no key without symbols");

    setKeysym(display, spare, XK_plus);
    m_injector->keyEvent(0xBB, false);
    m_injector->keyEvent(0xBB, true);
    const QVector<SeenKey> moved = m_window.receive(2);

    setKeysym(display, spare, NoSymbol);
    m_injector->keyEvent(0xBB, false);
    m_injector->keyEvent(0xBB, true);
    const QVector<SeenKey> back = m_window.receive(2);

    QCOMPARE(describe(moved), (QStringList{"press plus", "release plus"}));
    QCOMPARE(moved.at(0).keycode, static_cast<unsigned int>(spare));
    QCOMPARE(describe(back), (QStringList{"press equal", "release equal"}));
    QCOMPARE(back.at(0).keycode, usual);
}

void tst_XTestInjection::keyUpGoesToThePressedKey()
{
    // A "Release -> Press" action holds "+"; the layout then moves `plus` to another key before
    // the key-up comes. The key that went down must come up, or it would stay pressed.
    Display* display = m_window.display();
    const unsigned int usual = m_injector->keycodeFor(0xBB);
    const int spare = spareKeycode(display);
    if (spare == 0)
        QSKIP("the test server has no key without symbols");

    m_injector->keyEvent(0xBB, false);
    QCOMPARE(m_window.receive(1).value(0).keycode, usual);
    setKeysym(display, spare, XK_plus);
    m_injector->keyEvent(0xBB, true);
    const QVector<SeenKey> released = m_window.receive(1, 100);
    setKeysym(display, spare, NoSymbol);

    QCOMPARE(released.size(), 1);
    QVERIFY(!released.at(0).press);
    QCOMPARE(released.at(0).keycode, usual);
    QVERIFY(!isKeyDown(display, usual));
}

void tst_XTestInjection::keypadDigitsWhateverTheNumLockState_data()
{
    QTest::addColumn<bool>("numLock");
    QTest::newRow("Num Lock off") << false;
    QTest::newRow("Num Lock on") << true;
}

void tst_XTestInjection::keypadDigitsWhateverTheNumLockState()
{
    QFETCH(bool, numLock);

    Display* display = m_window.display();
    setNumLock(display, numLock);
    m_window.discardPending();

    // Numpad 0-9 and Numpad . in turn, each pressed and released, and a Ctrl+Numpad 3 combination.
    QStringList events;
    QStringList expected;
    for (int digit = 0; digit <= 9; ++digit) {
        const QString hex = QString::number(0x60 + digit, 16).toUpper();
        events << "down " + hex << "up " + hex;
        expected << QStringLiteral("press KP_%1").arg(digit) << QStringLiteral("release KP_%1").arg(digit);
    }
    events << "down 6E"
           << "up 6E"
           << "down A2"
           << "down 63"
           << "up 63"
           << "up A2";
    expected << "press KP_Decimal"
             << "release KP_Decimal"
             << "press Control_L"
             << "press KP_3"
             << "release KP_3"
             << "release Control_L";

    inject(events);
    // No Num_Lock key reaches the application, only the keys of the action.
    QCOMPARE(describeTyped(m_window.receive(expected.size(), 100)), expected);
    QTRY_COMPARE(numLockOn(display), numLock);

    // The same combination as one action, sent in one piece.
    const Ckeycodes keys;
    auto index = [&keys](const QString& name) {
        for (int i = 1; i < Ckeycodes::kKeyCount; ++i) {
            if (keys.keyName(i) == name)
                return i;
        }
        return 0;
    };
    QVERIFY(index(QStringLiteral("Numpad 3")) != 0);
    sendKeyAction(keys, index(QStringLiteral("L_Ctrl")), 0, index(QStringLiteral("Numpad 3")), PressRelease,
                  *m_injector);
    QCOMPARE(describeTyped(m_window.receive(4, 100)),
             (QStringList{"press Control_L", "press KP_3", "release KP_3", "release Control_L"}));
    QTRY_COMPARE(numLockOn(display), numLock);
}

void tst_XTestInjection::numLockStaysSwitchedWhileAKeypadDigitIsDown()
{
    // A "Release -> Press" action leaves Numpad 1 down while other keys are typed, here another
    // keypad digit and a letter. The held digit's key-up must still read as the digit, so Num
    // Lock comes back only when the last keypad digit is up.
    Display* display = m_window.display();
    inject({"down 61", "down 65", "up 65", "down 41", "up 41"});
    QCOMPARE(describeTyped(m_window.receive(5)),
             (QStringList{"press KP_1", "press KP_5", "release KP_5", "press a", "release a"}));
    QVERIFY(numLockOn(display));

    inject({"up 61"});
    QCOMPARE(describeTyped(m_window.receive(1, 100)), QStringList{"release KP_1"});
    QTRY_VERIFY(!numLockOn(display));
}

void tst_XTestInjection::trackerReleasesHeldKeys()
{
    // The X server keeps XTest keys down after their connection is gone: the tracker in front of
    // the backend lets them go first.
    std::string problem;
    auto xtest = XTestKeyInjector::open(nullptr, &problem);
    QVERIFY2(xtest, problem.c_str());
    const unsigned int control = xtest->keycodeFor(0xA2);
    const unsigned int shift = xtest->keycodeFor(0xA1);
    auto tracker = std::make_unique<HeldKeyTracker>(std::move(xtest));

    // A release-then-press action leaves its keys down; only the shift key comes up again here.
    tracker->keyEvent(0xA2, false);
    tracker->keyEvent(0xA1, false);
    tracker->keyEvent(0xA1, true);
    QCOMPARE(describe(m_window.receive(3)), (QStringList{"press Control_L", "press Shift_R", "release Shift_R"}));
    QVERIFY(isKeyDown(m_window.display(), control));

    tracker.reset();
    QCOMPARE(describe(m_window.receive(1, 100)), QStringList{"release Control_L"});
    QVERIFY(!isKeyDown(m_window.display(), control));
    QVERIFY(!isKeyDown(m_window.display(), shift));
}

void tst_XTestInjection::oneWritePerAction_data()
{
    QTest::addColumn<int>("k1");
    QTest::addColumn<int>("k2");
    QTest::addColumn<int>("k3");
    QTest::addColumn<QStringList>("expected");

    // Key table indexes: L_Ctrl 3, L_Alt 4, R_Shift 9, F5 30, KEY_S 69.
    QTest::newRow("L_Ctrl+KEY_S") << 3 << 0 << 69
                                  << QStringList{"press Control_L", "press s", "release s", "release Control_L"};
    QTest::newRow("L_Alt+R_Shift+F5") << 4 << 9 << 30 << QStringList{"press Alt_L", "press Shift_R",   "press F5",
                                                                     "release F5",  "release Shift_R", "release Alt_L"};
    QTest::newRow("F5 alone") << 0 << 0 << 30 << QStringList{"press F5", "release F5"};
}

void tst_XTestInjection::oneWritePerAction()
{
    QFETCH(int, k1);
    QFETCH(int, k2);
    QFETCH(int, k3);
    QFETCH(QStringList, expected);

    // The test window's own connection does not count; nothing else of this process talks meanwhile.
    unCountedFd = ConnectionNumber(m_window.display());
    const Ckeycodes keys;
    writesCounted = 0;
    sendKeyAction(keys, k1, k2, k3, PressRelease, *m_injector);
    const int writes = writesCounted.load();
    unCountedFd = -1;

    // The server, and the window with the focus, get the whole combination at once, in order.
    QCOMPARE(writes, 1);
    QCOMPARE(describe(m_window.receive(expected.size(), 100)), expected);
}

QTEST_GUILESS_MAIN(tst_XTestInjection)
#include "tst_xtestinjection.moc"
