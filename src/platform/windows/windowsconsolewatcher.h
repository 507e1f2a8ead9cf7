// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consolewatcher.h"

#include <memory>

class DeviceArrivalWindow;

// Console arrivals on Windows, from the device notifications of a message-only window.
class WindowsConsoleWatcher final : public ConsoleWatcher
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowsConsoleWatcher)

public:
    explicit WindowsConsoleWatcher(QObject* parent = nullptr);
    ~WindowsConsoleWatcher() override;

    void watch() override;
    void stopWatching() override;
    bool isWatching() const override { return arrivals != nullptr; }

private:
    std::unique_ptr<DeviceArrivalWindow> arrivals;
};
