// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The least a Wayland compositor must be for a client to learn its keymap (one seat with a
// keyboard, nothing to show anything on) and, when asked, which window has the focus (a list of
// toplevel windows as wlroots compositors keep it, and as KDE's KWin does). It listens on a socket path of the test's
// choosing, runs on a thread of its own (a client in the test's thread may wait for its answers), and sends its keymap
// to each keyboard when it is created and again whenever the test changes it, as a compositor does when the user
// switches layouts.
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

    // Offers the list of toplevel windows (zwlr_foreign_toplevel_manager_v1) from now on.
    void offerToplevels();
    // Offers KDE's list of windows (org_kde_plasma_window_management) from now on; the windows
    // below appear in both lists.
    void offerPlasmaWindows();
    // A window of the application `appId` opens, not activated; returns its number.
    int openToplevel(const QByteArray& appId);
    // The window `number` gets the focus, and whichever had it loses it. 0: none has it.
    void activateToplevel(int number);
    // The window `number` closes.
    void closeToplevel(int number);
    // The compositor ends the list for every client that holds it.
    void finishToplevels();
    // How many clients hold the list.
    int toplevelListCount() const;

    // A keymap in XKB's text format, compiled from the system's layout data the way compositors
    // do it.
    static QByteArray keymapOf(const char* layout, const char* variant = "");

private:
    struct Private;
    std::unique_ptr<Private> d;
};
