// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reportpump.h"

#include "core/console/kaldenocommunication.h"
#include "gui/readymemory.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

namespace {
// A look costs one read system call when nothing waits; building the main window's form sends
// some thousands of events.
constexpr qint64 kLookIntervalNs = 500000;

ReportPump* innermost = nullptr;
} // namespace

ReportPump::ReportPump(kaldenocommunication* link)
    : console(link)
{
    sinceLastLook.start();
    if (console != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
        outer = innermost;
        innermost = this;
    }
}

ReportPump::~ReportPump()
{
    stop();
}

void ReportPump::letThroughNow()
{
    if (innermost != nullptr)
        innermost->letThrough();
}

void ReportPump::letThrough()
{
    // The link reads nothing while it is closed or inside a report's own handling, whose slots
    // may send events here.
    if (console != nullptr)
        console->letWaitingReportsThrough();
    sinceLastLook.restart();
}

void ReportPump::showModalAndStop(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    readyBackingStore(dialog);
    dialog.show();
    stop();
}

void ReportPump::stop()
{
    if (console == nullptr)
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    if (innermost == this)
        innermost = outer;
    console = nullptr;
}

bool ReportPump::eventFilter(QObject* watched, QEvent* event)
{
    // Not inside painting.
    if (event->type() != QEvent::Paint && event->type() != QEvent::UpdateRequest &&
        sinceLastLook.nsecsElapsed() >= kLookIntervalNs)
        letThrough();
    return QObject::eventFilter(watched, event);
}
