// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/readymemory.h"

#include "gui/offthreadwork.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// One byte of every page written on a worker, where the faults of the first write fall.
void writePagesOffTheGuiThread(unsigned char* memory, std::size_t bytes)
{
    volatile unsigned char* pages = memory;
    runOffTheGuiThread([pages, bytes]() {
        for (std::size_t at = 0; at < bytes; at += 4096)
            pages[at] = 0;
    });
}

} // namespace

void readyImageMemory(std::size_t bytes)
{
#if defined(__GLIBC__)
    // Blocks up to 32 MiB come from the heap, not from a mapping of their own that goes back to the
    // system when freed; the heap's free top is given back only beyond 64 MiB.
    static const bool kept = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    if (!kept)
        return;
    bytes = std::min(bytes, std::size_t(24) << 20);
    // Taken and freed on this thread, so that the pages stay in this thread's heap; written by the
    // worker, which is where the page faults fall.
    std::unique_ptr<unsigned char[]> block(new unsigned char[bytes]);
    writePagesOffTheGuiThread(block.get(), bytes);
#else
    Q_UNUSED(bytes);
#endif
}

void readyBackingStore(QWidget& window)
{
    // X11's and the test platform's stores hold their picture from resize() on; others, as
    // Wayland's, take a buffer only when painting begins and have none to hand out before.
    const QString platform = QGuiApplication::platformName();
    if (!window.isWindow() || (platform != QLatin1String("xcb") && platform != QLatin1String("offscreen")))
        return;
    window.winId();
    QBackingStore* store = window.backingStore();
    if (store == nullptr || store->size() == window.size())
        return;
    store->resize(window.size());
    QPaintDevice* device = store->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(device);
    // Nothing shows these pixels: the first paint covers the whole window.
    if (image->bits() != nullptr)
        writePagesOffTheGuiThread(image->bits(), static_cast<std::size_t>(image->sizeInBytes()));
}
