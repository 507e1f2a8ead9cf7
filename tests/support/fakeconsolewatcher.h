// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consolewatcher.h"

// Test watcher: reports an arrival when the test says the console was plugged in, and only
// while it is watching, as a real one would.
class FakeConsoleWatcher : public ConsoleWatcher
{
    Q_OBJECT

public:
    using ConsoleWatcher::ConsoleWatcher;

    void watch() override
    {
        watching = true;
        ++watchCalls;
    }
    void stopWatching() override { watching = false; }
    bool isWatching() const override { return watching; }

    // The system announces a console; true when a watching receiver was told.
    bool arrive()
    {
        if (!watching)
            return false;
        emit consoleArrived();
        return true;
    }

    int watchCalls = 0;

private:
    bool watching = false;
};
