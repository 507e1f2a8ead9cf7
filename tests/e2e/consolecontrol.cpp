// SPDX-License-Identifier: GPL-3.0-or-later
#include "consolecontrol.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

ConsoleControl::~ConsoleControl()
{
    // -1 marks a descriptor that was never opened; each one still open is closed.
    for (int fd : {m_connection, m_listener, m_udev}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString ConsoleControl::setUp(const QString& dir)
{
    m_dir = dir;
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot create %1").arg(dir);
    const QByteArray node = QFile::encodeName(dir + QStringLiteral("/node"));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // `sun_path` must also hold the terminating NUL, hence `>=`; the zeroed address supplies that
    // NUL after the memcpy.
    if (static_cast<size_t>(node.size()) >= sizeof address.sun_path)
        return QStringLiteral("the node's path is too long: %1").arg(QString::fromLocal8Bit(node));
    std::memcpy(address.sun_path, node.constData(), static_cast<size_t>(node.size()));
    // SOCK_SEQPACKET keeps each report a message of its own, and non-blocking lets `pump`'s
    // `accept4` return at once when nothing is waiting.
    m_listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 4) != 0)
        return QStringLiteral("cannot listen on %1").arg(QString::fromLocal8Bit(node));
    const QByteArray udev = QFile::encodeName(dir + QStringLiteral("/udev"));
    // `mkfifo` fails when the path already exists, so `setUp` needs a fresh directory.
    if (::mkfifo(udev.constData(), 0600) != 0)
        return QStringLiteral("cannot create the FIFO %1").arg(dir);
    // Read-write, so that writing never waits for the program to open its end.
    m_udev = ::open(udev.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return m_udev < 0 ? QStringLiteral("cannot open the FIFO") : QString();
}

bool ConsoleControl::setAttached(bool attached)
{
    QFile flag(m_dir + QStringLiteral("/attached"));
    // Only the file's existence counts: opening it creates an empty file. Removing it returns
    // false when it is already gone.
    return attached ? flag.open(QIODevice::WriteOnly) : flag.remove();
}

bool ConsoleControl::send(const QByteArray& message)
{
    pump();
    // Shorter messages are padded with zeros and longer ones cut to 8 bytes, so "08c6" is sent as
    // 08 c6 00 00 00 00 00 00.
    const QByteArray report = message.leftJustified(8, '\0', true);
    // Fails while the program has no connection; MSG_NOSIGNAL turns a gone peer into a failed send
    // instead of SIGPIPE.
    return m_connection >= 0 &&
           ::send(m_connection, report.constData(), static_cast<size_t>(report.size()), MSG_NOSIGNAL) == report.size();
}

bool ConsoleControl::unplug()
{
    pump();
    if (!setAttached(false) || m_connection < 0)
        return false;
    ::shutdown(m_connection, SHUT_WR);
    return udevEvent('R');
}

bool ConsoleControl::udevEvent(char event)
{
    return ::write(m_udev, &event, 1) == 1;
}

QByteArray ConsoleControl::usbChannelContact(int channel, int contact, bool active)
{
    // Two channels share one byte, with the odd channel at bit `contact` and the even one 3 above.
    // Channel 4, contact 2 gives bit 5 of byte 7.
    const int bit = (channel - 1) % 2 * 3 + contact;
    return changedBit(6 + (channel - 1) / 2, bit, active);
}

QByteArray ConsoleControl::fullState()
{
    // Clears every switch bit, so the 0x85 answer carries six zero bytes.
    m_state.fill(0);
    return message(0x85);
}

QStringList ConsoleControl::log() const
{
    QFile file(m_dir + QStringLiteral("/log"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // Empty pieces are skipped, so the trailing newline adds no entry.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList ConsoleControl::nodeEvents()
{
    pump();
    return m_events;
}

QStringList ConsoleControl::written()
{
    QStringList reports;
    for (const QString& event : nodeEvents()) {
        if (event.startsWith(QLatin1String("write ")))
            reports << event.mid(6);
    }
    return reports;
}

bool ConsoleControl::connected()
{
    pump();
    return m_connection >= 0;
}

void ConsoleControl::pump()
{
    for (;;) {
        const int accepted = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0)
            break;
        // The old connection is drained before it is replaced, so its writes come before the new
        // "connect"; it is then closed without a "close" event unless `receive` saw it end.
        receive();
        if (m_connection >= 0)
            ::close(m_connection);
        m_connection = accepted;
        m_events << QStringLiteral("connect");
    }
    // Picks up what the current connection wrote since the last call.
    receive();
}

void ConsoleControl::receive()
{
    while (m_connection >= 0) {
        char buffer[64];
        const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
        if (got > 0) {
            m_events << QStringLiteral("write ") +
                            QString::fromLatin1(QByteArray(buffer, static_cast<int>(got)).toHex());
            continue;
        }
        // 0 means the program closed its end, and so does any error other than "nothing more yet";
        // EAGAIN leaves the connection open.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            m_events << QStringLiteral("close");
            ::close(m_connection);
            m_connection = -1;
        }
        return;
    }
}

QByteArray ConsoleControl::changedBit(int byte, int bit, bool set)
{
    // `m_state` starts at message byte 2: `nonStop` (byte 5, bit 1) changes `m_state[3]`.
    unsigned char& value = m_state[static_cast<size_t>(byte - 2)];
    value = static_cast<unsigned char>(set ? value | (1u << bit) : value & ~(1u << bit));
    return message(0xC5);
}

QByteArray ConsoleControl::message(unsigned char code) const
{
    QByteArray bytes;
    // A length byte of 8 and the code, followed by the six state bytes, make the 8-byte report.
    bytes.append(char(8)).append(static_cast<char>(code));
    for (unsigned char value : m_state)
        bytes.append(static_cast<char>(value));
    return bytes;
}
