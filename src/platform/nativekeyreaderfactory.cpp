// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/nativekeyreaderfactory.h"

#ifdef Q_OS_WIN
#include "core/keyboard/windowsnativekeyreader.h"
#else
#include "platform/uinput/waylandnativekeyreader.h"
#include "platform/x11/x11nativekeyreader.h"
#endif

#include <string>

std::unique_ptr<NativeKeyReader> createNativeKeyReader(const QString& platformName)
{
#ifdef Q_OS_WIN
    // On Windows only the name "windows" gives a reader; any other name falls through to null.
    if (platformName == QLatin1String("windows"))
        return std::make_unique<WindowsNativeKeyReader>();
#else
    if (platformName == QLatin1String("xcb")) {
        std::string problem;
        // The reader for the display that DISPLAY names; when it cannot be opened, the reader is
        // null, `problem` says why, and the null is returned after the warning.
        auto reader = X11NativeKeyReader::open(qEnvironmentVariable("DISPLAY").toStdString(), &problem);
        if (!reader)
            qWarning("keys cannot be recorded: %s", problem.c_str());
        return reader;
    }
    // The prefix also matches platform names longer than "wayland"; the reader is chosen for the
    // display that WAYLAND_DISPLAY names.
    if (platformName.startsWith(QLatin1String("wayland")))
        return WaylandNativeKeyReader::forSession(qEnvironmentVariable("WAYLAND_DISPLAY").toStdString());
#endif
    return nullptr;
}
