// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/mappinginuse.h"

#include <QTimer>

MappingInUse::Scope::Scope(MappingInUse* use)
    : m_use(use)
{
    ++m_use->m_scopes;
}

MappingInUse::Scope::~Scope()
{
    // Only the Scope that brings the count to zero schedules anything.
    if (--m_use->m_scopes > 0)
        return;
    QTimer::singleShot(0, m_use, [use = m_use]() {
        // A Scope taken before this turn runs keeps the signal from being sent.
        if (!use->inUse())
            emit use->released();
    });
}
