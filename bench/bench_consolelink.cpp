// SPDX-License-Identifier: GPL-3.0-or-later
// What the console link costs a machine that runs it all day, and whether it can be trusted with
// every report: one table, each figure beside a bare 1 ms Qt timer and beside the link as it was
// (a 1 ms timer asking for one report per tick), all measured in this run. No console is needed:
// the link runs on the test stand-in for hidapi and the hidraw node (a SOCK_SEQPACKET socket, read
// and written with the same system calls as the node), and a thread plays the console.
//
//     bench_consolelink            the full run, about four minutes
//     bench_consolelink --quick    shorter phases, for a first look
//
// The old poll is the link with a transport that does, once per 1 ms tick, what hidapi 0.13's
// hidraw backend does for a non-blocking hid_read: poll() with no timeout, then read() when a
// report waits. The kernel keeps at most 64 unread reports per open node and drops newer ones;
// the console thread does the same, so a link that falls behind loses reports here as it would
// there.

#include "benchloop.h"
#include "core/console/consolereconnector.h"
#include "core/console/consoletransport.h"
#include "core/console/kaldenocodec.h"
#include "core/console/kaldenocommunication.h"
#include "fakeconsolewatcher.h"
#include "fakehidapi.h"
#include "platform/linux/hidrawtransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <hidapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using BenchLoop::percentile;
using BenchLoop::runFor;
using BenchLoop::runUntil;

using Clock = std::chrono::steady_clock;

constexpr int kKernelQueue = 64; // reports hidraw keeps per open node

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// --- The old link's way of reading -------------------------------------------------------------

// One report per 1 ms tick, asked for as hidapi's hidraw backend asks the node.
class OldPollTransport : public ConsoleTransport
{
public:
    OldPollTransport()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            budget = 1;
            emit reportsWaiting();
        });
    }
    ~OldPollTransport() override { close(); }

    Expected<void> open() override
    {
        hid_device_info* devices = hid_enumerate(KaldenoCodec::kVendorId, KaldenoCodec::kProductId);
        if (devices != nullptr)
            fd = ::open(devices->path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        hid_free_enumeration(devices);
        if (fd < 0)
            return unexpected("no console");
        timer.start(1);
        return {};
    }
    void close() override
    {
        timer.stop();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    bool isOpen() const override { return fd >= 0; }
    void setPaused(bool paused) override
    {
        if (paused)
            timer.stop();
        else if (fd >= 0)
            timer.start(1);
    }
    int read(unsigned char* data, int length) override
    {
        if (fd < 0)
            return -1;
        if (budget == 0)
            return 0;
        budget = 0;
        pollfd node = {fd, POLLIN, 0};
        if (::poll(&node, 1, 0) <= 0)
            return 0;
        if (node.revents & (POLLERR | POLLHUP | POLLNVAL))
            return lost();
        const ssize_t got = ::read(fd, data, static_cast<size_t>(length));
        if (got > 0)
            return static_cast<int>(got);
        // The stand-in's hang-up is an end of file; a real node reports POLLHUP.
        return got == 0 ? lost() : 0;
    }
    int write(const unsigned char* data, int length) override
    {
        return fd < 0 ? -1 : static_cast<int>(::write(fd, data, static_cast<size_t>(length)));
    }

private:
    int lost()
    {
        timer.stop();
        return -1;
    }

    QTimer timer;
    int fd = -1;
    int budget = 0;
};

enum class Subject
{
    Bare,
    OldPoll,
    OnArrival
};

std::unique_ptr<kaldenocommunication> makeLink(Subject subject)
{
    if (subject == Subject::OldPoll)
        return std::make_unique<kaldenocommunication>(std::make_unique<OldPollTransport>());
    return std::make_unique<kaldenocommunication>(std::make_unique<HidrawTransport>());
}

// --- Measuring -----------------------------------------------------------------------------------

struct Usage
{
    double cpuSeconds;
    long wakeUps; // voluntary context switches: each time the process slept and was woken
};

Usage usage()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(self.ru_utime) + seconds(self.ru_stime), self.ru_nvcsw};
}

struct Idle
{
    double cpuMsPerSecond;
    double wakeUpsPerSecond;
};

Idle measureIdle(Subject subject, int seconds)
{
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    QTimer bare;
    std::unique_ptr<kaldenocommunication> link;
    if (subject == Subject::Bare) {
        bare.setTimerType(Qt::PreciseTimer);
        QObject::connect(&bare, &QTimer::timeout, [] {});
        bare.start(1);
    } else {
        link = makeLink(subject);
        link->start();
    }
    runFor(200); // settle
    const Usage before = usage();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const Usage after = usage();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    return {(after.cpuSeconds - before.cpuSeconds) * 1000 / wallSeconds,
            static_cast<double>(after.wakeUps - before.wakeUps) / wallSeconds};
}

// Reports carry a sequence number in a full switch state message (code 0x85, bytes 2 to 5), whose
// signal hands the receiver the whole message, so that it can tell a lost, doubled or reordered
// one. (A LED event's signal carries the 4-byte LED record only.)
QByteArray numberedReport(std::uint32_t number)
{
    QByteArray report(8, '\0');
    report[0] = 8;
    report[1] = static_cast<char>(0x85);
    for (int byte = 0; byte < 4; ++byte)
        report[2 + byte] = static_cast<char>((number >> (8 * byte)) & 0xFF);
    return report;
}

// What the application saw of a numbered stream.
struct Stream
{
    std::atomic<std::int64_t> delivered{0};
    std::int64_t last = -1;
    std::int64_t duplicated = 0;
    std::int64_t reordered = 0;
    std::vector<std::int64_t> sentAtNs;
    std::vector<double> latenciesMs;
    std::atomic<std::int64_t> droppedByQueue{0};
    std::atomic<std::int64_t> sent{0};

    void receive(const unsigned char* report)
    {
        const std::int64_t number = std::int64_t(report[2]) | std::int64_t(report[3]) << 8 |
                                    std::int64_t(report[4]) << 16 | std::int64_t(report[5]) << 24;
        if (number < static_cast<std::int64_t>(sentAtNs.size()))
            latenciesMs.push_back((nowNs() - sentAtNs[static_cast<size_t>(number)]) / 1e6);
        if (number == last)
            ++duplicated;
        else if (number < last)
            ++reordered;
        last = std::max(last, number);
        delivered.fetch_add(1);
    }

    // The console's side: send report `number`, unless the kernel's queue would be full.
    void send(std::uint32_t number)
    {
        if (sent.load() - delivered.load() >= kKernelQueue) {
            droppedByQueue.fetch_add(1);
            return;
        }
        sentAtNs[number] = nowNs();
        FakeHidApi::queueInputReport(numberedReport(number));
        sent.fetch_add(1);
    }
};

struct StreamFigures
{
    std::int64_t total;
    std::int64_t lost;
    std::int64_t duplicated;
    std::int64_t reordered;
    double medianMs;
    double p99Ms;
};

// Feeds `total` numbered reports from a thread on `schedule` (which sleeps before report n) and
// counts what the link delivered.
StreamFigures runStream(Subject subject, int total, const std::function<void(Stream&, int)>& schedule)
{
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    std::unique_ptr<kaldenocommunication> link = makeLink(subject);
    Stream stream;
    stream.sentAtNs.assign(static_cast<size_t>(total), 0);
    QObject::connect(link.get(), &kaldenocommunication::usb_controls_image_update, link.get(),
                     [&stream](unsigned char* state) { stream.receive(state); });
    link->start();
    std::atomic<bool> feederDone{false};
    std::thread feeder([&] {
        for (int n = 0; n < total; ++n) {
            schedule(stream, n);
            stream.send(static_cast<std::uint32_t>(n));
        }
        feederDone = true;
    });
    runUntil([&] { return feederDone.load() && stream.delivered.load() >= stream.sent.load(); }, 600000);
    runFor(50); // anything doubled arrives now
    feeder.join();
    link->stop();
    StreamFigures figures;
    figures.total = total;
    figures.duplicated = stream.duplicated;
    figures.reordered = stream.reordered;
    figures.lost = total - (stream.delivered.load() - stream.duplicated);
    figures.medianMs = percentile(stream.latenciesMs, 0.5);
    figures.p99Ms = percentile(stream.latenciesMs, 0.99);
    return figures;
}

StreamFigures measureLatency(Subject subject, int reports)
{
    std::mt19937 random(2402);
    std::uniform_int_distribution<int> pauseUs(200, 2000);
    // One report at a time, at moments unrelated to any timer of the link.
    return runStream(subject, reports, [&](Stream& stream, int n) {
        while (stream.delivered.load() < n && stream.droppedByQueue.load() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    });
}

StreamFigures measureSustained(Subject subject, int seconds)
{
    const auto start = Clock::now() + std::chrono::milliseconds(20);
    return runStream(subject, seconds * 1000,
                     [start](Stream&, int n) { std::this_thread::sleep_until(start + std::chrono::milliseconds(n)); });
}

StreamFigures measureBursts(Subject subject, int bursts)
{
    constexpr int kBurst = 64;
    const auto start = Clock::now() + std::chrono::milliseconds(20);
    return runStream(subject, bursts * kBurst, [start](Stream&, int n) {
        if (n % kBurst == 0)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (n / kBurst)));
    });
}

struct Timing
{
    double medianMs;
    double p99Ms;
};

// The console hangs up at a random moment; how long until the link asks for STOP.
Timing measureHangUp(Subject subject, int trials)
{
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    std::unique_ptr<kaldenocommunication> link = makeLink(subject);
    std::vector<double> delaysMs;
    std::atomic<std::int64_t> hungUpAt{0};
    bool stopped = false;
    QObject::connect(link.get(), &kaldenocommunication::press_stop_button, link.get(), [&] {
        delaysMs.push_back((nowNs() - hungUpAt.load()) / 1e6);
        link->stop();
        stopped = true;
    });
    std::mt19937 random(9218);
    std::uniform_int_distribution<int> pauseUs(200, 2000);
    for (int trial = 0; trial < trials; ++trial) {
        link->start();
        stopped = false;
        const int pause = pauseUs(random);
        std::thread console([&hungUpAt, pause] {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
            hungUpAt = nowNs();
            FakeHidApi::queueReadFailure();
        });
        runUntil([&] { return stopped; }, 2000);
        console.join();
    }
    return {percentile(delaysMs, 0.5), percentile(delaysMs, 0.99)};
}

// The console comes back (the system's notification reaches the event loop); how long until the
// first message of the start sequence, the firmware version request, is written to it.
Timing measureComingBack(int trials)
{
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    FakeConsoleWatcher watcher;
    ConsoleReconnector reconnector(&link, &watcher);
    QObject::connect(&link, &kaldenocommunication::press_stop_button, &link, [&] {
        link.stop();
        reconnector.linkStopped();
    });
    std::vector<double> delaysMs;
    std::atomic<std::int64_t> backAt{0};
    bool written = false;
    QObject::connect(&reconnector, &ConsoleReconnector::reconnected, &link, [&] {
        link.kaldeno_firmware_version_request();
        delaysMs.push_back((nowNs() - backAt.load()) / 1e6);
        written = true;
    });
    reconnector.startEnded(link.start());
    std::mt19937 random(1003);
    std::uniform_int_distribution<int> pauseUs(200, 2000);
    for (int trial = 0; trial < trials; ++trial) {
        FakeHidApi::setConsoleAttached(false);
        FakeHidApi::queueReadFailure();
        runUntil([&] { return reconnector.isWaiting(); }, 2000);
        runFor(2);
        written = false;
        const int pause = pauseUs(random);
        std::thread system([&, pause] {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
            FakeHidApi::setConsoleAttached(true);
            backAt = nowNs();
            QMetaObject::invokeMethod(
                &watcher, [&watcher] { watcher.arrive(); }, Qt::QueuedConnection);
        });
        runUntil([&] { return written; }, 2000);
        system.join();
    }
    return {percentile(delaysMs, 0.5), percentile(delaysMs, 0.99)};
}

// --- The table -----------------------------------------------------------------------------------

std::string number(double value, int decimals = 2)
{
    if (std::isnan(value))
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string ratio(double value, double baseline)
{
    if (std::isnan(value) || std::isnan(baseline) || baseline == 0)
        return "–";
    return number(value / baseline, 3);
}

void row(const std::string& figure, const std::string& bare, const std::string& old, const std::string& fresh,
         const std::string& toBare, const std::string& toOld)
{
    std::printf("| %s | %s | %s | %s | %s | %s |\n", figure.c_str(), bare.c_str(), old.c_str(), fresh.c_str(),
                toBare.c_str(), toOld.c_str());
}

std::string faults(const StreamFigures& f)
{
    return std::to_string(f.lost) + " / " + std::to_string(f.duplicated) + " / " + std::to_string(f.reordered);
}

void progress(const char* what)
{
    std::fprintf(stderr, "measuring %s...\n", what);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int idleSeconds = quick ? 3 : 10;
    const int sustainedSeconds = quick ? 10 : 60;
    const int reports = 2000;
    const int bursts = quick ? 30 : 100;
    const int trials = quick ? 100 : 300;

    progress("idle cost");
    const Idle idleBare = measureIdle(Subject::Bare, idleSeconds);
    const Idle idleOld = measureIdle(Subject::OldPoll, idleSeconds);
    const Idle idleNew = measureIdle(Subject::OnArrival, idleSeconds);
    progress("report to signal");
    const StreamFigures latencyOld = measureLatency(Subject::OldPoll, reports);
    const StreamFigures latencyNew = measureLatency(Subject::OnArrival, reports);
    progress("1,000 reports per second");
    const StreamFigures sustainedOld = measureSustained(Subject::OldPoll, sustainedSeconds);
    const StreamFigures sustainedNew = measureSustained(Subject::OnArrival, sustainedSeconds);
    progress("bursts of 64");
    const StreamFigures burstsOld = measureBursts(Subject::OldPoll, bursts);
    const StreamFigures burstsNew = measureBursts(Subject::OnArrival, bursts);
    progress("hang-up and coming back");
    const Timing hangUpOld = measureHangUp(Subject::OldPoll, trials);
    const Timing hangUpNew = measureHangUp(Subject::OnArrival, trials);
    const Timing back = measureComingBack(trials);

    std::printf("| figure | bare 1 ms timer | old 1 ms poll | on arrival | on arrival / bare | on arrival / old |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    const std::string idle = " (" + std::to_string(idleSeconds) + " s, connected, idle)";
    row("CPU, ms per wall second" + idle, number(idleBare.cpuMsPerSecond), number(idleOld.cpuMsPerSecond),
        number(idleNew.cpuMsPerSecond), ratio(idleNew.cpuMsPerSecond, idleBare.cpuMsPerSecond),
        ratio(idleNew.cpuMsPerSecond, idleOld.cpuMsPerSecond));
    row("wake-ups per second" + idle, number(idleBare.wakeUpsPerSecond, 1), number(idleOld.wakeUpsPerSecond, 1),
        number(idleNew.wakeUpsPerSecond, 1), ratio(idleNew.wakeUpsPerSecond, idleBare.wakeUpsPerSecond),
        ratio(idleNew.wakeUpsPerSecond, idleOld.wakeUpsPerSecond));
    const std::string latency = " (" + std::to_string(reports) + " reports)";
    row("report to signal, median ms" + latency, "–", number(latencyOld.medianMs, 3), number(latencyNew.medianMs, 3),
        "–", ratio(latencyNew.medianMs, latencyOld.medianMs));
    row("report to signal, p99 ms" + latency, "–", number(latencyOld.p99Ms, 3), number(latencyNew.p99Ms, 3), "–",
        ratio(latencyNew.p99Ms, latencyOld.p99Ms));
    row("1,000 reports/s for " + std::to_string(sustainedSeconds) + " s: lost / doubled / reordered", "–",
        faults(sustainedOld), faults(sustainedNew), "–", "–");
    row("1,000 reports/s: report to signal, p99 ms", "–", number(sustainedOld.p99Ms, 3), number(sustainedNew.p99Ms, 3),
        "–", ratio(sustainedNew.p99Ms, sustainedOld.p99Ms));
    row(std::to_string(bursts) + " bursts of 64 at once: lost / doubled / reordered", "–", faults(burstsOld),
        faults(burstsNew), "–", "–");
    row("bursts: report to signal, p99 ms", "–", number(burstsOld.p99Ms, 3), number(burstsNew.p99Ms, 3), "–",
        ratio(burstsNew.p99Ms, burstsOld.p99Ms));
    const std::string hangUps = " (" + std::to_string(trials) + " hang-ups)";
    row("hang-up to press_stop_button(), median ms" + hangUps, "–", number(hangUpOld.medianMs, 3),
        number(hangUpNew.medianMs, 3), "–", ratio(hangUpNew.medianMs, hangUpOld.medianMs));
    row("hang-up to press_stop_button(), p99 ms" + hangUps, "–", number(hangUpOld.p99Ms, 3), number(hangUpNew.p99Ms, 3),
        "–", ratio(hangUpNew.p99Ms, hangUpOld.p99Ms));
    row("console back to first start message written, median ms", "–", "never (waits for START)",
        number(back.medianMs, 3), "–", "–");
    row("console back to first start message written, p99 ms", "–", "never (waits for START)", number(back.p99Ms, 3),
        "–", "–");
    return 0;
}
