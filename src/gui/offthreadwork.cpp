// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/offthreadwork.h"

#include "gui/reportpump.h"

#include <QThread>

#include <memory>

void runOffTheGuiThread(const std::function<void()>& work)
{
    const std::unique_ptr<QThread> worker(QThread::create(work));
    worker->start();
    // Waits in 1 ms slices, letting console reports through between them; the thread is deleted
    // only after it finished.
    while (!worker->wait(1))
        ReportPump::letThroughNow();
}
