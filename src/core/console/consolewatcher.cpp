// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/consolewatcher.h"

#if defined(Q_OS_LINUX)
#include "core/console/udevconsolewatcher.h"
#elif defined(Q_OS_WIN)
#include "core/console/windows/windowsconsolewatcher.h"
#endif

#if !defined(Q_OS_LINUX) && !defined(Q_OS_WIN)
namespace {

// Where the system tells nothing this program can wait for: only START connects.
class SilentConsoleWatcher : public ConsoleWatcher
{
public:
    // Only the flag changes; nothing is subscribed, so consoleArrived is never emitted here.
    void watch() override { watching = true; }
    void stopWatching() override { watching = false; }
    bool isWatching() const override { return watching; }

private:
    bool watching = false;
};

} // namespace
#endif

// The watcher is chosen at compile time: udev on Linux, the Windows watcher on Windows and the
// silent one everywhere else, so every build returns one.
std::unique_ptr<ConsoleWatcher> createConsoleWatcher()
{
#if defined(Q_OS_LINUX)
    return std::make_unique<UdevConsoleWatcher>();
#elif defined(Q_OS_WIN)
    return std::make_unique<WindowsConsoleWatcher>();
#else
    return std::make_unique<SilentConsoleWatcher>();
#endif
}
