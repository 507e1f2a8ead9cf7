// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/kaldenocommunication.h"
#include "fakehidapi.h"
#include "platform/linux/hidrawtransport.h"
#include "pluginfixtures.h"

#include <QByteArray>
#include <QString>

// The console side of the quick learn tests: a console link started on the hidapi stand-in with a
// console attached. The reports that starting the link writes are dropped, so what a test reads
// back is what learning sent.
class LearnConsole
{
public:
    LearnConsole()
    {
        FakeHidApi::reset();
        FakeHidApi::setConsoleAttached(true);
        started = link.start();
        FakeHidApi::clearWrittenReports();
    }

    kaldenocommunication link{std::make_unique<HidrawTransport>()};
    bool started = false;
};

// What a quick learn test starts from: the plugin it learns from (Studio Player with its key
// beyond the table) and the started console link. Made per test, as starting the link resets the
// stand-in.
class LearnSetUp
{
public:
    // Empty when the set-up is usable, otherwise what went wrong.
    QString problem() const
    {
        if (!fixture.loaded)
            return QStringLiteral("plugin not loaded: ") + fixture.problem;
        if (!console.started)
            return QStringLiteral("console link not started");
        return QString();
    }
    kaldenocommunication* link() { return &console.link; }
    PluginFile* plugin() { return &fixture.plugin; }

    PluginFixture fixture;
    LearnConsole console;
};

// The LED reports that learning sends: all switch LEDs off, and one switch LED blinking between
// colour code `colour` and off at the learn dialog's blink speed.
inline QByteArray allLedsOff()
{
    return QByteArray::fromHex("000402ff0000000000");
}

inline QByteArray blink(int led, int colour)
{
    const char report[] = {0x00, 0x06, 0x03, char(led), char(colour), 0x00, 0x02, 0x00, 0x00};
    return QByteArray(report, sizeof report);
}
