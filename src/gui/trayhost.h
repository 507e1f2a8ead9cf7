// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Whether the desktop offers a system tray for Keyweave's icon. Without one the icon is the way to
// nothing, so the window has to stay reachable itself; and a tray host (a panel) may start after
// Keyweave, or end while it runs.
class TrayHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isAvailable() const = 0;

signals:
    void availabilityChanged(bool available);
};
