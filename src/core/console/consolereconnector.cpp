// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/consolereconnector.h"

#include "core/console/consolewatcher.h"
#include "core/console/kaldenocommunication.h"

#include <QMetaObject>

ConsoleReconnector::ConsoleReconnector(kaldenocommunication* consoleLink, ConsoleWatcher* arrivals, QObject* parent)
    : QObject(parent)
    , link(consoleLink)
    , watcher(arrivals)
{
    connect(link, &kaldenocommunication::console_lost, this, [this] { consoleLost = true; });
    connect(watcher, &ConsoleWatcher::consoleArrived, this, &ConsoleReconnector::tryReconnect);
}

void ConsoleReconnector::startEnded(bool opened)
{
    consoleLost = false;
    if (opened)
        endWaiting();
    else
        wait();
}

void ConsoleReconnector::linkStopped()
{
    const bool lost = consoleLost;
    consoleLost = false;
    if (lost)
        wait();
    else
        endWaiting();
}

void ConsoleReconnector::wait()
{
    waiting = true;
    watcher->watch();
    // The console may have come back before the watcher listened (a hub reset is quick), or be
    // there but have failed to open: look once, on the next turn of the event loop, outside the
    // link's own signal that led here.
    QMetaObject::invokeMethod(this, &ConsoleReconnector::tryReconnect, Qt::QueuedConnection);
}

void ConsoleReconnector::endWaiting()
{
    waiting = false;
    watcher->stopWatching();
}

void ConsoleReconnector::tryReconnect()
{
    if (!waiting || link->isOpen())
        return;
    if (!link->reopen())
        return; // not there yet, or not ours to open: the next arrival tries again
    endWaiting();
    emit reconnected();
}
