// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/focus/focuswatcher.h"

bool FocusedApplication::matches(const QString& applicationId) const
{
    // A blank rule matches nothing; the rule is trimmed, but the application's own ids are
    // compared as they stand.
    if (!known || applicationId.trimmed().isEmpty())
        return false;
    const QString wanted = applicationId.trimmed();
    for (const QString& id : ids) {
        if (id.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
