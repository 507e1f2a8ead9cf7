// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/focus/focuswatcher.h"

#include <QString>
#include <QStringList>

// Stand-in for the desktop's focus notifications: the focus moves when a test says so.
class FakeFocusWatcher final : public FocusWatcher
{
    Q_OBJECT

public:
    using FocusWatcher::FocusWatcher;

    // An application known under `id` alone, shown by the same name.
    static FocusedApplication application(const QString& id) { return {true, id, QStringList{id}}; }

    FocusedApplication current() const override { return m_current; }
    QString description() const override { return QStringLiteral("the test"); }
    bool available() const override { return true; }

    void moveFocus(const FocusedApplication& application)
    {
        m_current = application;
        emit focusChanged(application);
    }
    void moveFocusTo(const QString& id) { moveFocus(application(id)); }
    void loseFocus() { moveFocus(FocusedApplication{}); }

private:
    FocusedApplication m_current;
};
