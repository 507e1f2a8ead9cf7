// SPDX-License-Identifier: GPL-3.0-or-later
// The uinput backend's event stream, read back through a pipe or a packet socket (which shows each
// write) instead of the kernel's device (no virtual keyboard is ever created here), its key table,
// and why it cannot start.
#include "core/mapping/ckeycodes.h"
#include "platform/uinput/uinputkeyinjector.h"

#include <QTemporaryDir>
#include <QtTest>

#include <linux/input-event-codes.h>
#include <linux/input.h>

#include <fcntl.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// One input event as "EV_KEY KEY_LEFTCTRL 1" or "SYN", for readable failures.
using Stream = QStringList;

QString keyName(int code)
{
    switch (code) {
    case KEY_LEFTCTRL:
        return QStringLiteral("KEY_LEFTCTRL");
    case KEY_RIGHTCTRL:
        return QStringLiteral("KEY_RIGHTCTRL");
    case KEY_LEFTSHIFT:
        return QStringLiteral("KEY_LEFTSHIFT");
    case KEY_RIGHTSHIFT:
        return QStringLiteral("KEY_RIGHTSHIFT");
    case KEY_LEFTALT:
        return QStringLiteral("KEY_LEFTALT");
    case KEY_RIGHTALT:
        return QStringLiteral("KEY_RIGHTALT");
    case KEY_LEFTMETA:
        return QStringLiteral("KEY_LEFTMETA");
    case KEY_RIGHTMETA:
        return QStringLiteral("KEY_RIGHTMETA");
    case KEY_S:
        return QStringLiteral("KEY_S");
    case KEY_F5:
        return QStringLiteral("KEY_F5");
    default:
        return QString::number(code);
    }
}

// A pipe standing in for the device: the backend writes to one end, the test reads the other.
class PipeDevice
{
public:
    PipeDevice()
    {
        if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~PipeDevice()
    {
        for (int fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    bool isValid() const { return m_fds[0] >= 0; }
    int writeEnd() const { return m_fds[1]; }

    // Everything written so far. A partial event would show as "partial".
    Stream read()
    {
        Stream stream;
        input_event event;
        ssize_t got;
        while ((got = ::read(m_fds[0], &event, sizeof event)) > 0) {
            if (got != static_cast<ssize_t>(sizeof event)) {
                stream << QStringLiteral("partial");
                break;
            }
            stream << describe(event);
        }
        return stream;
    }

    static QString describe(const input_event& event)
    {
        if (event.type == EV_SYN && event.code == SYN_REPORT && event.value == 0)
            return QStringLiteral("SYN");
        if (event.type == EV_KEY)
            return QStringLiteral("EV_KEY %1 %2").arg(keyName(event.code)).arg(event.value);
        return QStringLiteral("type %1 code %2 value %3").arg(event.type).arg(event.code).arg(event.value);
    }

protected:
    int m_fds[2] = {-1, -1};
};

// A socket that keeps the bounds of every write, as a packet: shows how many writes the backend
// made, which the kernel's device takes one by one as well.
class PacketDevice : public PipeDevice
{
public:
    PacketDevice()
    {
        for (int& fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
        }
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
    }

    // The events of each write so far, one list per write.
    QVector<Stream> writes()
    {
        QVector<Stream> writes;
        input_event events[64];
        ssize_t got;
        while ((got = ::recv(m_fds[0], events, sizeof events, 0)) > 0) {
            Stream stream;
            for (size_t i = 0; i < static_cast<size_t>(got) / sizeof(input_event); ++i)
                stream << describe(events[i]);
            if (got % sizeof(input_event) != 0)
                stream << QStringLiteral("partial");
            writes << stream;
        }
        return writes;
    }
};

} // namespace

class tst_UInputInjection : public QObject
{
    Q_OBJECT

private slots:
    void eventStream_data();
    void eventStream();
    void oneWritePerCall_data();
    void oneWritePerCall();
    void everyTableKeyHasALinuxKey();
    void keyPositions_data();
    void keyPositions();
    void openFailures_data();
    void openFailures();
};

void tst_UInputInjection::eventStream_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<Stream>("expected");

    QTest::newRow("L_Ctrl+KEY_S") << QStringList{"down A2", "down 53", "up 53", "up A2"}
                                  << Stream{"EV_KEY KEY_LEFTCTRL 1", "SYN", "EV_KEY KEY_S 1",        "SYN",
                                            "EV_KEY KEY_S 0",        "SYN", "EV_KEY KEY_LEFTCTRL 0", "SYN"};
    QTest::newRow("R_Shift+F5") << QStringList{"down A1", "down 74", "up 74", "up A1"}
                                << Stream{"EV_KEY KEY_RIGHTSHIFT 1", "SYN", "EV_KEY KEY_F5 1",         "SYN",
                                          "EV_KEY KEY_F5 0",         "SYN", "EV_KEY KEY_RIGHTSHIFT 0", "SYN"};
    QTest::newRow("left and right modifiers")
        << QStringList{"down A2", "down A3", "down A0", "down A1", "down A4", "down A5", "down 5B", "down 5C"}
        << Stream{"EV_KEY KEY_LEFTCTRL 1",   "SYN", "EV_KEY KEY_RIGHTCTRL 1", "SYN", "EV_KEY KEY_LEFTSHIFT 1", "SYN",
                  "EV_KEY KEY_RIGHTSHIFT 1", "SYN", "EV_KEY KEY_LEFTALT 1",   "SYN", "EV_KEY KEY_RIGHTALT 1",  "SYN",
                  "EV_KEY KEY_LEFTMETA 1",   "SYN", "EV_KEY KEY_RIGHTMETA 1", "SYN"};
    // Code 0 stands for an empty or unknown key; 0x10 (generic Shift) is in no table row.
    QTest::newRow("codes without a key are skipped")
        << QStringList{"down 00", "down 10", "down 74", "up 74", "up 10", "up 00"}
        << Stream{"EV_KEY KEY_F5 1", "SYN", "EV_KEY KEY_F5 0", "SYN"};
}

void tst_UInputInjection::eventStream()
{
    QFETCH(QStringList, events);
    QFETCH(Stream, expected);

    PipeDevice device;
    QVERIFY(device.isValid());
    {
        auto injector = UInputKeyInjector::writingTo(device.writeEnd());
        QCOMPARE(injector->name(), std::string("uinput"));
        for (const QString& event : events) {
            const QStringList parts = event.split(QLatin1Char(' '));
            injector->keyEvent(static_cast<std::uint8_t>(parts.at(1).toUInt(nullptr, 16)), parts.at(0) == "up");
        }
    }
    QCOMPARE(device.read(), expected);
}

void tst_UInputInjection::oneWritePerCall_data()
{
    eventStream_data();
}

void tst_UInputInjection::oneWritePerCall()
{
    QFETCH(QStringList, events);
    QFETCH(Stream, expected);

    std::vector<KeyEvent> batch;
    for (const QString& event : events) {
        const QStringList parts = event.split(QLatin1Char(' '));
        batch.push_back({static_cast<std::uint8_t>(parts.at(1).toUInt(nullptr, 16)), parts.at(0) == "up"});
    }
    PacketDevice device;
    QVERIFY(device.isValid());
    {
        auto injector = UInputKeyInjector::writingTo(device.writeEnd());
        injector->keyEvents(batch.data(), batch.size());
    }
    // The same frames as one call per event, each key event with its own SYN_REPORT, in one write.
    QCOMPARE(device.writes(), QVector<Stream>{expected});
}

void tst_UInputInjection::everyTableKeyHasALinuxKey()
{
    const Ckeycodes keys;
    std::set<int> linuxKeys;
    for (int index = 1; index < Ckeycodes::kKeyCount; ++index) {
        const int linuxKey = UInputKeyInjector::linuxKeyCode(static_cast<std::uint8_t>(keys.keyCode(index)));
        // In the keyboard range, which is what the device declares.
        QVERIFY2(linuxKey > KEY_RESERVED && linuxKey < BTN_MISC, qPrintable(keys.keyName(index)));
        linuxKeys.insert(linuxKey);
    }
    // No two keys of the table land on the same key.
    QCOMPARE(linuxKeys.size(), std::size_t(Ckeycodes::kKeyCount - 1));
    QCOMPARE(UInputKeyInjector::linuxKeyCode(0), int(KEY_RESERVED));
}

void tst_UInputInjection::keyPositions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("linuxKey");

    QTest::newRow("+") << "+" << int(KEY_EQUAL);
    QTest::newRow("-") << "-" << int(KEY_MINUS);
    QTest::newRow("Print Screen") << "Print Screen" << int(KEY_SYSRQ);
    QTest::newRow("Pause/Break") << "Pause/Break" << int(KEY_PAUSE);
    QTest::newRow("L_Win") << "L_Win" << int(KEY_LEFTMETA);
    QTest::newRow("R_Win") << "R_Win" << int(KEY_RIGHTMETA);
    QTest::newRow("F10") << "F10" << int(KEY_F10);
    QTest::newRow("F11") << "F11" << int(KEY_F11);
    QTest::newRow("F12") << "F12" << int(KEY_F12);
    QTest::newRow("KEY_0") << "KEY_0" << int(KEY_0);
    QTest::newRow("KEY_1") << "KEY_1" << int(KEY_1);
    QTest::newRow("KEY_Q") << "KEY_Q" << int(KEY_Q);
    QTest::newRow("KEY_Y") << "KEY_Y" << int(KEY_Y);
    QTest::newRow("KEY_Z") << "KEY_Z" << int(KEY_Z);
    const int keypadDigits[] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
    for (int digit = 0; digit <= 9; ++digit)
        QTest::addRow("Numpad %d", digit) << QStringLiteral("Numpad %1").arg(digit) << keypadDigits[digit];
    QTest::newRow("Numpad /") << "Numpad /" << int(KEY_KPSLASH);
    QTest::newRow("Numpad *") << "Numpad *" << int(KEY_KPASTERISK);
    QTest::newRow("Numpad -") << "Numpad -" << int(KEY_KPMINUS);
    QTest::newRow("Numpad +") << "Numpad +" << int(KEY_KPPLUS);
    QTest::newRow("Numpad .") << "Numpad ." << int(KEY_KPDOT);
}

void tst_UInputInjection::keyPositions()
{
    QFETCH(QString, name);
    QFETCH(int, linuxKey);

    const Ckeycodes keys;
    const int code = keys.codeForName(name);
    QVERIFY(code != 0);
    QCOMPARE(UInputKeyInjector::linuxKeyCode(static_cast<std::uint8_t>(code)), linuxKey);
}

void tst_UInputInjection::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");        // how the reason begins, after the path is put in
    QTest::addColumn<bool>("mentionsTheRule"); // points to the udev rule

    QTest::newRow("missing node") << "missing"
                                  << "the virtual keyboard device %1 does not exist" << true;
    QTest::newRow("not permitted") << "forbidden"
                                   << "this user may not open %1" << true;
    QTest::newRow("not a uinput node") << "plain file"
                                       << "no virtual keyboard could be created through %1: " << false;
}

void tst_UInputInjection::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(bool, mentionsTheRule);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("uinput"));
    if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (kind == QLatin1String("forbidden")) {
        if (::geteuid() == 0)
            QSKIP("root may open any file");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }

    std::string problem;
    QVERIFY(!UInputKeyInjector::open(path.toStdString(), &problem));
    const QString reason = QString::fromStdString(problem);
    QVERIFY2(reason.startsWith(start.arg(path)), qPrintable(reason));
    QCOMPARE(reason.contains(QLatin1String("61-keyweave-uinput.rules")), mentionsTheRule);
    // Nothing was written into a file that is not a device.
    QCOMPARE(QFileInfo(path).size(), 0);
}

QTEST_GUILESS_MAIN(tst_UInputInjection)
#include "tst_uinputinjection.moc"
