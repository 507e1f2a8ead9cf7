// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

// The simulated console, seen from an end-to-end test. Drives the library preloaded into the
// program (see fakeconsole.cpp for the files it reads): the test holds the console's side of the
// node and plays udev.
class ConsoleControl
{
public:
    ConsoleControl() = default;
    ConsoleControl(const ConsoleControl&) = delete;
    ConsoleControl& operator=(const ConsoleControl&) = delete;
    ~ConsoleControl();

    // Creates `dir` with the node and the udev FIFO; the console is not attached yet. Returns
    // what went wrong, or an empty string.
    QString setUp(const QString& dir);
    QString dir() const { return m_dir; }

    bool setAttached(bool attached);

    // One input report: the 8 message bytes, as the node delivers them.
    bool send(const QByteArray& message);

    // The USB cable is pulled: the console is gone for enumeration, the open node ends (what the
    // program writes afterwards is still recorded), and udev reports the removal.
    bool unplug();
    // Plugged in again: enumeration finds it, and udev reports it.
    bool replug() { return setAttached(true) && udevEvent('A'); }
    // udev reports a device: 'A' the console added, 'O' another HID device added, 'R' removed.
    bool udevEvent(char event);

    // Switch state messages (0xC5) of a console whose controls change one at a time.
    QByteArray switchPressed(int number) { return changed(number, true); }
    QByteArray switchReleased(int number) { return changed(number, false); }
    QByteArray usbChannelContact(int channel, int contact, bool active);
    QByteArray nonStop(bool pressed) { return changedBit(5, 1, pressed); }
    static QByteArray encoderStepUp() { return QByteArray::fromHex("08c6"); }
    static QByteArray encoderStepDown() { return QByteArray::fromHex("08c7"); }
    static QByteArray firmwareVersion() { return QByteArray::fromHex("0881020700000000"); }
    // The console's answer to the switch state request: nothing pressed.
    QByteArray fullState();

    // What the preloaded library logged.
    QStringList log() const;
    // What happened on the node, in order: "connect" when the program opened it, "write <hex>"
    // for each report it wrote, "close" when it closed it.
    QStringList nodeEvents();
    // The hex of every report the program wrote, in order.
    QStringList written();
    bool connected();

private:
    // Takes a new connection of the program and what it wrote.
    void pump();
    void receive();
    // Switches 1-24 from byte 2 on, the encoder's push switch (25) at bit 0 of byte 5.
    QByteArray changed(int number, bool pressed) { return changedBit(2 + (number - 1) / 8, (number - 1) % 8, pressed); }
    QByteArray changedBit(int byte, int bit, bool set);
    QByteArray message(unsigned char code) const;

    QString m_dir;
    int m_listener = -1;
    int m_connection = -1;
    int m_udev = -1;
    QStringList m_events;
    std::array<unsigned char, 6> m_state{}; // message bytes 2 to 7
};
