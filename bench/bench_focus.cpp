// SPDX-License-Identifier: GPL-3.0-or-later
// What following the focused application costs, with the real main window (hidden, in a tray):
//  - a focus change, from the watcher's signal until the window has done with it: the rules,
//    reading the application's preset, bringing the mapping and the console's LEDs up to it;
//    with 1 and with 50 application presets (the focused one last in the list), beside the guard
//    alone (no preset to read) and beside the same preset opened by hand (File > Open's reading);
//  - from a focus change to the first console report typed with the new preset: the report is
//    queued on the console the moment the focus change has been handled, and the time runs until
//    the keyboard backend is handed its keys; beside a report typed with no focus change before it.
//
//     bench_focus [--samples 300]
//
// No console is needed: the link runs on the test stand-in for hidapi and the hidraw node, and
// the focus comes from the tests' stand-in watcher. Times are medians and 99th percentiles in
// microseconds; the machine is shared, so compare the ratios within one run.

#include "benchloop.h"
#include "core/console/kaldenocommunication.h"
#include "core/keyboard/keyinjector.h"
#include "core/mapping/cdatabase.h"
#include "core/session/applicationsettings.h"
#include "fakefocuswatcher.h"
#include "fakehidapi.h"
#include "gui/application.h"
#include "gui/cpreset.h"
#include "gui/mainwindow.h"
#include "gui/trayhost.h"
#include "gui/widgets/keyweaveresources.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// Remembers when it was last handed keys, and the first key.
class TimingKeyInjector : public KeyInjector
{
public:
    void keyEvent(std::uint8_t virtualKey, bool) override { record(virtualKey); }
    void keyEvents(const KeyEvent* events, std::size_t count) override
    {
        if (count > 0)
            record(events[0].virtualKey);
    }
    std::string name() const override { return "timing"; }

    Clock::time_point at;
    int firstKey = -1;
    int actions = 0;

private:
    void record(std::uint8_t key)
    {
        at = Clock::now();
        firstKey = key;
        ++actions;
    }
};

class PresentTray : public TrayHost
{
public:
    bool isAvailable() const override { return true; }
};

QString writePreset(const QTemporaryDir& dir, const QString& name, int key)
{
    QByteArray bytes;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        bytes += QByteArray::number(i) + "," + QByteArray::number(i == 0 ? key : 0) + ",0,0,0,,0,0,0,0,\r\n";
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::exit(1);
    return path;
}

struct Row
{
    const char* name;
    int entries; // application presets; 0: the guard alone
    bool byHand; // File > Open's reading of the same preset instead of a focus change
};

struct Figures
{
    std::vector<double> change;
    std::vector<double> toKey;
};

const QByteArray kSwitch1Pressed = QByteArray::fromHex("08c5010000000000");
const QByteArray kSwitch1Released = QByteArray::fromHex("08c5000000000000");

// Presses and releases switch 1 on the console; returns the time from `from` until the press's
// keys were handed to the backend.
double pressSwitch1(TimingKeyInjector& keys, Clock::time_point from)
{
    const int before = keys.actions;
    FakeHidApi::queueInputReport(kSwitch1Pressed);
    BenchLoop::runUntil([&] { return keys.actions > before; }, 2000);
    const double elapsed = microseconds(from, keys.at);
    FakeHidApi::queueInputReport(kSwitch1Released);
    BenchLoop::runFor(2);
    return keys.actions > before ? elapsed : NAN;
}

Figures measure(const Row& row, int samples, const QTemporaryDir& dir)
{
    const QString startup = writePreset(dir, QStringLiteral("startup.kwp"), 69);
    const QString playout = writePreset(dir, QStringLiteral("playout.kwp"), 30);
    ApplicationSettings settings;
    settings.loadPresetAtStartup = true;
    settings.startupPreset = startup;
    settings.focus.typeOnlyInto = QStringList{QStringLiteral("playout"), QStringLiteral("browser")};
    for (int i = 1; i < row.entries; ++i)
        settings.focus.applicationPresets << ApplicationPreset{QStringLiteral("app%1").arg(i),
                                                               writePreset(dir, QStringLiteral("app%1.kwp").arg(i), 5)};
    if (row.entries > 0)
        settings.focus.applicationPresets << ApplicationPreset{QStringLiteral("playout"), playout};
    if (!settings.write())
        std::exit(1);

    FakeHidApi::reset();
    FakeHidApi::setConsoleAttached(true);
    auto injector = std::make_unique<TimingKeyInjector>();
    TimingKeyInjector& keys = *injector;
    auto watcher = std::make_unique<FakeFocusWatcher>();
    FakeFocusWatcher& focus = *watcher;
    MainWindow window(nullptr, std::move(injector), nullptr, std::make_unique<PresentTray>(), std::move(watcher));
    window.on_pushButton_clicked(); // START
    if (!window.consoleLink()->isOpen()) {
        std::fprintf(stderr, "the console link did not open\n");
        std::exit(1);
    }
    BenchLoop::runFor(50);

    Figures figures;
    for (int n = 0; n < samples + 10; ++n) {
        // Alternately into the playout program and back out of it.
        const QString application = n % 2 == 0 ? QStringLiteral("playout") : QStringLiteral("browser");
        const Clock::time_point start = Clock::now();
        if (row.byHand)
            window.presetManager()->openChosenPreset(n % 2 == 0 ? playout : startup);
        else
            focus.moveFocusTo(application);
        const Clock::time_point handled = Clock::now();
        pressSwitch1(keys, handled);
        const int expected = (row.entries > 0 || row.byHand) && n % 2 == 0 ? 0x74 : 0x53; // F5 or KEY_S
        if (keys.firstKey != expected) {
            std::fprintf(stderr, "%s: typed %02x, not the preset's %02x\n", row.name, keys.firstKey, expected);
            std::exit(1);
        }
        if (n < 10)
            continue; // warm-up
        figures.change.push_back(microseconds(start, handled));
        figures.toKey.push_back(microseconds(start, keys.at));
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    Application::setIdentity();
    keyweaveInitResources();
    int samples = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // The baseline of the last column: a console report typed with no focus change before it.
    std::vector<double> plain;
    {
        const Row row{"plain", 0, false};
        const Figures guard = measure(row, samples, dir);
        plain = guard.toKey;
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] -= guard.change[i];
    }

    const Row rows[] = {{"guard only, no preset", 0, false},
                        {"1 application preset", 1, false},
                        {"50 application presets", 50, false},
                        {"File > Open of the same preset", 0, true}};
    std::printf("%d samples each, median / p99 in microseconds\n\n", samples);
    std::printf("| | focus change handled | focus change to first key typed | report to key, no focus change "
                "(baseline) | to key / baseline |\n|---|---:|---:|---:|---:|\n");
    const double base = BenchLoop::percentile(plain, 0.5);
    for (const Row& row : rows) {
        const Figures f = measure(row, samples, dir);
        const double toKey = BenchLoop::percentile(f.toKey, 0.5);
        std::printf("| %s | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f | %.2f |\n", row.name,
                    BenchLoop::percentile(f.change, 0.5), BenchLoop::percentile(f.change, 0.99), toKey,
                    BenchLoop::percentile(f.toKey, 0.99), base, BenchLoop::percentile(plain, 0.99), toKey / base);
        std::fflush(stdout);
    }
    QSettings().clear();
    return 0;
}
