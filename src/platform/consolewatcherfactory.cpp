// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/consolewatcherfactory.h"

#ifdef Q_OS_WIN
#include "platform/windows/windowsconsolewatcher.h"
#else
#include "platform/linux/udevconsolewatcher.h"
#endif

// The preprocessor picks the class, so a build links only its own platform's watcher; the caller
// owns the result.
std::unique_ptr<ConsoleWatcher> createConsoleWatcher()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsConsoleWatcher>();
#else
    return std::make_unique<UdevConsoleWatcher>();
#endif
}
