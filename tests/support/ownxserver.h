// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// The X tests type keys, change the keyboard mapping and lock Num Lock. They run only on the X
// server that scripts/with-xvfb.sh started for them (CTest runs them through it), never on the
// desktop they happen to be started from. Returns why the test must not run here, or an empty
// string.
inline QString ownXServerProblem()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty() || display != qEnvironmentVariable("KEYWEAVE_OWN_XSERVER"))
        return QStringLiteral("this test needs an X server of its own: run it through ctest or "
                              "scripts/with-xvfb.sh, not on display \"%1\"")
            .arg(display);
    return QString();
}
