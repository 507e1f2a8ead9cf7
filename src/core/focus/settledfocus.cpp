// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/focus/settledfocus.h"

SettledFocus::SettledFocus(int settleMs, QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    // Runs only after the focus has stayed on no window for settleMs; only then is the unknown
    // focus reported.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_application = FocusedApplication();
        emit changed(m_application);
    });
}

void SettledFocus::read(const FocusedApplication& application, bool desktopTells)
{
    // A known focus going unknown waits for the timer; a timer already running is not restarted,
    // so the wait counts from the first unknown read.
    if (!application.known && m_application.known && desktopTells) {
        if (!m_settle.isActive())
            m_settle.start();
        return;
    }
    // Any other read cancels a waiting unknown, so a two-step switch reports only the new
    // application, and a return to the same one reports nothing.
    m_settle.stop();
    if (application == m_application)
        return;
    m_application = application;
    emit changed(application);
}
