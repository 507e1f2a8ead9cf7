// SPDX-License-Identifier: GPL-3.0-or-later
// Letting the console's reports through while long work on the GUI thread sends its events.
#include "core/console/kaldenocommunication.h"
#include "fakehidapi.h"
#include "gui/offthreadwork.h"
#include "gui/reportpump.h"
#include "platform/linux/hidrawtransport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QtTest>

#include <atomic>

class tst_ReportPump : public QObject
{
    Q_OBJECT

private slots:
    void init() { FakeHidApi::reset(); }
    void lettingThroughBetweenEvents();
    void lettingThroughWhileAWorkerRuns();
};

// Any event sent while the pump lives lets a waiting report through (at most one look every half
// millisecond), except painting, where a slot's repaint would recurse; once the pump is gone,
// reports wait for the event loop again.
void tst_ReportPump::lettingThroughBetweenEvents()
{
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QVERIFY(link.start());
    QSignalSpy steps(&link, &kaldenocommunication::encoder_increment);
    QObject target;
    const auto sendAfterAWhile = [&](QEvent::Type type) {
        QThread::usleep(1000);
        QEvent event(type);
        QCoreApplication::sendEvent(&target, &event);
    };

    {
        const ReportPump pump(&link);
        FakeHidApi::queueInputReport({0x02, 0xC6});
        sendAfterAWhile(QEvent::Paint);
        sendAfterAWhile(QEvent::UpdateRequest);
        QCOMPARE(steps.count(), 0);
        sendAfterAWhile(QEvent::ChildAdded);
        QCOMPARE(steps.count(), 1);
        FakeHidApi::queueInputReport({0x02, 0xC6});
        sendAfterAWhile(QEvent::Polish);
        QCOMPARE(steps.count(), 2);
    }

    FakeHidApi::queueInputReport({0x02, 0xC6});
    sendAfterAWhile(QEvent::ChildAdded);
    QCOMPARE(steps.count(), 2);
    QTRY_COMPARE(steps.count(), 3);
}

// Waiting for work on another thread lets reports through under a pump, and only under one.
void tst_ReportPump::lettingThroughWhileAWorkerRuns()
{
    FakeHidApi::setConsoleAttached(true);
    kaldenocommunication link(std::make_unique<HidrawTransport>());
    QVERIFY(link.start());
    std::atomic<int> steps{0};
    connect(&link, &kaldenocommunication::encoder_increment, this, [&steps]() { ++steps; });
    int seenByWorker = -1;

    {
        const ReportPump pump(&link);
        FakeHidApi::queueInputReport({0x02, 0xC6});
        // The worker waits (at most 2 s) for the report to be handled on the GUI thread.
        runOffTheGuiThread([&]() {
            QElapsedTimer waited;
            waited.start();
            while (steps == 0 && waited.elapsed() < 2000)
                QThread::usleep(200);
            seenByWorker = steps;
        });
    }
    QCOMPARE(seenByWorker, 1);

    FakeHidApi::queueInputReport({0x02, 0xC6});
    runOffTheGuiThread([&]() {
        QThread::msleep(20);
        seenByWorker = steps;
    });
    QCOMPARE(seenByWorker, 1);
    QTRY_COMPARE(steps.load(), 2);
}

QTEST_MAIN(tst_ReportPump)
#include "tst_reportpump.moc"
