// SPDX-License-Identifier: GPL-3.0-or-later
// Keyweave's side of bench_keylatency: the console link, the console feedback and the keyboard
// backend the program chooses, in a QApplication on the display that DISPLAY names, wired as the
// main window wires them, with the encoder's increment mapped to L_Ctrl + KEY_S.
//
//     bench_keylatency_keyweave NODE
//
// hidapi is answered here: it names NODE (the benchmark's FIFO) as the console's hidraw node,
// which the link then opens, watches and reads itself, as it does the real node. The program
// ends when the benchmark sends SIGTERM.
#include "core/console/consolefeedback.h"
#include "core/console/kaldenocodec.h"
#include "core/console/kaldenocommunication.h"
#include "core/mapping/cdatabase.h"
#include "core/mapping/controlsources.h"
#include "platform/consoletransportfactory.h"
#include "platform/keyinjectorfactory.h"
#include "platform/sessionfactory.h"

#include <QApplication>

#include <hidapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* nodePath = nullptr;

// Key table indexes.
constexpr int kLCtrl = 3;
constexpr int kKeyS = 69;

} // namespace

// The link asks hidapi only where the console is; the rest of the library is never reached.
extern "C" {
hid_device_info* hid_enumerate(unsigned short vendorId, unsigned short productId)
{
    auto* device = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    device->path = strdup(nodePath);
    device->vendor_id = vendorId;
    device->product_id = productId;
    return device;
}
void hid_free_enumeration(hid_device_info* devices)
{
    if (devices) {
        std::free(devices->path);
        std::free(devices);
    }
}
int hid_exit()
{
    return 0;
}
hid_device* hid_open(unsigned short, unsigned short, const wchar_t*)
{
    return nullptr;
}
int hid_set_nonblocking(hid_device*, int)
{
    return -1;
}
int hid_read(hid_device*, unsigned char*, size_t)
{
    return -1;
}
int hid_write(hid_device*, const unsigned char*, size_t)
{
    return -1;
}
void hid_close(hid_device*) {}
const wchar_t* hid_error(hid_device*)
{
    return L"not available in the benchmark";
}
} // extern "C"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s NODE\n", argv[0]);
        return 2;
    }
    nodePath = argv[1];

    QApplication app(argc, argv);
    kaldenocommunication link(createConsoleTransport());
    CDatabase database;
    database.setPressedAction({kLCtrl, 0, kKeyS, PressRelease}, ControlSources::kEncoderIncrement - 1);
    KeyInjectorChoice keyboard = createKeyInjector();
    ConsoleFeedback feedback(&link, &database, std::move(keyboard.injector), keyboard.problem);
    QObject::connect(&link, &kaldenocommunication::encoder_increment, &feedback,
                     [&feedback] { feedback.sourcePressed(ControlSources::kEncoderIncrement - 1); });
    if (!link.start())
        return 1;
    quitOnTerminationRequests(&app);
    return app.exec();
}
