// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/expected.h"

#include <QObject>
#include <QString>

// How the console link reaches the console's USB HID interface: finding and opening it, one
// input report per read, one output report per write. The link decides what the bytes mean;
// a transport only moves them and says when reports may be waiting. Lives on the GUI thread.
// HidapiPollTransport (core/console) works wherever hidapi does; the system's own ones live in
// src/platform/<os>, and createConsoleTransport() (platform/consoletransportfactory.h) picks one.
class ConsoleTransport : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Opens the first attached console, or says why there is none or it cannot be opened.
    virtual Expected<void> open() = 0;
    // Closes it; reports not read yet are dropped with it. Closing a closed transport does nothing.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // One input report without blocking: the number of bytes stored (at most `length`), 0 when no
    // report is waiting, -1 when the console is gone or the read failed. After -1 the transport
    // stops announcing reports until it is closed.
    virtual int read(unsigned char* data, int length) = 0;
    // One output report, report ID first: the number of bytes the console took, or -1.
    virtual int write(const unsigned char* data, int length) = 0;

    // While paused the transport announces nothing, not even reports that arrive meanwhile: they
    // wait, in order, where the system keeps them, and are announced once it is resumed. Holds
    // across close() and open(). The link pauses it when it announces reports while one is still
    // being handled (a slot runs a nested event loop, a modal dialog): they must wait for it.
    virtual void setPaused(bool paused) = 0;

    // Shuts the HID library down; 0 on success, as the library reports it. The same for every
    // transport: each one reaches the console through the library.
    int shutdownLibrary();

signals:
    // Reports may be waiting (or the console went away): read until read() returns 0.
    void reportsWaiting();
};
