// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/hidrawtransport.h"

#include "core/console/kaldenocodec.h"

#include <QSocketNotifier>

#include <hidapi.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

HidrawTransport::HidrawTransport(QObject* parent)
    : ConsoleTransport(parent)
{}

HidrawTransport::~HidrawTransport()
{
    close();
}

Expected<void> HidrawTransport::open()
{
    close();
    hid_device_info* devices = hid_enumerate(KaldenoCodec::kVendorId, KaldenoCodec::kProductId);
    if (devices == nullptr || devices->path == nullptr) {
        hid_free_enumeration(devices);
        return unexpected(QStringLiteral("no device %1:%2 attached")
                              .arg(KaldenoCodec::kVendorId, 4, 16, QLatin1Char('0'))
                              .arg(KaldenoCodec::kProductId, 4, 16, QLatin1Char('0')));
    }
    const QString path = QString::fromLocal8Bit(devices->path);
    fd = ::open(devices->path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int openErrno = errno;
    hid_free_enumeration(devices);
    if (fd < 0) {
        // Mostly "Permission denied": the node exists but no udev rule gives it to this user.
        return unexpected(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(openErrno))));
    }
    gone = false;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    notifier->setEnabled(!paused);
    connect(notifier, &QSocketNotifier::activated, this, &ConsoleTransport::reportsWaiting);
    return {};
}

void HidrawTransport::close()
{
    if (notifier != nullptr) {
        // The notifier may be delivering the very signal that led here.
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int HidrawTransport::read(unsigned char* data, int length)
{
    if (fd < 0 || gone)
        return -1;
    ssize_t received;
    do {
        received = ::read(fd, data, static_cast<size_t>(length));
    } while (received < 0 && errno == EINTR);
    if (received > 0)
        return static_cast<int>(received);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    // The kernel answers EIO (or ENODEV) once an unplugged console's queued reports have been
    // read; an end of file means the same. The node stays readable from then on: stop listening,
    // or the event loop would spin until the link is closed.
    gone = true;
    notifier->setEnabled(false);
    return -1;
}

void HidrawTransport::setPaused(bool pause)
{
    paused = pause;
    // The notifier is level-triggered: enabled again with reports waiting, it fires at once.
    if (notifier != nullptr && !gone)
        notifier->setEnabled(!paused);
}

int HidrawTransport::write(const unsigned char* data, int length)
{
    if (fd < 0)
        return -1;
    ssize_t written;
    do {
        written = ::write(fd, data, static_cast<size_t>(length));
    } while (written < 0 && errno == EINTR);
    return written < 0 ? -1 : static_cast<int>(written);
}
