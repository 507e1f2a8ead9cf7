// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/console/consoletransport.h"

class QSocketNotifier;

// The console through its Linux hidraw node, read when a report arrives.
//
// hidapi finds the node (its enumeration gives the path), but the node itself is read and
// written here, because hidapi 0.13 cannot wait for a report on the GUI thread: its reads would
// have to poll, or block on a thread of their own while the GUI thread writes LED messages on
// the same handle, which that version does not allow (every call replaces the handle's error
// string; reads became thread-safe only in 0.15). The node's file descriptor instead goes to a
// QSocketNotifier on the GUI thread, so the link sleeps until the kernel has a report and does
// not wake up at all while the console is idle. The node carries exactly the bytes hidapi's
// hidraw backend passes through: a read returns one input report (without report ID, since the
// console has none), a write takes the report ID byte first.
class HidrawTransport final : public ConsoleTransport
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HidrawTransport)

public:
    explicit HidrawTransport(QObject* parent = nullptr);
    ~HidrawTransport() override;

    Expected<void> open() override;
    void close() override;
    bool isOpen() const override { return fd >= 0; }
    int read(unsigned char* data, int length) override;
    int write(const unsigned char* data, int length) override;
    void setPaused(bool paused) override;

private:
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    bool gone = false;
    bool paused = false;
};
