// SPDX-License-Identifier: GPL-3.0-or-later
// How late a key of the real program is while its window does something, and the real program
// beside the least a program can do, all in one run.
//
//     bench_guilatency                        3 sessions of the program built here
//     bench_guilatency --before PROGRAM       also an older build of keyweave, sessions in turn
//     bench_guilatency --sessions N --floor-rounds N
//
// The benchmark starts an Xvfb of its own, a tray host (trayer) and keyweave as a user would, on
// settings of its own that load a preset mapping switch 1 to L_Ctrl + KEY_S and connect at start.
// The console is the end-to-end tests' simulated one, preloaded into keyweave: this process holds
// its node's other end, answers the start sequence and presses switch 1 every 40 ms (released
// 20 ms later). It is also the client that records the keys: a plain Xlib window that holds the
// keyboard (grabbed, so that the program's window taking the focus does not take the keys).
// A key's latency runs from the report's write to the fourth event of Ctrl+S.
//
// Meanwhile a second thread drives the program from outside, as a user would: second starts
// (which ask the running program to show its window or open a preset file), clicks on the tray
// icon and in the window, and the window manager's close message. Each key is counted under the
// action that was running when its report was written; keys written while nothing ran are the
// quiet figures of the same session.
//
// Last, the program beside bench_barexkeys (a bare C XTest sender, flush per event), one report
// at a time to each in turn with a random pause of 0.5 to 2 ms, as bench_keylatency does.

#include "benchloop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using BenchLoop::number;
using BenchLoop::percentile;
using Clock = std::chrono::steady_clock;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

pid_t spawn(const std::vector<std::string>& args, int keepFd = -1, const std::string& cwd = std::string())
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (keepFd >= 0)
        fcntl(keepFd, F_SETFD, 0);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        sleepMs(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string startXServer(pid_t* pid)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::string();
    *pid = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                  "-noreset"},
                 pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    char c;
    pollfd ready = {pipeFds[0], POLLIN, 0};
    while (poll(&ready, 1, 30000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(pipeFds[0]);
    return number.empty() ? std::string() : ":" + number;
}

// --- The simulated console's node, seen from the console --------------------------------------

// The preloaded library connects to "<dir>/node" when keyweave opens the console (see
// tests/e2e/fakeconsole.cpp); "<dir>/attached" makes the console present.
class ConsoleNode
{
public:
    ~ConsoleNode()
    {
        for (int fd : {connection, listener, udev})
            if (fd >= 0)
                ::close(fd);
    }

    bool setUp(const std::string& directory)
    {
        dir = directory;
        const std::string node = dir + "/node";
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (node.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, node.c_str(), node.size());
        listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0)
            return false;
        const std::string fifo = dir + "/udev";
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            return false;
        udev = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        QFile attached(QString::fromStdString(dir + "/attached"));
        return udev >= 0 && attached.open(QIODevice::WriteOnly);
    }

    // Takes the program's connection and answers what it asks: the firmware version and the
    // switch state (nothing pressed); its reports start with the report number 0. Returns whether the start sequence
    // has been answered.
    bool pump()
    {
        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted >= 0) {
            if (connection >= 0)
                ::close(connection);
            connection = accepted;
        }
        unsigned char buffer[64];
        while (connection >= 0) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            if (got >= 3 && buffer[2] == 0x41)
                send({8, 0x81, 2, 7, 0, 0, 0, 0});
            if (got >= 3 && buffer[2] == 0x45) {
                send({8, 0x85, 0, 0, 0, 0, 0, 0});
                answered = true;
            }
        }
        return answered;
    }

    bool send(std::initializer_list<unsigned char> bytes)
    {
        const std::vector<unsigned char> report(bytes);
        return connection >= 0 &&
               ::send(connection, report.data(), report.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(report.size());
    }

    // Switch 1's bit in the switch state message.
    bool switchOne(bool pressed) { return send({8, 0xC5, static_cast<unsigned char>(pressed ? 1 : 0), 0, 0, 0, 0, 0}); }

private:
    std::string dir;
    int listener = -1;
    int connection = -1;
    int udev = -1;
    bool answered = false;
};

// --- The client that records the keys ----------------------------------------------------------

class Recorder
{
public:
    ~Recorder()
    {
        if (display)
            XCloseDisplay(display);
    }

    bool open()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 700, 300, 200, 0, 0, 0);
        XStoreName(display, window, "key recorder");
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapRaised(display, window);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        control = XKeysymToKeycode(display, XK_Control_L);
        s = XKeysymToKeycode(display, XK_s);
        return XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess &&
               control != 0 && s != 0;
    }

    int fd() const { return ConnectionNumber(display); }

    // Reads what has arrived; returns the times at which a Ctrl+S was completed.
    std::vector<std::int64_t> completed()
    {
        std::vector<std::int64_t> times;
        const unsigned int expectedKeys[4] = {control, s, s, control};
        const int expectedTypes[4] = {KeyPress, KeyPress, KeyRelease, KeyRelease};
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            if (event.type != expectedTypes[seen] || event.xkey.keycode != expectedKeys[seen]) {
                ++wrong;
                seen = 0;
                continue;
            }
            if (++seen == 4) {
                seen = 0;
                times.push_back(nowNs());
            }
        }
        return times;
    }

    int wrong = 0;

private:
    Display* display = nullptr;
    Window window = 0;
    unsigned int control = 0;
    unsigned int s = 0;
    int seen = 0;
};

// --- The user, from outside --------------------------------------------------------------------

struct XWindowInfo
{
    Window id = 0;
    bool topLevel = false;
    bool viewable = false;
    bool overrideRedirect = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
};

int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

class User
{
public:
    ~User()
    {
        if (display)
            XCloseDisplay(display);
    }

    bool open()
    {
        display = XOpenDisplay(nullptr);
        return display != nullptr;
    }

    std::vector<XWindowInfo> windowsOf(pid_t pid)
    {
        std::vector<XWindowInfo> found;
        collect(DefaultRootWindow(display), true, static_cast<unsigned long>(pid), found);
        return found;
    }

    // The program's shown top-level windows, not menus or tooltips.
    std::vector<XWindowInfo> shown(pid_t pid)
    {
        std::vector<XWindowInfo> windows;
        for (const XWindowInfo& window : windowsOf(pid))
            if (window.topLevel && window.viewable && !window.overrideRedirect)
                windows.push_back(window);
        return windows;
    }

    bool popupShown(pid_t pid)
    {
        for (const XWindowInfo& window : windowsOf(pid))
            if (window.topLevel && window.viewable && window.overrideRedirect)
                return true;
        return false;
    }

    XWindowInfo trayIcon(pid_t pid)
    {
        for (const XWindowInfo& window : windowsOf(pid))
            if (!window.topLevel && window.viewable && window.width > 0)
                return window;
        return XWindowInfo();
    }

    void click(int x, int y, unsigned int button)
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }

    void pressEscape(Window window)
    {
        XEvent event = {};
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
        XSendEvent(display, window, True, KeyPressMask, &event);
        event.xkey.type = KeyRelease;
        XSendEvent(display, window, True, KeyReleaseMask, &event);
        XSync(display, False);
    }

    // What a window manager sends when the user closes a window.
    void close(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XSync(display, False);
    }

private:
    void collect(Window window, bool parentIsRoot, unsigned long pid, std::vector<XWindowInfo>& found)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return;
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            const Window child = children[i];
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, child, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success &&
                data && items == 1 && *reinterpret_cast<unsigned long*>(data) == pid) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, child, &attributes)) {
                    XWindowInfo info;
                    info.id = child;
                    info.topLevel = parentIsRoot;
                    info.viewable = attributes.map_state == IsViewable;
                    info.overrideRedirect = attributes.override_redirect;
                    Window unused = 0;
                    XTranslateCoordinates(display, child, root, 0, 0, &info.x, &info.y, &unused);
                    info.width = attributes.width;
                    info.height = attributes.height;
                    char* name = nullptr;
                    if (XFetchName(display, child, &name) && name) {
                        info.title = name;
                        XFree(name);
                    }
                    found.push_back(info);
                }
            }
            if (data)
                XFree(data);
            collect(child, false, pid, found);
        }
        if (children)
            XFree(children);
    }

    Display* display = nullptr;
};

// --- One session -------------------------------------------------------------------------------

constexpr int kQuiet = 0;
constexpr int kNothing = -1; // keys not counted: between actions, undoing one

const std::vector<std::string> kActions = {"quiet",
                                           "first show (second start)",
                                           "showing it again (second start)",
                                           "editor opening",
                                           "editor's source selector moving",
                                           "plugin chosen",
                                           "About box",
                                           "Settings dialog (layout list)",
                                           "tray menu",
                                           "preset opened from outside"};

struct Key
{
    int phase;
    std::int64_t sent;
};

struct Program
{
    std::string name;
    std::string path;
    std::map<int, std::vector<double>> latenciesMs; // per phase
    std::vector<double> floorUs;                    // beside the bare sender
    int lost = 0;
    int wrong = 0;
};

class Session
{
public:
    Session(Program& measured, const std::string& preloaded, std::atomic<int>& currentPhase)
        : program(measured)
        , preload(preloaded)
        , phase(currentPhase)
    {}

    bool prepare()
    {
        if (!home.isValid())
            return false;
        const QString root = home.path();
        for (const char* dir : {"console", "config", "data", "cache", "data-dirs", "runtime", "work"})
            QDir().mkpath(root + "/" + dir);
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The shipped plugins, where the program looks first: its working folder.
        QDir().mkpath(root + "/work/plugins");
        const QDir shipped(QStringLiteral(KEYWEAVE_SOURCE_DIR "/data/plugins"));
        for (const QString& plugin : shipped.entryList({QStringLiteral("*.xml")}, QDir::Files))
            QFile::copy(shipped.filePath(plugin), root + "/work/plugins/" + plugin);
        presetPath = (root + "/show.kwp").toStdString();
        otherPresetPath = (root + "/night.kwp").toStdString();
        for (const std::string& path : {presetPath, otherPresetPath}) {
            QFile preset(QString::fromStdString(path));
            if (!preset.open(QIODevice::WriteOnly))
                return false;
            for (int index = 0; index < 27; ++index)
                preset.write(index == 0 ? "0,3,69,0,0,Save,0,0,0,0,\n"
                                        : QByteArray::number(index) + ",0,0,0,0,,0,0,0,0,\n");
        }
        QSettings settings(root + "/config/Keyweave/Novalt Keyweave.conf", QSettings::IniFormat);
        settings.setValue(QStringLiteral("LoadPresetAtStartup"), true);
        settings.setValue(QStringLiteral("StartupPreset"), QString::fromStdString(presetPath));
        settings.setValue(QStringLiteral("AutoConnect"), true);
        settings.sync();
        setenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit().constData(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_DIRS", (root + "/data-dirs").toLocal8Bit().constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit().constData(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/no-bus").toLocal8Bit().constData(), 1);
        setenv("KEYWEAVE_FAKE_CONSOLE", (root + "/console").toLocal8Bit().constData(), 1);
        return console.setUp((root + "/console").toStdString());
    }

    // Runs the program, the actions and the keys; then `floorRounds` reports in turn with the
    // bare sender on `floorFd`.
    bool run(int floorFd, int floorRounds)
    {
        work = (QString(home.path()) + "/work").toStdString();
        setenv("LD_PRELOAD", preload.c_str(), 1);
        pid = spawn({program.path}, -1, work);
        unsetenv("LD_PRELOAD");
        const std::int64_t deadline = nowNs() + 20'000'000'000;
        while (!console.pump()) {
            if (nowNs() > deadline) {
                QFile log(home.path() + QStringLiteral("/console/log"));
                log.open(QIODevice::ReadOnly);
                std::fprintf(stderr, "%s did not connect to the console; the console saw:\n%s\n", program.name.c_str(),
                             log.readAll().constData());
                stop(pid);
                return false;
            }
            sleepMs(5);
        }
        if (!recorder.open() || !user.open()) {
            std::fprintf(stderr, "the recorder or the user's X connection could not be set up\n");
            stop(pid);
            return false;
        }
        // Settled in the tray before anything is measured.
        waitUntil([this] { return user.trayIcon(pid).id != 0; }, 10000);
        sleepMs(500);
        // BENCH_PERF_DIR: the program's stacks under perf for the whole session, on the clock the
        // late keys are listed with, to see what held each of them.
        if (const char* perfDir = std::getenv("BENCH_PERF_DIR")) {
            const std::string out = std::string(perfDir) + "/" + program.name + "-" + std::to_string(pid) + ".data";
            perf = spawn({"perf", "record", "-k", "CLOCK_MONOTONIC", "-F", "2000", "--call-graph", "dwarf,16384", "-p",
                          std::to_string(pid), "-o", out});
            sleepMs(1000);
        }

        std::atomic<bool> done{false};
        bool actionsOk = true;
        std::thread actions([&] {
            actionsOk = runActions();
            done = true;
        });
        typeUntil(done);
        actions.join();
        phase = kNothing;
        runFloor(floorFd, floorRounds);
        program.wrong += recorder.wrong;
        if (perf > 0) {
            kill(perf, SIGINT);
            waitpid(perf, nullptr, 0);
        }
        stop(pid);
        return actionsOk;
    }

private:
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const std::int64_t deadline = nowNs() + std::int64_t(timeoutMs) * 1'000'000;
        while (nowNs() < deadline) {
            if (condition())
                return true;
            sleepMs(2);
        }
        return false;
    }

    // One action: from its start until what it shows is there and has had `settleMs` to draw.
    bool measure(int action, const std::function<void()>& start, const std::function<bool()>& shown, int settleMs = 300)
    {
        phaseStartNs = nowNs();
        phase = action;
        start();
        const bool ok = waitUntil(shown, 10000);
        sleepMs(settleMs);
        phase = kNothing;
        if (!ok)
            std::fprintf(stderr, "%s: \"%s\" did not show\n", program.name.c_str(), kActions[action].c_str());
        return ok;
    }

    void quiet(int ms)
    {
        phase = kQuiet;
        sleepMs(ms);
        phase = kNothing;
    }

    pid_t secondStart(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> args = {program.path};
        args.insert(args.end(), arguments.begin(), arguments.end());
        setenv("LD_PRELOAD", preload.c_str(), 1);
        const pid_t second = spawn(args, -1, work);
        unsetenv("LD_PRELOAD");
        return second;
    }

    bool hideWindow()
    {
        for (const XWindowInfo& window : user.shown(pid))
            user.close(window.id);
        const bool hidden = waitUntil([this] { return user.shown(pid).empty(); }, 5000);
        sleepMs(300);
        return hidden;
    }

    // Clicks at `x`, `y` inside the main window's area (buttons 4 and 5 turn the wheel).
    void clickInWindow(int x, int y, unsigned int button = Button1)
    {
        for (const XWindowInfo& window : user.shown(pid))
            if (window.id == mainWindow)
                user.click(window.x + x, window.y + y, button);
    }

    // Closes the dialog shown over the main window, as the window manager's close button does.
    bool closeDialog(const std::string& mainTitle)
    {
        const XWindowInfo shown = dialogOtherThanMain(mainTitle);
        if (shown.id != 0)
            user.close(shown.id);
        return waitUntil([&] { return dialogOtherThanMain(mainTitle).id == 0; }, 5000);
    }

    XWindowInfo dialogOtherThanMain(const std::string& mainTitle)
    {
        for (const XWindowInfo& window : user.shown(pid))
            if (window.title != mainTitle)
                return window;
        return XWindowInfo();
    }

    bool runActions()
    {
        quiet(2000);
        pid_t second = -1;
        bool ok = measure(
            1, [&] { second = secondStart({}); }, [&] { return user.shown(pid).size() == 1; });
        waitpid(second, nullptr, 0);
        if (ok)
            mainWindow = user.shown(pid).front().id;
        quiet(1000);
        for (int repeat = 0; repeat < 3 && ok; ++repeat) {
            ok = hideWindow();
            quiet(500);
            ok = ok && measure(
                           2, [&] { second = secondStart({}); }, [&] { return user.shown(pid).size() == 1; });
            waitpid(second, nullptr, 0);
            quiet(500);
        }
        for (int repeat = 0; repeat < 3 && ok; ++repeat) {
            const std::string& file = repeat % 2 == 0 ? otherPresetPath : presetPath;
            const std::string name = file.substr(file.rfind('/') + 1);
            ok = measure(
                9, [&] { second = secondStart({file}); },
                [&] {
                    const std::vector<XWindowInfo> windows = user.shown(pid);
                    return windows.size() == 1 && windows.front().title.rfind(name, 0) == 0;
                });
            waitpid(second, nullptr, 0);
            quiet(500);
        }
        if (!ok)
            return false;
        const std::string mainTitle = user.shown(pid).front().title;
        // Places in the window, as the form lays it out at its default size: the menu bar's Help
        // and Settings menus with their first entries (About, and Presets, which opens the
        // Settings dialog), switch 2 on the console's picture (opens the editor), the plugin
        // selector, and the editor's source selector (from the editor's corner).
        const struct
        {
            int action;
            int menuX;
        } dialogs[] = {{6, 120}, {7, 65}};
        for (const auto& dialog : dialogs) {
            for (int repeat = 0; repeat < 3 && ok; ++repeat) {
                clickInWindow(dialog.menuX, 8);
                if (!waitUntil([this] { return user.popupShown(pid); }, 5000)) {
                    std::fprintf(stderr, "%s: the menu did not open\n", program.name.c_str());
                    return false;
                }
                sleepMs(300);
                ok = measure(
                    dialog.action, [&] { clickInWindow(dialog.menuX + 20, 29); },
                    [&] { return dialogOtherThanMain(mainTitle).id != 0; });
                ok = ok && closeDialog(mainTitle);
                quiet(500);
            }
        }
        for (int repeat = 0; repeat < 4 && ok; ++repeat) {
            // Down to the first plugin, back up to none, and so on.
            measure(
                5, [&] { clickInWindow(254, 57, repeat % 2 == 0 ? Button5 : Button4); }, [] { return true; }, 400);
            quiet(500);
        }
        for (int repeat = 0; repeat < 3 && ok; ++repeat) {
            ok = measure(
                3, [&] { clickInWindow(101, 211); }, [&] { return dialogOtherThanMain(mainTitle).id != 0; });
            const XWindowInfo editor = dialogOtherThanMain(mainTitle);
            quiet(500);
            for (int step = 0; step < 3 && ok; ++step) {
                measure(
                    4, [&] { user.click(editor.x + 303, editor.y + 29, Button5); }, [] { return true; }, 400);
                quiet(300);
            }
            ok = ok && closeDialog(mainTitle);
            quiet(500);
        }
        for (int repeat = 0; repeat < 3 && ok; ++repeat) {
            const XWindowInfo icon = user.trayIcon(pid);
            ok = measure(
                8, [&] { user.click(icon.x + icon.width / 2, icon.y + icon.height / 2, Button3); },
                [&] { return user.popupShown(pid); });
            // The menu holds no pointer grab while this process holds the keyboard, so a click
            // beside it would not close it; Escape does.
            for (const XWindowInfo& window : user.windowsOf(pid))
                if (window.topLevel && window.viewable && window.overrideRedirect)
                    user.pressEscape(window.id);
            ok = ok && waitUntil([&] { return !user.popupShown(pid); }, 5000);
            quiet(500);
        }
        return ok;
    }

    // Presses switch 1 every 40 ms, releases it 20 ms later, and takes the keys as they come.
    void typeUntil(const std::atomic<bool>& done)
    {
        std::vector<Key> pending;
        std::int64_t next = nowNs();
        bool pressed = false;
        while (!done || !pending.empty()) {
            const std::int64_t now = nowNs();
            if (now >= next) {
                if (!pressed && !done) {
                    pending.push_back({phase.load(), nowNs()});
                    console.switchOne(true);
                } else {
                    console.switchOne(false);
                }
                pressed = !pressed;
                next += 20'000'000;
            }
            // A key not there 2 s after its report is lost.
            while (!pending.empty() && now - pending.front().sent > 2'000'000'000) {
                ++program.lost;
                pending.erase(pending.begin());
            }
            pollfd ready = {recorder.fd(), POLLIN, 0};
            const int waitMs = static_cast<int>(std::max<std::int64_t>(0, next - nowNs()) / 1'000'000);
            poll(&ready, 1, std::min(waitMs, 20));
            for (std::int64_t received : recorder.completed()) {
                if (pending.empty()) {
                    ++program.wrong;
                    continue;
                }
                const Key key = pending.front();
                pending.erase(pending.begin());
                if (key.phase == kNothing)
                    continue;
                program.latenciesMs[key.phase].push_back(static_cast<double>(received - key.sent) / 1e6);
                if (lateMs > 0 && key.phase > kQuiet && (received - key.sent) / 1e6 > lateMs)
                    std::fprintf(stderr, "late key: %s, %.2f ms, sent %.1f ms into the action, at %.6f s\n",
                                 kActions[key.phase].c_str(), (received - key.sent) / 1e6,
                                 (key.sent - phaseStartNs.load()) / 1e6, key.sent / 1e9);
            }
            console.pump();
        }
        if (pressed)
            console.switchOne(false);
    }

    std::int64_t awaitCtrlS()
    {
        const std::int64_t deadline = nowNs() + 1'000'000'000;
        while (nowNs() < deadline) {
            const std::vector<std::int64_t> times = recorder.completed();
            if (!times.empty())
                return times.front();
            pollfd ready = {recorder.fd(), POLLIN, 0};
            poll(&ready, 1, 100);
        }
        return 0;
    }

    void runFloor(int floorFd, int rounds)
    {
        static const unsigned char kReport[8] = {8, 0xC5, 1, 0, 0, 0, 0, 0};
        std::mt19937 random(1903);
        std::uniform_int_distribution<int> pauseUs(500, 2000);
        for (int round = 0; round < rounds + 20; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool ours = (turn + round) % 2 == 0;
                std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
                const std::int64_t sent = nowNs();
                const bool written =
                    ours ? console.switchOne(true) : ::write(floorFd, kReport, sizeof kReport) == sizeof kReport;
                const std::int64_t received = written ? awaitCtrlS() : 0;
                if (ours)
                    console.switchOne(false);
                if (round < 20)
                    continue; // warm-up
                if (received == 0) {
                    ++program.lost;
                    continue;
                }
                const double us = static_cast<double>(received - sent) / 1000.0;
                (ours ? program.floorUs : floorOfThisRun).push_back(us);
            }
        }
    }

public:
    std::vector<double> floorOfThisRun;

private:
    Program& program;
    std::string preload;
    std::atomic<int>& phase;
    // When the action now running started; keys later than `lateMs` (--late MS) are listed.
    std::atomic<std::int64_t> phaseStartNs{0};
    double lateMs = std::atof(std::getenv("BENCH_LATE_MS") ? std::getenv("BENCH_LATE_MS") : "0");
    QTemporaryDir home;
    ConsoleNode console;
    Recorder recorder;
    User user;
    pid_t pid = -1;
    pid_t perf = -1;
    Window mainWindow = 0;
    std::string work;
    std::string presetPath;
    std::string otherPresetPath;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    XInitThreads();
    XSetErrorHandler(ignoreXError);
    int sessions = 3;
    int floorRounds = 1000;
    std::vector<Program> programs = {{"Keyweave", KEYWEAVE_PROGRAM, {}, {}, 0, 0}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sessions") == 0 && i + 1 < argc)
            sessions = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--floor-rounds") == 0 && i + 1 < argc)
            floorRounds = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc)
            programs.push_back({"Keyweave before", argv[++i], {}, {}, 0, 0});
        else {
            std::fprintf(stderr, "usage: %s [--sessions N] [--floor-rounds N] [--before PROGRAM]\n", argv[0]);
            return 2;
        }
    }

    pid_t xServer = -1;
    const std::string display = startXServer(&xServer);
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start (Debian package xvfb)\n");
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    setenv("KEYWEAVE_DISABLE_UINPUT", "1", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    const pid_t trayHost = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                  "--heighttype", "pixel", "--height", "32"});
    sleepMs(1000);

    QTemporaryDir fifoDir;
    const std::string fifo = (fifoDir.path() + "/floor").toStdString();
    if (!fifoDir.isValid() || mkfifo(fifo.c_str(), 0600) != 0)
        return 1;
    const int floorFd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    const pid_t floorProgram =
        spawn({(QCoreApplication::applicationDirPath() + "/bench_barexkeys").toStdString(), fifo, "each"});
    sleepMs(300);

    std::vector<double> floorUs;
    std::atomic<int> phase{kNothing};
    bool ok = true;
    for (int session = 0; session < sessions && ok; ++session) {
        for (Program& program : programs) {
            std::fprintf(stderr, "session %d: %s\n", session + 1, program.name.c_str());
            Session run(program, KEYWEAVE_FAKE_CONSOLE_PRELOAD, phase);
            ok = run.prepare() && run.run(floorFd, floorRounds / sessions) && ok;
            floorUs.insert(floorUs.end(), run.floorOfThisRun.begin(), run.floorOfThisRun.end());
        }
    }
    stop(floorProgram);
    stop(trayHost);
    stop(xServer);

    // Per action: each program's figures beside its own quiet ones of the same sessions.
    std::printf("| GUI action | program | keys | median ms | p99 ms | max ms | max / quiet max |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    for (size_t action = 0; action < kActions.size(); ++action) {
        for (Program& program : programs) {
            const std::vector<double>& values = program.latenciesMs[static_cast<int>(action)];
            const std::vector<double>& quietValues = program.latenciesMs[kQuiet];
            const double max = values.empty() ? NAN : *std::max_element(values.begin(), values.end());
            const double quietMax =
                quietValues.empty() ? NAN : *std::max_element(quietValues.begin(), quietValues.end());
            std::printf("| %s | %s | %zu | %s | %s | %s | %s |\n", kActions[action].c_str(), program.name.c_str(),
                        values.size(), number(percentile(values, 0.5), 2).c_str(),
                        number(percentile(values, 0.99), 2).c_str(), number(max, 2).c_str(),
                        number(max / quietMax, 2).c_str());
        }
    }
    std::printf("\n| program | reports | median µs | p90 µs | p99 µs | median / floor | p90 / floor | p99 / floor | "
                "lost | wrong |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    const double floorMedian = percentile(floorUs, 0.5);
    const double floorP90 = percentile(floorUs, 0.9);
    const double floorP99 = percentile(floorUs, 0.99);
    int failures = 0;
    for (Program& program : programs) {
        const double median = percentile(program.floorUs, 0.5);
        const double p90 = percentile(program.floorUs, 0.9);
        const double p99 = percentile(program.floorUs, 0.99);
        std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %d | %d |\n", program.name.c_str(),
                    program.floorUs.size(), number(median, 0).c_str(), number(p90, 0).c_str(), number(p99, 0).c_str(),
                    number(median / floorMedian, 2).c_str(), number(p90 / floorP90, 2).c_str(),
                    number(p99 / floorP99, 2).c_str(), program.lost, program.wrong);
        failures += program.lost + program.wrong;
    }
    std::printf("| bare C, flush per event | %zu | %s | %s | %s | 1.00 | 1.00 | 1.00 | – | – |\n", floorUs.size(),
                number(floorMedian, 0).c_str(), number(floorP90, 0).c_str(), number(floorP99, 0).c_str());
    return ok && failures == 0 ? 0 : 1;
}
