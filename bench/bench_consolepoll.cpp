// What the console link costs a machine that runs it all day, and how long a console report
// waits before its signal reaches the application. The link runs on the hidapi stand-in, so no
// console is needed; the cost of the real library's per-poll system call is measured apart.
//
//     bench_consolepoll [idle seconds, default 10] [reports, default 2000]

#include "console/kaldenocommunication.h"
#include "fakehidapi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>
#ifdef __linux__
#include <poll.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct IdleFigures
{
    double wallSeconds;
    double cpuMsPerSecond;
};

// Runs the event loop for the given time and says how much CPU the process used meanwhile.
IdleFigures runIdle(QCoreApplication& app, int seconds)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    return {wallSeconds, (cpuSeconds() - cpuBefore) * 1000 / wallSeconds};
}

// CPU and poll rate with the link open and the console silent, next to what a bare 1 ms timer
// with an empty slot costs, to show how much of it is the link's own work.
void measureIdle(QCoreApplication& app, int seconds)
{
    const int readsBefore = FakeHidApi::calls().read;
    const IdleFigures link = runIdle(app, seconds);
    const int reads = FakeHidApi::calls().read - readsBefore;

    QTimer bareTimer;
    bareTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bareTimer, &QTimer::timeout, [] {});
    bareTimer.start(1);
    const IdleFigures bare = runIdle(app, seconds);
    bareTimer.stop();

    std::printf("Idle, link open, no traffic, %.1f s wall:\n", link.wallSeconds);
    std::printf("  CPU time per wall second: %.1f ms (%.2f %% of one core)\n", link.cpuMsPerSecond,
                link.cpuMsPerSecond / 10);
    std::printf("  polls per second:         %.0f\n", reads / link.wallSeconds);
    std::printf("  for comparison, a bare 1 ms timer with an empty slot: %.1f ms CPU per wall second\n",
                bare.cpuMsPerSecond);
}

#ifdef __linux__
// The real hidraw backend makes one poll() with a zero timeout per idle read; the stand-in
// makes none. Time that call on a descriptor with nothing to read.
void measureIdleSystemCall()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    constexpr int kCalls = 200000;
    pollfd descriptor{fds[0], POLLIN, 0};
    const double cpuBefore = cpuSeconds();
    for (int i = 0; i < kCalls; ++i)
        poll(&descriptor, 1, 0);
    const double perCallUs = (cpuSeconds() - cpuBefore) * 1e6 / kCalls;
    close(fds[0]);
    close(fds[1]);
    std::printf("  plus, with the real library: one poll() per idle read, %.2f us CPU each,\n"
                "  about %.1f ms CPU per wall second at 1000 polls per second\n",
                perCallUs, perCallUs);
}
#endif

// Time from a report becoming readable to the slot of its signal running. Reports are fed from
// another thread at random moments, as the kernel delivers them independently of the poll timer.
void measureLatency(QCoreApplication& app, kaldenocommunication& link, int reports)
{
    std::vector<double> latenciesMs;
    latenciesMs.reserve(static_cast<size_t>(reports));
    std::atomic<std::int64_t> queuedAt{0};
    std::atomic<int> delivered{0};

    auto onSignal = [&] {
        latenciesMs.push_back((nowNs() - queuedAt.load()) / 1e6);
        if (delivered.fetch_add(1) + 1 == reports)
            app.quit();
    };
    QObject::connect(&link, &kaldenocommunication::switch_pressed, &app, onSignal);
    QObject::connect(&link, &kaldenocommunication::switch_released, &app, onSignal);

    std::thread feeder([&] {
        std::mt19937 random(2402);
        std::uniform_int_distribution<int> pauseUs(0, 2000);
        for (int i = 0; i < reports; ++i) {
            while (delivered.load() < i)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            queuedAt.store(nowNs());
            // Switch 1 pressed, then released, and so on: one signal per report.
            FakeHidApi::queueInputReport({0x08, 0xC5, static_cast<unsigned char>(i % 2 == 0 ? 0x01 : 0x00)});
        }
    });
    app.exec();
    feeder.join();

    std::printf("Report to signal, %d reports:\n", reports);
    std::printf("  median: %.3f ms\n", percentile(latenciesMs, 0.5));
    std::printf("  p99:    %.3f ms\n", percentile(latenciesMs, 0.99));
    std::printf("  max:    %.3f ms\n", percentile(latenciesMs, 1.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int reports = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;

    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link;
    if (!link.start())
        return 1;

    measureIdle(app, idleSeconds);
#ifdef __linux__
    measureIdleSystemCall();
#endif
    measureLatency(app, link, reports);
    link.stop();
    return 0;
}
