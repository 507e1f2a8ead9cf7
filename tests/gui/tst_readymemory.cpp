// SPDX-License-Identifier: GPL-3.0-or-later
// Memory the GUI thread is about to paint into, readied by a worker first: pages the process has
// not touched yet cost a fault each when first written.
#include "gui/readymemory.h"

#include <QImage>
#include <QWidget>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Page faults of the calling thread so far.
long faultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The faults of making and filling a picture of 6.1 MiB, as decoding the main window's background
// and converting it for the screen do together; larger than any block freed before it here.
[[maybe_unused]] long faultsOfOnePicture()
{
    const long before = faultsOfThisThread();
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return faultsOfThisThread() - before;
}

// The faults of showing and first painting a window of the main window's size.
[[maybe_unused]] long faultsOfFirstPaint(bool readied)
{
    QWidget window;
    window.resize(1024, 580);
    window.setAutoFillBackground(true);
    if (readied)
        readyBackingStore(window);
    const long before = faultsOfThisThread();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return -1;
    window.repaint();
    return faultsOfThisThread() - before;
}

} // namespace

class tst_ReadyMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstPaintFindsItsStoreWritten();
    void picturesFindTheirMemoryReady();
};

// What a process pays once for its first window, so that the figures below are the window's own.
void tst_ReadyMemory::initTestCase()
{
    QWidget first;
    first.resize(20, 20);
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
}

// A window's first paint writes its whole backing store, 580 pages for the main window's size,
// unless a worker has written them before.
void tst_ReadyMemory::firstPaintFindsItsStoreWritten()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator keeps memory of its own");
#else
    const long plain = faultsOfFirstPaint(false);
    QVERIFY2(plain > 400, qPrintable(QStringLiteral("%1 faults for a new window").arg(plain)));
    const long readied = faultsOfFirstPaint(true);
    QVERIFY2(readied >= 0 && readied < 100, qPrintable(QStringLiteral("%1 faults when readied").arg(readied)));
#endif
}

// A picture takes one fault per page of memory new to the process (1,563 here); after
// readyImageMemory() the GUI thread finds those pages written already, here and for the next
// picture after this one is freed.
void tst_ReadyMemory::picturesFindTheirMemoryReady()
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    QSKIP("the heap is the C library's of GNU systems only");
#else
    const long fresh = faultsOfOnePicture();
    QVERIFY2(fresh > 1200, qPrintable(QStringLiteral("%1 faults for a new picture").arg(fresh)));

    readyImageMemory(std::size_t(8) << 20);
    for (int picture = 0; picture < 3; ++picture) {
        const long ready = faultsOfOnePicture();
        QVERIFY2(ready < 40, qPrintable(QStringLiteral("picture %1: %2 faults").arg(picture).arg(ready)));
    }
#endif
}

QTEST_MAIN(tst_ReadyMemory)
#include "tst_readymemory.moc"
