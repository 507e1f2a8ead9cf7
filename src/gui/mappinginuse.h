// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Whether a dialog or box is open that a change of the mapping from elsewhere must wait for: the
// editor, quick learn and the Settings dialog write their values into the mapping on OK, which
// would write over a preset read meanwhile; a start-up box or a preset opened from outside runs
// the event loop while its own work is half done. Each holds a Scope while it is open.
class MappingInUse final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MappingInUse)

public:
    // Counts one user of the mapping while it lives.
    class Scope final
    {
    public:
        explicit Scope(MappingInUse* use);
        ~Scope();
        Q_DISABLE_COPY_MOVE(Scope)

    private:
        MappingInUse* m_use;
    };

    using QObject::QObject;

    bool inUse() const { return m_scopes > 0; }

signals:
    // The last user has gone; sent at the next turn of the event loop, so that what waited does
    // not run inside the closing dialog's own code, and only if no new user has come by then.
    void released();

private:
    int m_scopes = 0;
};
