// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QVector>

#include <initializer_list>

// Stand-in for the hidapi library and for the console's hidraw node. fakehidapi.cpp defines the
// hidapi functions the console link calls (hid_init, hid_exit, hid_enumerate,
// hid_free_enumeration, hid_open, hid_set_nonblocking, hid_read, hid_write, hid_close,
// hid_error) with C linkage, so every test executable links it instead of the real library. It
// also defines open(): the path hid_enumerate gives for the console opens one end of a
// SOCK_SEQPACKET socket pair, which keeps report boundaries as the node does; every other path
// goes to the C library.
//
// It plays one console that a test attaches, feeds input reports to and whose written reports
// it inspects, whichever way the link reaches it (the node, or a hidapi handle). By default no
// console is attached, so code that opens the link without setting the stand-in up finds
// nothing, as on a machine without the console.
//
//     FakeHidApi::reset();
//     FakeHidApi::setConsoleAttached(true);
//     link.start();
//     FakeHidApi::queueInputReport({0x08, 0xC6});   // waiting for the link to read it
//     QCOMPARE(FakeHidApi::writtenReports().last(), QByteArray::fromHex("000402ff0000000000"));
//
// The functions are safe to call from another thread than the one that reads (the benchmark
// feeds reports from one).
namespace FakeHidApi {

// The console's node as hid_enumerate reports it; no such file exists.
extern const char kNodePath[];

// Back to the start state: no console, nothing queued or logged, every call succeeding, all
// counters 0. Call it at the start of every test.
void reset();

// Whether hid_enumerate and hid_open find the console (vendor 0x03EB, product 0x2402) and its
// node opens. Detaching does not close what is open; reads and writes on it go on working until
// the test scripts failures.
void setConsoleAttached(bool attached);

// An input report from the console. On an open node it is waiting for the link's next read at
// once; on an open hidapi handle, hid_read hands it out in the order queued. While neither is
// open it is lost, as the kernel drops reports that nobody reads. A read copies at most the
// length it was asked for and returns the number of bytes copied.
void queueInputReport(const QByteArray& report);
void queueInputReport(std::initializer_list<unsigned char> report);
// The console goes away. Through the node: once the reports sent before are read, reads fail
// (the node's end of file); what the link writes afterwards is still recorded. Through hidapi:
// the next hid_read in queue order returns -1 and copies nothing.
void queueReadFailure();
// Whether a report sent to the open console waits to be read.
bool inputWaiting();

// What every following write on the open console returns. Through hidapi: kWriteWhole (the
// default) for the length it was given, -1 for a failure, or any other byte count for a short
// write. Through the node, whose writes are whole or fail, only -1 counts: from then on until
// reset() the console stops taking reports.
constexpr int kWriteWhole = -2;
void setWriteResult(int result);
// What hid_exit returns (default 0).
void setExitResult(int result);

// Every report that reached the console, in order. Through hidapi that is every report handed to
// hid_write, whatever the handle and the scripted result, so a write attempted on a closed link
// shows up too.
QVector<QByteArray> writtenReports();
void clearWrittenReports();

// Whether the console is open (through its node or hid_open) and not yet closed.
bool isOpen();
// Whether the open console reads without blocking (O_NONBLOCK, or hid_set_nonblocking).
bool isNonBlocking();

struct Calls
{
    int init = 0;
    int exit = 0;
    int enumerate = 0;      // hid_enumerate calls
    int open = 0;           // hid_open calls and opens of the node, found or not
    int close = 0;          // hid_close calls with a handle, not null, and closes of the node
    int read = 0;           // every hid_read call
    int readNull = 0;       // hid_read calls with a null handle (the real library would crash)
    int write = 0;          // hid_write calls
    int lastReadLength = 0; // the length asked for by the last hid_read
    int maxReadLength = 0;  // the largest length any hid_read asked for
    unsigned short openVendorId = 0;
    unsigned short openProductId = 0;
    bool openWithSerial = false; // the last hid_open named a serial number
};
Calls calls();

} // namespace FakeHidApi
