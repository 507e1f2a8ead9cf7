// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/focuswatcherfactory.h"

#include <QDebug>

std::unique_ptr<FocusWatcher> createFocusWatcher()
{
    // Placeholder until the desktop watchers are wired in: the focus is unknown everywhere.
    const QString reason = QStringLiteral("no watcher for this desktop");
    qDebug().noquote() << "Focused application unknown:" << reason;
    return std::make_unique<UnknownFocusWatcher>(reason);
}
