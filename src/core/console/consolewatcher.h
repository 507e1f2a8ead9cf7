// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Tells when a console may have been plugged in, from the system's device notifications. It
// wakes the program only for such a notification: no scanning while it waits. What it says is
// a hint; opening the console decides. The system's own watchers live in src/platform/<os>;
// createConsoleWatcher() (platform/consolewatcherfactory.h) picks one.
class ConsoleWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts or stops listening. Watching while already watching changes nothing.
    virtual void watch() = 0;
    virtual void stopWatching() = 0;
    virtual bool isWatching() const = 0;

signals:
    // A device with the console's vendor and product ID appeared.
    void consoleArrived();
};
