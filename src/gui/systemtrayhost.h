// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/trayhost.h"

// The tray as Qt sees it. Qt says whether a tray is there only when asked; on X11 its platform
// plugin signals when a tray host takes or gives up the tray selection (the host's MANAGER message,
// the tray window's destruction), which is when this asks again. Other platforms give no such
// word: there the answer at start-up stands.
class SystemTrayHost final : public TrayHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemTrayHost)

public:
    explicit SystemTrayHost(QObject* parent = nullptr);

    bool isAvailable() const override { return available; }

private slots:
    void recheck();

private:
    bool available;
};
