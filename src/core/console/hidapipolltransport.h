// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consoletransport.h"

class QTimer;
typedef struct hid_device_ hid_device; // as hidapi declares it

// The console through hidapi, polled: while open, a 1 ms timer announces that reports may be
// waiting, and each read asks hidapi for one without blocking. Used where the system offers no
// way to wait for a report on the GUI thread (Windows, macOS).
class HidapiPollTransport final : public ConsoleTransport
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HidapiPollTransport)

public:
    explicit HidapiPollTransport(QObject* parent = nullptr);
    ~HidapiPollTransport() override;

    Expected<void> open() override;
    void close() override;
    bool isOpen() const override { return device != nullptr; }
    int read(unsigned char* data, int length) override;
    int write(const unsigned char* data, int length) override;
    void setPaused(bool paused) override;

private:
    hid_device* device = nullptr;
    QTimer* pollTimer;
    bool gone = false;
    bool paused = false;
};
