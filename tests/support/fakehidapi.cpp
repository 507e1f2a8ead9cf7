#include "fakehidapi.h"

#include <hidapi.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

// hidapi leaves this type opaque; the stand-in's one console is an instance of it.
struct hid_device_
{
    bool open = false;
    bool nonBlocking = false;
};

namespace {

constexpr unsigned short kConsoleVendorId = 0x03EB;
constexpr unsigned short kConsoleProductId = 0x2402;

struct InputEvent
{
    QByteArray report;
    bool fails = false;
};

struct State
{
    hid_device_ console;
    bool attached = false;
    std::deque<InputEvent> input;
    int writeResult = FakeHidApi::kWriteWhole;
    int exitResult = 0;
    QVector<QByteArray> written;
    FakeHidApi::Calls calls;
};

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

} // namespace

namespace FakeHidApi {

void reset()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state() = State();
}

void setConsoleAttached(bool attached)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().attached = attached;
}

void queueInputReport(const QByteArray& report)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().input.push_back({report, false});
}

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
    state().input.push_back({QByteArray(), true});
}

int pendingInputReports()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return static_cast<int>(state().input.size());
}

void setWriteResult(int result)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().writeResult = result;
}

void setExitResult(int result)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().exitResult = result;
}

QVector<QByteArray> writtenReports()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().written;
}

void clearWrittenReports()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    state().written.clear();
}

bool isOpen()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().console.open;
}

bool isNonBlocking()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().console.open && state().console.nonBlocking;
}

Calls calls()
{
    std::lock_guard<std::mutex> lock(stateMutex());
    return state().calls;
}

} // namespace FakeHidApi

extern "C" {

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
    if (dev == nullptr) {
        ++s.calls.readNull;
        return -1;
    }
    if (!isOpenConsole(dev))
        return -1;
    if (s.input.empty())
        return 0;
    const InputEvent event = s.input.front();
    s.input.pop_front();
    if (event.fails)
        return -1;
    const size_t count = std::min(length, static_cast<size_t>(event.report.size()));
    std::memcpy(data, event.report.constData(), count);
    return static_cast<int>(count);
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    State& s = state();
    ++s.calls.write;
    s.written.append(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(length)));
    if (!isOpenConsole(dev) || s.writeResult == -1)
        return -1;
    return s.writeResult == FakeHidApi::kWriteWhole ? static_cast<int>(length) : s.writeResult;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    if (dev == nullptr)
        return;
    ++state().calls.close;
    if (dev == &state().console)
        state().console.open = false;
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev)
{
    std::lock_guard<std::mutex> lock(stateMutex());
    if (dev == nullptr && !state().attached)
        return L"no console attached to the hidapi stand-in";
    return L"Success";
}

} // extern "C"
