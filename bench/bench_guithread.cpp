// SPDX-License-Identifier: GPL-3.0-or-later
// What the window costs the GUI thread per console report: the thread's processor time
// (CLOCK_THREAD_CPUTIME_ID) per 1,000 reports for the link alone, the real MainWindow hidden (never
// shown, and hidden again after being shown) and the window shown, side by side in one run.
//
//     bench_guithread            five passes of every column, the median printed (about a minute)
//     bench_guithread --quick    one pass, for a first look
//     bench_guithread --only shown --passes 20
//                                one column only (link, never, hidden or shown), for a profiler
//
// No console is needed: the link runs on the test stand-in for hidapi and the hidraw node, and a
// feeder thread plays the console, one report per millisecond as a fast encoder spin sends them.
// The kernel keeps at most 64 unread reports per open node and drops newer ones; the feeder does
// the same, and the run counts every report the link handled, so a window that falls behind
// loses reports here as it would there.
//
// The keyboard backend does nothing but count the actions it is handed: what is measured is the
// GUI thread's own work (decoding, keystroke output down to the backend, the display), not the
// X server's. Every column counts reports with the same one-line slot on RXled; the link alone
// has no other slot connected.
//
// The window runs on Qt's offscreen platform (unless QT_QPA_PLATFORM says otherwise), which lays
// out and paints into memory as on a screen; the run counts the receive LED's paint events to
// show that painting happens while the window is shown, and not while it is hidden.

#include "benchloop.h"
#include "core/console/kaldenocodec.h"
#include "core/console/kaldenocommunication.h"
#include "core/keyboard/keyinjector.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "fakehidapi.h"
#include "gui/mainwindow.h"
#include "gui/trayhost.h"
#include "gui/widgets/keyweaveresources.h"
#include "gui/widgets/qled.h"
#include "platform/consoletransportfactory.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

namespace {

using BenchLoop::runFor;
using BenchLoop::runUntil;

using Clock = std::chrono::steady_clock;

constexpr int kKernelQueue = 64; // reports hidraw keeps per open node
constexpr int kReports = 1000;   // per measured run
constexpr int kWarmUpReports = 200;
// After the last report: the window's deferred work (the next frame, the receive LED going off
// 60 ms after it was lit) belongs to the reports that caused it.
constexpr int kSettleMs = 150;

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The keyboard that does nothing: counts the actions handed to it.
class CountingKeyInjector : public KeyInjector
{
public:
    explicit CountingKeyInjector(std::int64_t* counter)
        : actions(counter)
    {}
    void keyEvent(std::uint8_t, bool) override { ++*actions; }
    void keyEvents(const KeyEvent*, std::size_t) override { ++*actions; }
    std::string name() const override { return "counting"; }

private:
    std::int64_t* actions;
};

// A desktop with a tray: the window starts hidden in it, as Keyweave does on most desktops.
class PresentTray : public TrayHost
{
public:
    bool isAvailable() const override { return true; }
};

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
    std::int64_t paints = 0;
};

// --- What the console sends ----------------------------------------------------------------------

// The byte and bit of a control in a switch change message, found through the codec so that the
// benchmark cannot disagree with it.
struct Bit
{
    int byte = -1;
    int bit = 0;
};

Bit bitOf(int source)
{
    for (int byte = 2; byte < KaldenoCodec::kMessageLength; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            unsigned char state[KaldenoCodec::kReportLength] = {};
            state[byte] = static_cast<unsigned char>(1u << bit);
            if (KaldenoCodec::controlActive(state, source))
                return {byte, bit};
        }
    }
    std::fprintf(stderr, "no bit for control source %d\n", source);
    std::exit(1);
}

using Reports = std::vector<QByteArray>;

// A fast spin of the encoder, one way.
Reports encoderSpin(int count)
{
    return Reports(static_cast<size_t>(count), QByteArray::fromHex("02c6"));
}

// Switches 1 to 24 and the twelve USB channel contacts pressed and released in turn: each report a
// switch change message with the whole state, as the console sends it. A third of them change a
// USB channel button's picture.
Reports switchesAndContacts(int count)
{
    std::vector<int> sources;
    for (int n = 1; n <= ControlSources::kSwitchCount; ++n)
        sources.push_back(n);
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n)
        sources.push_back(n);
    Reports reports;
    QByteArray state(KaldenoCodec::kMessageLength, '\0');
    state[0] = static_cast<char>(KaldenoCodec::kMessageLength);
    state[1] = static_cast<char>(KaldenoCodec::kSwitchChangeEvent);
    for (int i = 0; static_cast<int>(reports.size()) < count; ++i) {
        const Bit position = bitOf(sources[static_cast<size_t>(i / 2) % sources.size()]);
        state[position.byte] = static_cast<char>(state[position.byte] ^ (1 << position.bit));
        reports.push_back(state);
    }
    return reports;
}

// Every control source of the mapping sends one key when pressed and one when released, so that
// every switch and encoder step goes down to the keyboard backend.
void mapEverything(CDatabase& database)
{
    KeyAction action;
    action.key1 = 1;
    for (int index = 0; index < CDatabase::kEntryCount; ++index) {
        database.setPressedAction(action, index);
        database.setReleasedAction(action, index);
    }
}

// --- One measured run ----------------------------------------------------------------------------

struct Run
{
    double cpuMsPer1000 = NAN;
    std::int64_t lost = 0;      // dropped because 64 reports were waiting
    std::int64_t delivered = 0; // reports the link handled
};

// Feeds `reports` at one per millisecond from a thread and measures the GUI thread meanwhile,
// until the last report is handled and the window's deferred work is done.
Run feed(const Reports& reports, std::atomic<std::int64_t>& delivered)
{
    std::atomic<std::int64_t> sent{0};
    std::atomic<std::int64_t> lost{0};
    std::atomic<bool> feederDone{false};
    const std::int64_t deliveredBefore = delivered.load();
    const double cpuBefore = threadCpuMs();
    const auto start = Clock::now() + std::chrono::milliseconds(5);
    std::thread feeder([&] {
        for (size_t n = 0; n < reports.size(); ++n) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(n));
            if (sent.load() - (delivered.load() - deliveredBefore) >= kKernelQueue) {
                lost.fetch_add(1);
                continue;
            }
            FakeHidApi::queueInputReport(reports[n]);
            sent.fetch_add(1);
        }
        feederDone = true;
    });
    runUntil([&] { return feederDone.load() && delivered.load() - deliveredBefore >= sent.load(); }, 60000);
    runFor(kSettleMs);
    const double cpuMs = threadCpuMs() - cpuBefore;
    feeder.join();
    Run run;
    run.lost = lost.load();
    run.delivered = delivered.load() - deliveredBefore;
    run.cpuMsPer1000 = cpuMs * 1000.0 / static_cast<double>(reports.size());
    return run;
}

// --- The subjects --------------------------------------------------------------------------------

enum class Subject
{
    LinkAlone,
    NeverShown,
    HiddenAfterShown,
    Shown,
};

constexpr Subject kSubjects[] = {Subject::LinkAlone, Subject::NeverShown, Subject::HiddenAfterShown, Subject::Shown};
constexpr int kSubjectCount = 4;

struct Figures
{
    std::vector<double> cpuMsPer1000;
    std::int64_t lost = 0;
    std::int64_t missing = 0; // sent, never handled
    std::int64_t keyActions = 0;
    std::int64_t expectedKeyActions = 0;
    std::int64_t ledPaints = 0;
};

// How many actions the keyboard must be handed for `reports`: every encoder step and every switch
// change of a mapped source (the USB channel contacts have no mapping entry).
std::int64_t mappedActions(const Reports& reports)
{
    KaldenoCodec::Report state{};
    std::int64_t actions = 0;
    for (const QByteArray& bytes : reports) {
        KaldenoCodec::Report report{};
        std::memcpy(report.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
        for (const KaldenoCodec::Event& event : KaldenoCodec::decode(report, state).events) {
            using Kind = KaldenoCodec::Event::Kind;
            if (event.kind == Kind::EncoderIncrement || event.kind == Kind::EncoderDecrement ||
                ((event.kind == Kind::SwitchPressed || event.kind == Kind::SwitchReleased) &&
                 event.source - 1 < CDatabase::kEntryCount))
                ++actions;
        }
    }
    return actions;
}

// Builds the subject on a fresh console, warms it up, measures each row once, and takes it down.
void measure(Subject subject, const std::vector<Reports>& rows, std::vector<Figures>& figures)
{
    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    std::atomic<std::int64_t> delivered{0};
    std::int64_t keyActions = 0;
    PaintCounter ledPaints; // outlives the window it watches
    std::unique_ptr<kaldenocommunication> bareLink;
    std::unique_ptr<MainWindow> window;
    kaldenocommunication* link = nullptr;
    if (subject == Subject::LinkAlone) {
        bareLink = std::make_unique<kaldenocommunication>(createConsoleTransport());
        link = bareLink.get();
        link->start();
    } else {
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<CountingKeyInjector>(&keyActions), nullptr,
                                              std::make_unique<PresentTray>());
        mapEverything(*window->mappingDatabase());
        link = window->consoleLink();
        window->on_pushButton_clicked(); // START, as the user would
        if (subject != Subject::NeverShown) {
            window->show();
            runFor(300);
            window->findChild<QLed*>(QStringLiteral("RXled"))->installEventFilter(&ledPaints);
        }
        if (subject == Subject::HiddenAfterShown)
            window->hide();
    }
    if (!link->isOpen()) {
        std::fprintf(stderr, "the console link did not open\n");
        std::exit(1);
    }
    QObject::connect(link, &kaldenocommunication::RXled, link, [&delivered] { delivered.fetch_add(1); });
    runFor(100);
    feed(switchesAndContacts(kWarmUpReports), delivered);

    for (size_t row = 0; row < rows.size(); ++row) {
        const std::int64_t actionsBefore = keyActions;
        const std::int64_t paintsBefore = ledPaints.paints;
        const Run run = feed(rows[row], delivered);
        Figures& f = figures[row * kSubjectCount + static_cast<size_t>(subject)];
        f.cpuMsPer1000.push_back(run.cpuMsPer1000);
        f.lost += run.lost;
        f.missing += static_cast<std::int64_t>(rows[row].size()) - run.lost - run.delivered;
        f.keyActions += keyActions - actionsBefore;
        if (window)
            f.expectedKeyActions += mappedActions(rows[row]);
        f.ledPaints += ledPaints.paints - paintsBefore;
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string number(double value, int decimals = 1)
{
    if (std::isnan(value))
        return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string verdict(double ratio, double target)
{
    if (std::isnan(ratio))
        return "–";
    return number(ratio, 2) + (ratio <= target ? " (target ≤ " : " (MISSED, target ≤ ") + number(target, 0) + ")";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and writes its settings: never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    keyweaveInitResources();
    int passes = 5;
    std::vector<Subject> subjects(std::begin(kSubjects), std::end(kSubjects));
    for (int i = 1; i < argc; ++i) {
        const char* subjectNames[] = {"link", "never", "hidden", "shown"};
        if (std::strcmp(argv[i], "--quick") == 0)
            passes = 1;
        else if (std::strcmp(argv[i], "--passes") == 0 && i + 1 < argc)
            passes = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            const auto chosen = std::find_if(std::begin(subjectNames), std::end(subjectNames),
                                             [name](const char* known) { return std::strcmp(known, name) == 0; });
            if (chosen == std::end(subjectNames)) {
                std::fprintf(stderr, "unknown column %s: link, never, hidden or shown\n", name);
                return 2;
            }
            subjects = {kSubjects[chosen - std::begin(subjectNames)]};
        } else {
            std::fprintf(stderr, "usage: bench_guithread [--quick] [--passes N] [--only link|never|hidden|shown]\n");
            return 2;
        }
    }

    const std::vector<Reports> rows = {encoderSpin(kReports), switchesAndContacts(kReports)};
    const char* rowNames[] = {"1,000 encoder steps", "1,000 switch and USB contact changes"};
    std::vector<Figures> figures(rows.size() * kSubjectCount);
    for (int pass = 1; pass <= passes; ++pass) {
        std::fprintf(stderr, "pass %d of %d...\n", pass, passes);
        for (Subject subject : subjects)
            measure(subject, rows, figures);
    }

    std::printf(
        "GUI thread processor time, ms per 1,000 reports (1 report per ms; median of %d pass%s; platform %s)\n\n",
        passes, passes == 1 ? "" : "es", qPrintable(QGuiApplication::platformName()));
    std::printf("| reports | link alone | hidden, never shown | hidden after shown | shown | "
                "hidden / link alone | shown / hidden |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    bool complete = true;
    for (size_t row = 0; row < rows.size(); ++row) {
        double cpu[kSubjectCount];
        for (int s = 0; s < kSubjectCount; ++s)
            cpu[s] = median(figures[row * kSubjectCount + static_cast<size_t>(s)].cpuMsPer1000);
        const double link = cpu[0];
        // Held to the targets: the costlier hidden state against the link, the shown window
        // against the cheaper one.
        const double hiddenHigh = std::max(cpu[1], cpu[2]);
        const double hiddenLow = std::min(cpu[1], cpu[2]);
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", rowNames[row], number(link, 2).c_str(),
                    number(cpu[1], 2).c_str(), number(cpu[2], 2).c_str(), number(cpu[3], 2).c_str(),
                    verdict(hiddenHigh / link, 3).c_str(), verdict(cpu[3] / hiddenLow, 2).c_str());
    }
    std::printf("\nChecks (all passes):\n\n");
    const char* subjectNames[] = {"link alone", "hidden, never shown", "hidden after shown", "shown"};
    for (size_t row = 0; row < rows.size(); ++row) {
        for (int s = 0; s < kSubjectCount; ++s) {
            const Figures& f = figures[row * kSubjectCount + static_cast<size_t>(s)];
            if (f.cpuMsPer1000.empty())
                continue;
            std::printf("- %s, %s: %lld lost, %lld never handled, %lld of %lld key actions, %lld receive LED paints\n",
                        rowNames[row], subjectNames[s], static_cast<long long>(f.lost),
                        static_cast<long long>(f.missing), static_cast<long long>(f.keyActions),
                        static_cast<long long>(f.expectedKeyActions), static_cast<long long>(f.ledPaints));
            if (f.lost != 0 || f.missing != 0 || f.keyActions != f.expectedKeyActions ||
                ((s == static_cast<int>(Subject::Shown)) != (f.ledPaints > 0)))
                complete = false;
        }
    }
    if (!complete)
        std::printf("\nA check failed: a report was lost, a key action missing, or painting not as expected.\n");
    return complete ? 0 : 1;
}
