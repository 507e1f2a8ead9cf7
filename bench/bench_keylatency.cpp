// SPDX-License-Identifier: GPL-3.0-or-later
// How long a console report takes to become a key combination in the focused X application,
// beside the least a program can do for the same: one table, every figure measured in this run.
//
//     bench_keylatency                    2,000 repetitions of each program, about 20 s
//     bench_keylatency --repetitions N    N of each (at least 1,000 for the figures to keep)
//     bench_keylatency --before PROGRAM   also an older build's bench_keylatency_keyweave, in turn
//                                         with the others, for before and after in one run
//
// The path measured starts when a console report becomes readable (the time stamp is taken just
// before it is written) and ends when a focused X client has received the fourth key event of
// Ctrl+S (press Control_L, press s, release s, release Control_L). The benchmark starts an Xvfb of
// its own (-displayfd picks a free display) and three programs on it, each reading its reports
// from a FIFO of its own, and sends them one report at a time, taking turns:
//
//  - bench_keylatency_keyweave: Keyweave's console link, console feedback and keyboard backend
//    (XTest here) in a QApplication, so with Qt's X connection, event loop and threads as the
//    program has them; the link opens the FIFO as the console's hidraw node and reads it with
//    the same system calls; the encoder's increment report types L_Ctrl + KEY_S;
//  - bench_barexkeys each: a C program that sleeps in poll() on its FIFO, reads the report and
//    sends the same four XTest events with a flush after each;
//  - bench_barexkeys once: the same with one flush after all four.
//
// This process writes the reports and is the focused client, with an X connection of its own; it
// checks that every repetition brings exactly the four events in their order. All four are
// separate processes, so that every program wakes the same way.

#include "benchloop.h"
#include "core/console/kaldenocodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <X11/Xlib.h>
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
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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

// The encoder's increment report: the console sends one per detent.
const unsigned char kReport[8] = {8, KaldenoCodec::kEncoderIncrementEvent, 0, 0, 0, 0, 0, 0};

// --- Processes ------------------------------------------------------------------------------------

// Starts `argv` with `keepFd` (if not -1) left open; the child gets SIGTERM when this process dies.
// The arguments are laid out before fork(): the child of a threaded process may only make
// system calls.
pid_t spawn(const std::vector<std::string>& args, int keepFd)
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
    execvp(argv[0], argv.data());
    _exit(127);
}

struct XServer
{
    pid_t pid = -1;
    std::string display;

    bool start()
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        pid = spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", "-noreset"},
                    pipeFds[1]);
        ::close(pipeFds[1]);
        std::string number;
        char c;
        pollfd ready = {pipeFds[0], POLLIN, 0};
        while (poll(&ready, 1, 30000) > 0 && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        return true;
    }

    ~XServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// --- The focused client ---------------------------------------------------------------------------

class FocusedClient
{
public:
    ~FocusedClient()
    {
        if (display)
            XCloseDisplay(display);
    }

    bool open()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
        XMapRaised(display, window);
        waitFor(MapNotify);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        waitFor(FocusIn);
        control = XKeysymToKeycode(display, XK_Control_L);
        s = XKeysymToKeycode(display, XK_s);
        return control != 0 && s != 0;
    }

    // Waits for Ctrl+S; returns the time the fourth event arrived, or 0 when the events were not
    // the four expected (in order) or did not come in time.
    std::int64_t receiveCtrlS(int timeoutMs)
    {
        const unsigned int expectedKeys[4] = {control, s, s, control};
        const int expectedTypes[4] = {KeyPress, KeyPress, KeyRelease, KeyRelease};
        const std::int64_t deadline = nowNs() + std::int64_t(timeoutMs) * 1000000;
        for (int seen = 0; seen < 4;) {
            if (XPending(display) == 0) {
                pollfd connection = {ConnectionNumber(display), POLLIN, 0};
                const int waitMs = static_cast<int>((deadline - nowNs()) / 1000000);
                if (waitMs <= 0 || poll(&connection, 1, waitMs) <= 0)
                    return 0;
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            if (event.type != expectedTypes[seen] || event.xkey.keycode != expectedKeys[seen])
                return 0;
            if (++seen == 4)
                return nowNs();
        }
        return 0;
    }

    // Throws away whatever is left of a repetition that went wrong.
    void drain()
    {
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }

private:
    void waitFor(int type)
    {
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != type);
    }

    Display* display = nullptr;
    Window window = 0;
    unsigned int control = 0;
    unsigned int s = 0;
};

// What a program's threads have used so far: processor time from the scheduler's own count, the
// times they went to sleep and were woken (voluntary context switches), and their system calls
// that write (to the X server, a pipe, an eventfd...).
struct Usage
{
    double cpuUs = 0;
    long wakeUps = 0;
    long writeCalls = 0;
};

Usage usageOf(pid_t pid)
{
    Usage usage;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            usage.cpuUs += schedstat.readAll().split(' ').value(0).toDouble() / 1000.0;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("voluntary_ctxt_switches:"))
                    usage.wakeUps += line.mid(line.indexOf(':') + 1).trimmed().toLong();
            }
        }
    }
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : io.readAll().split('\n')) {
            if (line.startsWith("syscw:"))
                usage.writeCalls = line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return usage;
}

// --- Figures --------------------------------------------------------------------------------------

struct Subject
{
    explicit Subject(const char* subjectName)
        : name(subjectName)
    {}

    const char* name;
    pid_t pid = -1;
    int fd = -1; // the FIFO its reports are written to
    std::vector<double> latenciesUs;
    int failures = 0;
    Usage atStart;
    Usage atEnd;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int repetitions = 2000;
    std::string before;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
            before = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--before PROGRAM]\n", argv[0]);
            return 2;
        }
    }

    XServer server;
    if (!server.start()) {
        std::fprintf(stderr, "Xvfb did not start (Debian package xvfb)\n");
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    FocusedClient focused;
    if (!focused.open()) {
        std::fprintf(stderr, "the focused client could not be set up on %s\n", server.display.c_str());
        return 1;
    }

    QTemporaryDir fifos;
    const QString programs = QCoreApplication::applicationDirPath();
    std::vector<Subject> subjects = {Subject("Keyweave"), Subject("bare C, flush per event"),
                                     Subject("bare C, one flush")};
    if (!before.empty())
        subjects.emplace_back("Keyweave before");
    for (size_t i = 0; i < subjects.size(); ++i) {
        const std::string fifo = QDir(fifos.path()).filePath(QString::number(i)).toStdString();
        if (!fifos.isValid() || mkfifo(fifo.c_str(), 0600) != 0)
            return 1;
        // Read and write: the open does not wait for the reader, and the FIFO never reaches its end.
        subjects[i].fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (i == 0)
            subjects[i].pid = spawn({(programs + "/bench_keylatency_keyweave").toStdString(), fifo}, -1);
        else if (i == 3)
            subjects[i].pid = spawn({before, fifo}, -1);
        else
            subjects[i].pid =
                spawn({(programs + "/bench_barexkeys").toStdString(), fifo, i == 1 ? "each" : "once"}, -1);
    }

    std::mt19937 random(1903);
    std::uniform_int_distribution<int> pauseUs(500, 2000);
    const int warmUp = 50;
    bool broken = false;
    for (int round = 0; round < warmUp + repetitions && !broken; ++round) {
        if (round == warmUp) {
            std::fprintf(stderr, "measuring %d repetitions of each...\n", repetitions);
            for (Subject& subject : subjects)
                subject.atStart = usageOf(subject.pid);
        }
        for (size_t turn = 0; turn < subjects.size(); ++turn) {
            Subject& subject = subjects[(turn + static_cast<size_t>(round)) % subjects.size()];
            // Time for the previous program to settle, at a moment unrelated to any timer.
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            const std::int64_t sent = nowNs();
            if (::write(subject.fd, kReport, sizeof kReport) != sizeof kReport)
                broken = true;
            // The first report also waits for the program to start.
            const std::int64_t received = focused.receiveCtrlS(round == 0 ? 20000 : 1000);
            if (received == 0 && round == 0) {
                std::fprintf(stderr, "%s does not type\n", subject.name);
                broken = true;
            }
            if (round < warmUp)
                continue;
            if (received == 0) {
                ++subject.failures;
                focused.drain();
            } else {
                subject.latenciesUs.push_back(static_cast<double>(received - sent) / 1000.0);
            }
        }
    }
    for (Subject& subject : subjects) {
        subject.atEnd = usageOf(subject.pid);
        kill(subject.pid, SIGTERM);
        waitpid(subject.pid, nullptr, 0);
        ::close(subject.fd);
    }
    if (broken)
        return 1;

    std::printf("| program | median µs | p90 µs | p99 µs | median / flush per event | median / one flush | "
                "p90 / flush per event | p99 / flush per event | CPU µs per repetition | wake-ups per repetition | "
                "write calls per repetition | wrong or lost |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    const double eachMedian = percentile(subjects[1].latenciesUs, 0.5);
    const double onceMedian = percentile(subjects[2].latenciesUs, 0.5);
    const double eachP90 = percentile(subjects[1].latenciesUs, 0.9);
    const double eachP99 = percentile(subjects[1].latenciesUs, 0.99);
    int failures = 0;
    for (const Subject& subject : subjects) {
        const double median = percentile(subject.latenciesUs, 0.5);
        const double p90 = percentile(subject.latenciesUs, 0.9);
        const double p99 = percentile(subject.latenciesUs, 0.99);
        const double cpu = (subject.atEnd.cpuUs - subject.atStart.cpuUs) / repetitions;
        const double wakeUps = static_cast<double>(subject.atEnd.wakeUps - subject.atStart.wakeUps) / repetitions;
        const double writeCalls =
            static_cast<double>(subject.atEnd.writeCalls - subject.atStart.writeCalls) / repetitions;
        std::printf("| %s (%zu) | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %d |\n", subject.name,
                    subject.latenciesUs.size(), number(median, 0).c_str(), number(p90, 0).c_str(),
                    number(p99, 0).c_str(), number(median / eachMedian, 2).c_str(),
                    number(median / onceMedian, 2).c_str(), number(p90 / eachP90, 2).c_str(),
                    number(p99 / eachP99, 2).c_str(), number(cpu, 1).c_str(), number(wakeUps, 2).c_str(),
                    number(writeCalls, 2).c_str(), subject.failures);
        failures += subject.failures;
    }
    return failures == 0 ? 0 : 1;
}
