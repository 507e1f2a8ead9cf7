// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/runend.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

RunEnd::RunEnd(QObject* parent)
    : QObject(parent)
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QCoreApplication::aboutToQuit, this, &RunEnd::end);
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { prepareForSessionEnd(); });
    }
}

void RunEnd::end()
{
    if (m_ended)
        return;
    m_ended = true;
    emit settingsDue();
    emit ending();
}

void RunEnd::prepareForSessionEnd()
{
    emit settingsDue();
    // The session manager closes the windows right after its save request, before the event loop
    // turns again; a logout cancelled later must find the window hiding on close as before.
    m_sessionClosing = true;
    QTimer::singleShot(0, this, [this]() { m_sessionClosing = false; });
}
