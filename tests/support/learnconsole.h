// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console/kaldenocommunication.h"
#include "fakehidapi.h"

#include <QByteArray>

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

    kaldenocommunication link;
    bool started = false;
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
