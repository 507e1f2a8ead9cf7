// SPDX-License-Identifier: GPL-3.0-or-later
// What typing for the session's layout costs the uinput backend: taking the keymap from a Wayland
// compositor at start (the test's compositor, on a thread of its own, sending a German keymap),
// following a layout change, compiling the system's layout where no compositor answers, and each
// key event. Each figure stands beside a baseline measured in the same run: a bare Wayland client
// that connects and does one round trip, xkbcommon compiling the same keymap text alone, and key
// events at the fixed US positions. Medians of repeated runs, in milliseconds (microseconds for
// key events). The list of installed layouts that the Settings dialog shows is timed too.
//
//   build/bench/bench_uinputlayout [--quick]
#include "minicompositor.h"
#include "platform/uinput/layoutkeymap.h"
#include "platform/uinput/uinputkeyinjector.h"
#include "platform/uinput/uinputlayout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void row(const char* figure, double baseline, const char* baselineName, double measured)
{
    std::printf("| %s | %s: %.3f | %.3f | %.1f |\n", figure, baselineName, baseline, measured, measured / baseline);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const bool quick = argc > 1 && QByteArray(argv[1]) == "--quick";
    const int runs = quick ? 5 : 30;

    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("wayland-bench"));
    MiniCompositor compositor(socket);
    if (!compositor.isListening()) {
        std::fprintf(stderr, "%s\n", qPrintable(compositor.error()));
        return 1;
    }
    const QByteArray german = MiniCompositor::keymapOf("de");
    const QByteArray french = MiniCompositor::keymapOf("fr");
    compositor.setKeymap(german);
    const std::string path = socket.toStdString();

    std::printf("| figure | baseline, ms | uinput layout, ms | ratio |\n|---|---:|---:|---:|\n");

    // Start: a bare client's connection beside the whole way to the compositor's keymap in use.
    const double bareClient = medianMs(runs, [&] {
        wl_display* display = wl_display_connect(path.c_str());
        wl_registry* registry = wl_display_get_registry(display);
        wl_display_roundtrip(display);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
    });
    UInputLayout::Sources sources;
    sources.wayland = true;
    sources.waylandDisplay = path;
    // The first run reads the layout list from disk; later ones find it in the page cache.
    const double firstStart = medianMs(1, [&] { UInputLayout layout(sources); });
    const double start = medianMs(runs, [&] { UInputLayout layout(sources); });
    row("start: connect, take the keymap, compile, look up (first in the process)", bareClient,
        "bare client, connect + round trip", firstStart);
    row("start: connect, take the keymap, compile, look up", bareClient, "bare client, connect + round trip", start);

    // The keymap itself: xkbcommon's compilation beside the backend's whole use of it.
    const std::string text = german.toStdString();
    const double compileOnly = medianMs(runs, [&] {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES);
        xkb_keymap* keymap =
            xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    });
    const double fromText = medianMs(runs, [&] { LayoutKeymap::fromText(text, nullptr); });
    row("compositor's keymap: compile + key lookup + layout name", compileOnly, "xkbcommon compile alone", fromText);
    const double names = medianMs(runs, [&] { installedLayouts(); });
    row("the Settings dialog's list of installed layouts (libxkbregistry)", compileOnly, "xkbcommon compile alone",
        names);
    LayoutNames de;
    de.layout = "de";
    const double fromNames = medianMs(runs, [&] { LayoutKeymap::fromNames(de, nullptr); });
    row("no compositor: compile the system's layout from its files", compileOnly, "xkbcommon compile alone", fromNames);

    // A layout change: from the compositor's new keymap to the keys following it.
    {
        UInputLayout layout(sources);
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            QEventLoop loop;
            QObject::connect(&layout, &UInputLayout::changed, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            QElapsedTimer clock;
            clock.start();
            compositor.setKeymap(run % 2 == 0 ? french : german);
            loop.exec();
            times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        row("layout change: new keymap sent to keys following it", compileOnly, "xkbcommon compile alone",
            times[times.size() / 2]);
    }

    // Key events, written to /dev/null: fixed US positions beside the layout's keys.
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int events = quick ? 20000 : 200000;
    auto typeAll = [&](UInputKeyInjector& injector) {
        return medianMs(5,
                        [&] {
                            for (int i = 0; i < events / 2; ++i) {
                                const auto key = static_cast<std::uint8_t>(0x41 + i % 26);
                                injector.keyEvent(key, false);
                                injector.keyEvent(key, true);
                            }
                        }) *
               1000.0 / events;
    };
    auto usInjector = UInputKeyInjector::writingTo(devNull);
    const double usPositions = typeAll(*usInjector);
    auto layoutInjector = UInputKeyInjector::writingTo(devNull);
    layoutInjector->useLayout(std::make_unique<UInputLayout>(sources));
    const double layoutKeys = typeAll(*layoutInjector);
    std::printf("| key event, microseconds | US positions: %.3f | %.3f | %.2f |\n", usPositions, layoutKeys,
                layoutKeys / usPositions);
    ::close(devNull);
    return 0;
}
