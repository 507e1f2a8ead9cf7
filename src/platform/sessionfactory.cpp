// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sessionfactory.h"

#ifdef Q_OS_WIN
#include "platform/windows/localsessionchannel.h"
#else
#include "platform/linux/terminationsignals.h"
#include "platform/linux/unixsessionchannel.h"
#endif

std::unique_ptr<SessionChannel> createSessionChannel()
{
#ifdef Q_OS_WIN
    return std::make_unique<LocalSessionChannel>();
#else
    return std::make_unique<UnixSessionChannel>();
#endif
}

bool quitOnTerminationRequests(QCoreApplication* app)
{
#ifdef Q_OS_WIN
    // `app` is used only on Linux; this keeps the Windows build free of an unused-parameter
    // warning.
    Q_UNUSED(app)
    return false;
#else
    // Returns whatever quitOnTerminationSignals reports.
    return quitOnTerminationSignals(app);
#endif
}
