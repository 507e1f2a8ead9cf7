// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The least a Wayland compositor must be for a client to learn its keymap: one seat with a
// keyboard, nothing to show anything on. It listens on a socket path of the test's choosing, runs
// on a thread of its own (a client in the test's thread may wait for its answers), and sends its
// keymap to each keyboard when it is created and again whenever the test changes it, as a
// compositor does when the user switches layouts.
class MiniCompositor
{
public:
    // `withKeyboard` false: the seat has no keyboard (a session without one).
    explicit MiniCompositor(const QString& socketPath, bool withKeyboard = true);
    ~MiniCompositor();
    MiniCompositor(const MiniCompositor&) = delete;
    MiniCompositor& operator=(const MiniCompositor&) = delete;

    // False when the socket could not be set up; `error()` then says why.
    bool isListening() const;
    QString error() const;

    // Sends `keymap` to every keyboard now and to each one created later; returns once it is sent.
    void setKeymap(const QByteArray& keymap);
    // Gives the seat a keyboard, or takes it away, and tells the clients.
    void setHasKeyboard(bool hasKeyboard);
    // How many keyboards clients hold.
    int keyboardCount() const;
    // How many clients are connected.
    int clientCount() const;

    // A keymap in XKB's text format, compiled from the system's layout data the way compositors
    // do it.
    static QByteArray keymapOf(const char* layout, const char* variant = "");

private:
    struct Private;
    std::unique_ptr<Private> d;
};
