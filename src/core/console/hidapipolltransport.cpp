// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/console/hidapipolltransport.h"

#include "core/console/kaldenocodec.h"

#include <QTimer>

#include <hidapi.h>

namespace {

constexpr int kPollIntervalMs = 1;

} // namespace

HidapiPollTransport::HidapiPollTransport(QObject* parent)
    : ConsoleTransport(parent)
    , pollTimer(new QTimer(this))
{
    // A coarse timer may stretch the 1 ms interval; the precise type keeps each tick close to it.
    pollTimer->setTimerType(Qt::PreciseTimer);
    connect(pollTimer, &QTimer::timeout, this, &ConsoleTransport::reportsWaiting);
}

HidapiPollTransport::~HidapiPollTransport()
{
    close();
}

Expected<void> HidapiPollTransport::open()
{
    // Closing first lets open() be called on an already open transport without leaking the old
    // handle.
    close();
    device = hid_open(KaldenoCodec::kVendorId, KaldenoCodec::kProductId, nullptr);
    if (device == nullptr)
        return unexpected(QString::fromWCharArray(hid_error(nullptr)));
    gone = false;
    // Nonblocking, so hid_read returns 0 at once when no report waits instead of holding up the
    // GUI thread.
    hid_set_nonblocking(device, 1);
    // A pause set while closed carries over, so polling starts only when not paused.
    if (!paused)
        pollTimer->start(kPollIntervalMs);
    return {};
}

void HidapiPollTransport::close()
{
    pollTimer->stop();
    if (device != nullptr)
        hid_close(device);
    device = nullptr;
}

int HidapiPollTransport::read(unsigned char* data, int length)
{
    if (device == nullptr || gone)
        return -1;
    const int received = hid_read(device, data, static_cast<size_t>(length));
    // A console that is gone fails every read; asking again each millisecond would only repeat it.
    if (received < 0) {
        gone = true;
        pollTimer->stop();
    }
    return received;
}

void HidapiPollTransport::setPaused(bool pause)
{
    paused = pause;
    if (paused)
        pollTimer->stop();
    else if (device != nullptr && !gone)
        pollTimer->start(kPollIntervalMs);
}

int HidapiPollTransport::write(const unsigned char* data, int length)
{
    if (device == nullptr)
        return -1;
    return hid_write(device, data, static_cast<size_t>(length));
}
