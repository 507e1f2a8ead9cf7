// SPDX-License-Identifier: GPL-3.0-or-later
// What the X11 focus watcher costs: the time from a _NET_ACTIVE_WINDOW client message (a pager's
// or `wmctrl -a`'s request) to the watcher's focusChanged, beside a bare Xlib client that only
// waits for the window manager's PropertyNotify on the root (the least any watcher can take); and
// the process's wake-ups and CPU while nothing changes, beside the same event loop without the
// watcher. Needs an X server and openbox:
//     scripts/with-xvfb.sh build/bench/bench_focuswatcher
#include "benchloop.h"
#include "platform/x11/x11focuswatcher.h"
#include "x11test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kSwitches = 300;
constexpr int kIdleMs = 5000;

using X11Test::atom;
using X11Test::hasProperty;

void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        BenchLoop::runFor(10);
}

Window createWindow(Display* display, const char* instance, const char* className)
{
    const Window window = X11Test::createClassWindow(display, instance, className, 10, 10, 200, 100);
    XMapWindow(display, window);
    XFlush(display);
    waitFor([&] { return hasProperty(display, window, "WM_STATE"); });
    return window;
}

Window activeNow(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), atom(display, "_NET_ACTIVE_WINDOW"), 0, 1, False, XA_WINDOW,
                       &type, &format, &count, &after, &data);
    Window window = None;
    if (data && count == 1)
        window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return window;
}

struct Usage
{
    double cpuMs = 0;
    long wakeUps = 0;
};

Usage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_nvcsw};
}

Usage idleUsage()
{
    const Usage before = usageNow();
    BenchLoop::runFor(kIdleMs);
    const Usage after = usageNow();
    return {after.cpuMs - before.cpuMs, after.wakeUps - before.wakeUps};
}

void printRow(const char* figure, const std::vector<double>& bare, const std::vector<double>& watcher, double q)
{
    const double b = BenchLoop::percentile(bare, q);
    const double w = BenchLoop::percentile(watcher, q);
    std::printf("| %s | %.3f | %.3f | %.2f |\n", figure, b, w, w / b);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run through scripts/with-xvfb.sh\n");
        return 1;
    }
    QProcess windowManager;
    X11Test::startWindowManager(windowManager);
    waitFor([&] { return X11Test::windowManagerRuns(display); });
    const Window windows[2] = {createWindow(display, "onair", "Playout"),
                               createWindow(display, "navigator", "Browser")};

    // The idle process without a watcher, then with one.
    const Usage bareIdle = idleUsage();
    std::string problem;
    std::unique_ptr<X11FocusWatcher> watcher = X11FocusWatcher::open(nullptr, &problem);
    if (!watcher || !watcher->available()) {
        std::fprintf(stderr, "no watcher: %s\n", problem.c_str());
        return 1;
    }
    const Usage watcherIdle = idleUsage();

    // The bare client: its own connection, blocking until the root's property changes.
    Display* bare = XOpenDisplay(nullptr);
    const Atom activeWindow = atom(bare, "_NET_ACTIVE_WINDOW");
    XSelectInput(bare, DefaultRootWindow(bare), PropertyChangeMask);
    XSync(bare, False);
    std::vector<double> bareMs;
    QElapsedTimer clock;
    const Usage bareStart = usageNow();
    for (int i = 0; i < kSwitches; ++i) {
        clock.start();
        X11Test::requestActivation(display, windows[i % 2]);
        // The window manager may write the property more than once per switch: the switch is
        // seen when it names the new window.
        for (;;) {
            XEvent event;
            XNextEvent(bare, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == activeWindow &&
                activeNow(bare) == windows[i % 2])
                break;
        }
        bareMs.push_back(clock.nsecsElapsed() / 1e6);
        // Let the watcher follow before the next switch, as it does in the second half.
        BenchLoop::runFor(2);
    }
    const Usage bareEnd = usageNow();
    XCloseDisplay(bare);

    // The watcher, in the event loop: a switch is seen when the watcher reports the new window's
    // application.
    std::vector<double> watcherMs;
    int missed = 0;
    int reports = 0;
    int unknownReports = 0;
    QObject::connect(watcher.get(), &FocusWatcher::focusChanged, [&](const FocusedApplication& application) {
        ++reports;
        if (!application.known)
            ++unknownReports;
    });
    const QString expected[2] = {QStringLiteral("Playout"), QStringLiteral("Browser")};
    const Usage watcherStart = usageNow();
    for (int i = 0; i < kSwitches; ++i) {
        QEventLoop loop;
        QObject::connect(watcher.get(), &FocusWatcher::focusChanged, &loop,
                         [&, i](const FocusedApplication& application) {
                             if (application.name == expected[i % 2])
                                 loop.quit();
                         });
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        clock.start();
        X11Test::requestActivation(display, windows[i % 2]);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (ms >= 1000)
            ++missed;
        else
            watcherMs.push_back(ms);
    }

    const Usage watcherEnd = usageNow();
    std::printf("| figure | bare Xlib client | watcher | watcher / bare |\n|---|---:|---:|---:|\n");
    printRow("client message to the change seen, median ms", bareMs, watcherMs, 0.5);
    printRow("client message to the change seen, p99 ms", bareMs, watcherMs, 0.99);
    std::printf("| switches measured / missed | %d / 0 | %zu / %d | |\n", kSwitches, watcherMs.size(), missed);
    // Both include the sending side and the event loop's 2 ms turns of the bare phase.
    const double bareCpu = (bareEnd.cpuMs - bareStart.cpuMs) / kSwitches;
    const double watcherCpu = (watcherEnd.cpuMs - watcherStart.cpuMs) / kSwitches;
    std::printf("| process CPU per switch, ms | %.3f | %.3f | %.2f |\n", bareCpu, watcherCpu, watcherCpu / bareCpu);
    std::printf("| focusChanged per switch (of which unknown) | | %.2f (%d) | |\n",
                static_cast<double>(reports) / kSwitches, unknownReports);
    std::printf("\n| idle %d s | event loop alone | event loop with watcher |\n|---|---:|---:|\n", kIdleMs / 1000);
    std::printf("| CPU, ms | %.2f | %.2f |\n", bareIdle.cpuMs, watcherIdle.cpuMs);
    std::printf("| wake-ups (voluntary context switches) | %ld | %ld |\n", bareIdle.wakeUps, watcherIdle.wakeUps);

    watcher.reset();
    windowManager.terminate();
    windowManager.waitForFinished(5000);
    XCloseDisplay(display);
    return missed == 0 ? 0 : 1;
}
