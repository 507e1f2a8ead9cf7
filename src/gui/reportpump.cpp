// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/reportpump.h"

#include "core/console/kaldenocommunication.h"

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
    ReportPump* pump = innermost;
    if (pump == nullptr || pump->lettingThrough || !pump->console->isOpen())
        return;
    pump->lettingThrough = true;
    pump->console->letWaitingReportsThrough();
    pump->lettingThrough = false;
    pump->sinceLastLook.restart();
}

void ReportPump::showModalAndStop(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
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
    // Not inside painting, and not again while a report's slots run.
    if (!lettingThrough && event->type() != QEvent::Paint && event->type() != QEvent::UpdateRequest &&
        sinceLastLook.nsecsElapsed() >= kLookIntervalNs && console->isOpen()) {
        lettingThrough = true;
        console->letWaitingReportsThrough();
        lettingThrough = false;
        sinceLastLook.restart();
    }
    return QObject::eventFilter(watched, event);
}
