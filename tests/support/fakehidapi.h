#pragma once

#include <QByteArray>
#include <QVector>

#include <initializer_list>

// Stand-in for the hidapi library. fakehidapi.cpp defines the hidapi functions the console link
// calls (hid_init, hid_exit, hid_open, hid_set_nonblocking, hid_read, hid_write, hid_close,
// hid_error) with C linkage, so every test executable links it instead of the real library.
// It plays one console that a test attaches, feeds input reports to and whose written reports
// it inspects. By default no console is attached, so code that opens the link without setting
// the stand-in up finds nothing, as on a machine without the console.
//
//     FakeHidApi::reset();
//     FakeHidApi::setConsoleAttached(true);
//     link.start();
//     FakeHidApi::queueInputReport({0x08, 0xC6});   // the next hid_read delivers it
//     QCOMPARE(FakeHidApi::writtenReports().last(), QByteArray::fromHex("000402ff0000000000"));
//
// The functions are safe to call from another thread than the one that reads (the benchmark
// feeds reports from one).
namespace FakeHidApi {

// Back to the start state: no console, nothing queued or logged, every call succeeding, all
// counters 0. Call it at the start of every test.
void reset();

// Whether hid_open finds the console (vendor 0x03EB, product 0x2402). Detaching does not close
// a handle that is open; reads and writes on it go on working until the test scripts failures.
void setConsoleAttached(bool attached);

// Input reports, handed out one per hid_read in the order queued. hid_read copies at most the
// length it was asked for, as the real library does, and returns the number of bytes copied.
// With nothing queued it returns 0 (no report waiting).
void queueInputReport(const QByteArray& report);
void queueInputReport(std::initializer_list<unsigned char> report);
// The next hid_read in queue order returns -1 and copies nothing, like a read from an
// unplugged console.
void queueReadFailure();
int pendingInputReports();

// What every following hid_write on the open console returns: kWriteWhole (the default) for the
// length it was given, -1 for a failure, or any other byte count for a short write.
constexpr int kWriteWhole = -2;
void setWriteResult(int result);
// What hid_exit returns (default 0).
void setExitResult(int result);

// Every report handed to hid_write, in order, whatever the handle and the scripted result;
// so a write attempted on a closed link shows up here too.
QVector<QByteArray> writtenReports();
void clearWrittenReports();

// Whether the console is open through hid_open and not yet closed.
bool isOpen();
// Whether hid_set_nonblocking switched the open console to non-blocking reads.
bool isNonBlocking();

struct Calls
{
    int init = 0;
    int exit = 0;
    int open = 0;
    int close = 0;    // hid_close calls with a handle, not null
    int read = 0;     // every hid_read call
    int readNull = 0; // hid_read calls with a null handle (the real library would crash)
    int write = 0;
    int lastReadLength = 0; // the length asked for by the last hid_read
    int maxReadLength = 0;  // the largest length any hid_read asked for
    unsigned short openVendorId = 0;
    unsigned short openProductId = 0;
    bool openWithSerial = false; // the last hid_open named a serial number
};
Calls calls();

} // namespace FakeHidApi
