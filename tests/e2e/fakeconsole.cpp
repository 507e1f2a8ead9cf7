// A simulated console for the end-to-end tests, loaded into the keyweave process with LD_PRELOAD
// so that its hid_* functions take the place of the real hidapi library's. It is driven from the
// test through files in the directory that KEYWEAVE_FAKE_CONSOLE names:
//
//   attached  while this file exists, hid_open finds the console (vendor 0x03EB, product 0x2402);
//   input     a FIFO the test writes 9-byte records into, handed out one per hid_read:
//               'R' and the 8 message bytes: an input report;
//               'U' and 8 bytes of any value: the console is unplugged; from then on every read
//                   and write on the open handle fails, as on a vanished device;
//   log       what the program did, one line per call, appended with a single write each:
//               "loaded <pid>", "init", "open 03eb:2402", "open-failed 03eb:2402",
//               "nonblocking <0|1>", "write <hex of every byte handed over>", "read-failed",
//               "close", "exit".
//
// Every report given to hid_write is logged, whatever it returns, so a write the program attempts
// on an unplugged console shows up too. No threads and no event loop: the program polls hid_read
// every millisecond on its GUI thread, and each read looks at the FIFO without blocking (unless
// the program left the handle blocking, when the read waits for a record as the library would).
#include <hidapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// hidapi leaves this type opaque; the simulated console is the one instance.
struct hid_device_
{
    bool open = false;
    bool nonBlocking = false;
    bool unplugged = false;
    bool failureLogged = false;
    int input = -1;
    unsigned char record[9] = {};
    size_t recordLength = 0; // bytes of a record read so far
};

namespace {

constexpr unsigned short kVendorId = 0x03EB;
constexpr unsigned short kProductId = 0x2402;
constexpr size_t kRecordSize = 9;
constexpr size_t kMessageLength = 8;

hid_device_ console;
// What hid_error reports; hidapi 0.13 says "Success" rather than nothing.
const wchar_t* lastError = L"Success";

std::string controlPath(const char* name)
{
    const char* dir = std::getenv("KEYWEAVE_FAKE_CONSOLE");
    if (dir == nullptr || *dir == '\0')
        return std::string();
    return std::string(dir) + "/" + name;
}

void logLine(const std::string& line)
{
    const std::string path = controlPath("log");
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    // One write per line: O_APPEND keeps lines whole for the test that reads along.
    ssize_t written = ::write(fd, text.data(), text.size());
    (void)written;
    ::close(fd);
}

std::string hex(const unsigned char* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string deviceName(unsigned short vendorId, unsigned short productId)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04x:%04x", vendorId, productId);
    return name;
}

bool isAttached()
{
    const std::string path = controlPath("attached");
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool isOpenConsole(const hid_device* dev)
{
    return dev == &console && console.open;
}

// Completes the record being read from the FIFO; true once all 9 bytes are in.
bool readRecord(hid_device* dev)
{
    while (dev->recordLength < kRecordSize) {
        const ssize_t got = ::read(dev->input, dev->record + dev->recordLength, kRecordSize - dev->recordLength);
        if (got <= 0)
            return false; // nothing waiting (EAGAIN), or no writer at the moment
        dev->recordLength += static_cast<size_t>(got);
    }
    return true;
}

int failRead(hid_device* dev)
{
    if (!dev->failureLogged) {
        dev->failureLogged = true;
        logLine("read-failed");
    }
    lastError = L"the console was unplugged";
    return -1;
}

__attribute__((constructor)) void announceLoading()
{
    logLine("loaded " + std::to_string(::getpid()));
}

} // namespace

int hid_init(void)
{
    logLine("init");
    return 0;
}

int hid_exit(void)
{
    logLine("exit");
    return 0;
}

hid_device* hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number)
{
    const std::string name = deviceName(vendor_id, product_id);
    if (vendor_id != kVendorId || product_id != kProductId || serial_number != nullptr || !isAttached() ||
        console.open) {
        logLine("open-failed " + name);
        lastError = L"no such device";
        return nullptr;
    }
    const std::string inputPath = controlPath("input");
    const int input = ::open(inputPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0) {
        logLine("open-failed " + name + " (no FIFO " + inputPath + ": " + std::strerror(errno) + ")");
        lastError = L"the test's input FIFO is missing";
        return nullptr;
    }
    console = hid_device_();
    console.open = true;
    console.input = input;
    lastError = L"Success";
    logLine("open " + name);
    return &console;
}

int hid_set_nonblocking(hid_device* dev, int nonblock)
{
    if (!isOpenConsole(dev))
        return -1;
    dev->nonBlocking = nonblock != 0;
    logLine("nonblocking " + std::to_string(nonblock != 0 ? 1 : 0));
    return 0;
}

int hid_read(hid_device* dev, unsigned char* data, size_t length)
{
    if (!isOpenConsole(dev))
        return -1;
    for (;;) {
        if (dev->unplugged)
            return failRead(dev);
        if (readRecord(dev))
            break;
        if (dev->nonBlocking)
            return 0;
        pollfd waiting = {dev->input, POLLIN, 0};
        if (::poll(&waiting, 1, 10) < 0 && errno != EINTR)
            return failRead(dev);
    }
    dev->recordLength = 0;
    if (dev->record[0] == 'U') {
        dev->unplugged = true;
        return failRead(dev);
    }
    // The library strips the report ID 0 and hands over at most the length asked for.
    const size_t copied = length < kMessageLength ? length : kMessageLength;
    std::memcpy(data, dev->record + 1, copied);
    return static_cast<int>(copied);
}

int hid_write(hid_device* dev, const unsigned char* data, size_t length)
{
    logLine("write " + hex(data, length));
    if (!isOpenConsole(dev) || dev->unplugged)
        return -1;
    return static_cast<int>(length);
}

void hid_close(hid_device* dev)
{
    if (dev == nullptr)
        return;
    if (!isOpenConsole(dev)) {
        logLine("close-invalid");
        return;
    }
    ::close(dev->input);
    *dev = hid_device_();
    logLine("close");
}

const wchar_t* hid_error(hid_device* /*dev*/)
{
    return lastError;
}
