// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/trayhost.h"

// Test tray: present or not as the test says, and says so when that changes.
class FakeTrayHost : public TrayHost
{
    Q_OBJECT

public:
    explicit FakeTrayHost(bool availableAtStart)
        : available(availableAtStart)
    {}

    bool isAvailable() const override { return available; }

    void setAvailable(bool now)
    {
        if (now == available)
            return;
        available = now;
        emit availabilityChanged(available);
    }

private:
    bool available;
};
