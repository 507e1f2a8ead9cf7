// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of the first show's pictures, readied off the GUI thread before the window shows.
#include "gui/firstshowwarmup.h"

#include <QImage>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Page faults of the calling thread so far: each one is a page the process had not touched.
long faultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The faults of making and filling a picture of the main window's size, as decoding its
// background does.
long faultsOfOnePicture()
{
    const long before = faultsOfThisThread();
    QImage picture(1024, 580, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return faultsOfThisThread() - before;
}

} // namespace

class tst_FirstShowWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void picturesFindTheirMemoryReady();
};

// A picture of the window's size takes one fault per page of memory new to the process (580 of
// them); after readyImageMemory() the GUI thread finds those pages written already, here and for
// the next picture after this one is freed.
void tst_FirstShowWarmUp::picturesFindTheirMemoryReady()
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    QSKIP("the heap is the C library's of GNU systems only");
#else
    const long fresh = faultsOfOnePicture();
    QVERIFY2(fresh > 400, qPrintable(QStringLiteral("%1 faults for a new picture").arg(fresh)));

    readyImageMemory(std::size_t(8) << 20);
    for (int picture = 0; picture < 3; ++picture) {
        const long ready = faultsOfOnePicture();
        QVERIFY2(ready < 40, qPrintable(QStringLiteral("picture %1: %2 faults").arg(picture).arg(ready)));
    }
#endif
}

QTEST_MAIN(tst_FirstShowWarmUp)
#include "tst_firstshowwarmup.moc"
