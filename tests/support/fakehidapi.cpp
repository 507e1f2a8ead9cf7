// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakehidapi.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// hidapi leaves this type opaque; the stand-in's one hidapi handle is an instance of it.
struct hid_device_
{
    // Set by hid_open and cleared by hid_close; calls made on the handle fail while it is false.
    bool open = false;
    // Set through hid_set_nonblocking and reset to false on every hid_open; isNonBlocking()
    // reports it.
    bool nonBlocking = false;
};

namespace {

constexpr unsigned short kConsoleVendorId = 0x03EB;
constexpr unsigned short kConsoleProductId = 0x2402;

// One queued result for hid_read: a report to hand back, or a failure when fails is set.
struct InputEvent
{
    QByteArray report;
    bool fails = false;
};

// The console's node: the link holds one end of a socket pair, the stand-in the other.
struct Node
{
    int linkEnd = -1; // the link's end, closed by the link; inputWaiting() polls it for unread reports
    int consoleEnd = -1;
    bool nonBlocking = false;
    // Keeps the link's close from being counted more than once.
    bool closeCounted = false;
};

struct State
{
    // The single hidapi handle; hid_open returns its address when it succeeds.
    hid_device_ console;
    Node node;
    // While false, hid_open, hid_enumerate and opening the node all fail.
    bool attached = false;
    // Reports and failures for hid_read, used only through the hidapi handle; the node uses its
    // socket instead.
    std::deque<InputEvent> input;
    // kWriteWhole makes writes return their full length, -1 makes them fail, and any other value
    // is returned as it is.
    int writeResult = FakeHidApi::kWriteWhole;
    int exitResult = 0;
    // Every report written, through hid_write or the node, in arrival order.
    QVector<QByteArray> written;
    FakeHidApi::Calls calls;
};

// A function-local static, created on first use, so intercepted calls work even before other
// statics are initialized.
std::mutex& stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

State& state()
{
    static State s;
    return s;
}

bool isOpenConsole(const hid_device* dev)
{
    return dev == &state().console && state().console.open;
}

// Moves what the link wrote to the node into the log, all of it. When the link closes its end
// while reports sent to it are still unread, the kernel reports the lost reports to this end once,
// as ECONNRESET, before the link's last writes, which are still queued here: those count as much as
// any other write the program made.
void collectWrites(Node& node)
{
    if (node.consoleEnd < 0)
        return;
    char buffer[256];
    // Up to four ECONNRESET or EINTR errors are skipped; a fifth, or any other error, ends the
    // collection.
    for (int resets = 0;;) {
        const ssize_t got = ::recv(node.consoleEnd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == ECONNRESET || errno == EINTR) && ++resets <= 4)
            continue;
        // Zero, or an error such as EAGAIN when nothing is left, ends the collection.
        if (got <= 0)
            return;
        state().written.append(QByteArray(buffer, static_cast<int>(got)));
    }
}

// Whether the link still holds its end: once it closes it, the console's end hangs up.
bool nodeOpen(Node& node)
{
    if (node.consoleEnd < 0)
        return false;
    // With no events requested, poll still reports a hang-up; a poll error is read as still open.
    pollfd end = {node.consoleEnd, 0, 0};
    if (::poll(&end, 1, 0) < 0 || (end.revents & POLLHUP) == 0)
        return true;
    // The link closing its end counts as one close, as hid_close does for the handle.
    if (!node.closeCounted) {
        node.closeCounted = true;
        ++state().calls.close;
    }
    return false;
}

// Writes are collected before closing so none of the link's last reports are lost, and a close the
// link already made is counted.
void dropNode(Node& node)
{
    collectWrites(node);
    nodeOpen(node);
    if (node.consoleEnd >= 0)
        ::close(node.consoleEnd);
    node = Node();
}

// Handles an open of the node path: it is counted as an open even when it fails, and it fails with
// ENOENT while no console is attached.
int openNode(int flags)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    ++s.calls.open;
    if (!s.attached) {
        errno = ENOENT;
        return -1;
    }
    // Only one node exists at a time, so a new open retires the previous one.
    dropNode(s.node);
    int ends[2];
    // SOCK_SEQPACKET keeps each write as a separate packet, so one report arrives as one read;
    // O_CLOEXEC carries over to the socket.
    const int type = SOCK_SEQPACKET | ((flags & O_CLOEXEC) ? SOCK_CLOEXEC : 0);
    if (::socketpair(AF_UNIX, type, 0, ends) != 0)
        return -1;
    if (flags & O_NONBLOCK)
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    s.node.linkEnd = ends[0];
    s.node.consoleEnd = ends[1];
    s.node.nonBlocking = (flags & O_NONBLOCK) != 0;
    // A write failure set earlier also applies to a node opened later.
    if (s.writeResult == -1)
        ::shutdown(ends[1], SHUT_RD);
    // The caller gets the link's end as the opened file descriptor.
    return ends[0];
}

using OpenFunction = int (*)(const char*, int, ...);

// Shared by open and open64: only the node path is handled here, and any other path goes to the
// next definition of `name`.
int forwardOpen(const char* name, const char* path, int flags, va_list args)
{
    // A mode comes only with the flags that create a file.
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    if (path != nullptr && std::strcmp(path, FakeHidApi::kNodePath) == 0)
        return openNode(flags);
    // RTLD_NEXT finds the definition after this one, normally the C library's.
    const auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, name));
    return next(path, flags, mode);
}

} // namespace

namespace FakeHidApi {

// A path that does not exist on disk, so only forwardOpen can open it.
const char kNodePath[] = "/nonexistent/keyweave-test/hidraw-console";

void reset()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    if (state().node.consoleEnd >= 0)
        ::close(state().node.consoleEnd);
    state() = State();
}

// Affects only later opens; a handle or node that is already open stays open.
void setConsoleAttached(bool attached)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().attached = attached;
}

// The report goes to the node as one packet if the link holds it open, otherwise to the hid_read
// queue if the handle is open; with neither open, it is dropped.
void queueInputReport(const QByteArray& report)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    if (nodeOpen(s.node))
        ::send(s.node.consoleEnd, report.constData(), static_cast<size_t>(report.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    else if (s.console.open)
        s.input.push_back({report, false});
}

// {0x01, 0x02} gives a two-byte report, which is then queued as above.
void queueInputReport(std::initializer_list<unsigned char> report)
{
    QByteArray bytes;
    for (unsigned char byte : report)
        bytes.append(static_cast<char>(byte));
    queueInputReport(bytes);
}

void queueReadFailure()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    if (nodeOpen(s.node))
        ::shutdown(s.node.consoleEnd, SHUT_WR);
    else
        s.input.push_back({QByteArray(), true});
}

// For the node, polls the link's end for unread packets; for the handle, checks the queue.
bool inputWaiting()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    if (nodeOpen(s.node)) {
        pollfd linkEnd = {s.node.linkEnd, POLLIN, 0};
        return ::poll(&linkEnd, 1, 0) > 0 && (linkEnd.revents & POLLIN);
    }
    return !s.input.empty();
}

void setWriteResult(int result)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().writeResult = result;
    if (result == -1 && state().node.consoleEnd >= 0)
        ::shutdown(state().node.consoleEnd, SHUT_RD);
}

void setExitResult(int result)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().exitResult = result;
}

// Node writes are gathered first, so the returned log is complete.
QVector<QByteArray> writtenReports()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    collectWrites(state().node);
    return state().written;
}

// Collected before clearing, so writes already sent are dropped as well and do not show up later.
void clearWrittenReports()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    collectWrites(state().node);
    state().written.clear();
}

bool isOpen()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return nodeOpen(state().node) || state().console.open;
}

// The node takes precedence over the handle.
bool isNonBlocking()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    if (nodeOpen(s.node))
        return s.node.nonBlocking;
    return s.console.open && s.console.nonBlocking;
}

// nodeOpen first counts any close the link has made since the last check.
Calls calls()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    nodeOpen(state().node);
    return state().calls;
}

} // namespace FakeHidApi

extern "C" {

// Intercepts the C library's open; forwardOpen reads the mode argument only with file-creating
// flags.
int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forwardOpen("open", path, flags, args);
    va_end(args);
    return fd;
}

// The same interception for open64, which large-file builds may call instead of open.
int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forwardOpen("open64", path, flags, args);
    va_end(args);
    return fd;
}

int HID_API_EXPORT HID_API_CALL hid_init(void)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    ++state().calls.init;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    ++state().calls.exit;
    return state().exitResult;
}

// Records the ids in the fields hid_open uses; 0 for either id matches any. The single entry
// points at the node path, so opening it by path goes through open().
struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    ++s.calls.enumerate;
    s.calls.openVendorId = vendor_id;
    s.calls.openProductId = product_id;
    const bool matches =
        (vendor_id == 0 || vendor_id == kConsoleVendorId) && (product_id == 0 || product_id == kConsoleProductId);
    if (!s.attached || !matches)
        return nullptr;
    // calloc zeroes the entry, so next is null and the list has one element.
    auto* device = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    device->path = ::strdup(FakeHidApi::kNodePath);
    device->vendor_id = kConsoleVendorId;
    device->product_id = kConsoleProductId;
    device->bus_type = HID_API_BUS_USB;
    return device;
}

// Frees what hid_enumerate allocated: the strdup'd path and the calloc'd entry.
void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs)
{
    while (devs != nullptr) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs);
        devs = next;
    }
}

// Only the presence of a serial number is kept; each successful call reopens the handle in
// blocking mode.
HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    ++s.calls.open;
    s.calls.openVendorId = vendor_id;
    s.calls.openProductId = product_id;
    s.calls.openWithSerial = serial_number != nullptr;
    if (!s.attached || vendor_id != kConsoleVendorId || product_id != kConsoleProductId)
        return nullptr;
    s.console.open = true;
    s.console.nonBlocking = false;
    return &s.console;
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    if (!isOpenConsole(dev))
        return -1;
    state().console.nonBlocking = nonblock != 0;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    ++s.calls.read;
    s.calls.lastReadLength = static_cast<int>(length);
    s.calls.maxReadLength = std::max(s.calls.maxReadLength, static_cast<int>(length));
    // A null handle is counted separately and fails before the handle check.
    if (dev == nullptr) {
        ++s.calls.readNull;
        return -1;
    }
    if (!isOpenConsole(dev))
        return -1;
    // With nothing queued, 0 is returned at once, whatever the blocking mode.
    if (s.input.empty())
        return 0;
    const InputEvent event = s.input.front();
    s.input.pop_front();
    if (event.fails)
        return -1;
    // Longer reports are cut to the buffer: a 64-byte report read with length 8 copies 8 bytes,
    // and the rest is lost.
    const size_t count = std::min(length, static_cast<size_t>(event.report.size()));
    std::memcpy(data, event.report.constData(), count);
    return static_cast<int>(count);
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    ++s.calls.write;
    // Logged before the checks, so failing writes also appear in writtenReports().
    s.written.append(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(length)));
    if (!isOpenConsole(dev) || s.writeResult == -1)
        return -1;
    // setWriteResult(3), for example, makes a 9-byte write return 3.
    return s.writeResult == FakeHidApi::kWriteWhole ? static_cast<int>(length) : s.writeResult;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    if (dev == nullptr)
        return;
    ++state().calls.close;
    if (dev == &state().console) {
        state().console.open = false;
        state().input.clear();
    }
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    // Only a null handle with no console attached gets an error text; every other case reads as
    // success.
    if (dev == nullptr && !state().attached)
        return L"no console attached to the hidapi stand-in";
    return L"Success";
}

} // extern "C"
