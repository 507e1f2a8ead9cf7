// SPDX-License-Identifier: GPL-3.0-or-later
// When the link opens again by itself: after the console went away and came back, or after
// START found none; never after the user's STOP. The console's arrivals come from a fake
// watcher; the console itself from the hidapi and node stand-in.

#include "core/console/consolereconnector.h"
#include "core/console/kaldenocommunication.h"
#include "fakeconsolewatcher.h"
#include "fakehidapi.h"
#include "platform/linux/hidrawtransport.h"

#include <QtTest>

// Steps of a scenario, run in order:
//   attach, detach   the console is plugged in or not (what opening it finds)
//   arrive           the system announces a console
//   start            the user's START; stop: the user's STOP
//   hangup           the open console goes away; unexpected: it sends a message code nobody knows
//   settle           the event loop runs for a moment
//   waiting?, idle?  checks: the watcher listens and the link is closed, or nobody listens
class tst_ConsoleReconnector : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rules_data();
    void rules();
    void noWakeUpWhileWaiting();

private:
    kaldenocommunication* link = nullptr;
    FakeConsoleWatcher* watcher = nullptr;
    ConsoleReconnector* reconnector = nullptr;
};

void tst_ConsoleReconnector::init()
{
    FakeHidApi::reset();
    link = new kaldenocommunication(std::make_unique<HidrawTransport>());
    watcher = new FakeConsoleWatcher;
    reconnector = new ConsoleReconnector(link, watcher);
    // The owner's part, as the main window plays it: a stop request stops the link.
    connect(link, &kaldenocommunication::press_stop_button, reconnector, [this] {
        link->stop();
        reconnector->linkStopped();
    });
}

void tst_ConsoleReconnector::cleanup()
{
    delete reconnector;
    delete watcher;
    delete link;
}

void tst_ConsoleReconnector::rules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("reconnections");

    QTest::newRow("console lost, then back")
        << QStringList{"attach", "start", "detach", "hangup", "settle", "waiting?", "attach", "arrive", "idle?"} << true
        << 1;
    QTest::newRow("another device arrives first") << QStringList{"attach", "start",  "detach",   "hangup", "settle",
                                                                 "arrive", "settle", "waiting?", "attach", "arrive"}
                                                  << true << 1;
    QTest::newRow("back before the watcher listened (a quick hub reset)")
        << QStringList{"attach", "start", "hangup", "settle", "idle?"} << true << 1;
    QTest::newRow("lost again after coming back")
        << QStringList{"attach", "start", "hangup", "settle", "hangup", "settle", "idle?"} << true << 2;
    QTest::newRow("the user's STOP stands")
        << QStringList{"attach", "start", "stop", "idle?", "arrive", "settle"} << false << 0;
    QTest::newRow("STOP after coming back stands")
        << QStringList{"attach", "start", "hangup", "settle", "stop", "arrive", "settle", "idle?"} << false << 1;
    QTest::newRow("an unexpected message is no loss")
        << QStringList{"attach", "start", "unexpected", "settle", "idle?", "arrive", "settle"} << false << 0;
    QTest::newRow("START without a console waits for it")
        << QStringList{"start", "settle", "waiting?", "attach", "arrive", "idle?"} << true << 1;
    QTest::newRow("START while waiting ends the wait")
        << QStringList{"attach", "start", "detach", "hangup", "settle", "attach", "start", "idle?", "arrive"} << true
        << 0;
}

void tst_ConsoleReconnector::rules()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, open);
    QFETCH(int, reconnections);

    QSignalSpy reconnected(reconnector, &ConsoleReconnector::reconnected);
    for (const QString& step : steps) {
        if (step == QLatin1String("attach") || step == QLatin1String("detach")) {
            FakeHidApi::setConsoleAttached(step == QLatin1String("attach"));
        } else if (step == QLatin1String("arrive")) {
            watcher->arrive();
        } else if (step == QLatin1String("start")) {
            reconnector->startEnded(link->start());
        } else if (step == QLatin1String("stop")) {
            QVERIFY(link->stop());
            reconnector->linkStopped();
        } else if (step == QLatin1String("hangup") || step == QLatin1String("unexpected")) {
            QVERIFY(link->isOpen());
            if (step == QLatin1String("hangup"))
                FakeHidApi::queueReadFailure();
            else
                FakeHidApi::queueInputReport({0x08, 0x82});
            QSignalSpy stopRequests(link, &kaldenocommunication::press_stop_button);
            QTRY_COMPARE(stopRequests.count(), 1);
        } else if (step == QLatin1String("settle")) {
            QTest::qWait(10);
        } else if (step == QLatin1String("waiting?")) {
            QVERIFY(reconnector->isWaiting());
            QVERIFY(watcher->isWatching());
            QVERIFY(!link->isOpen());
        } else if (step == QLatin1String("idle?")) {
            QVERIFY(!reconnector->isWaiting());
            QVERIFY(!watcher->isWatching());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    QCOMPARE(link->isOpen(), open);
    QCOMPARE(reconnected.count(), reconnections);
}

void tst_ConsoleReconnector::noWakeUpWhileWaiting()
{
    // Waiting means listening, not asking: after the one look when the wait begins, the console
    // is looked for only when the watcher reports an arrival.
    FakeHidApi::setConsoleAttached(true);
    reconnector->startEnded(link->start());
    FakeHidApi::setConsoleAttached(false);
    FakeHidApi::queueReadFailure();
    QTRY_VERIFY(reconnector->isWaiting());
    QTest::qWait(10);
    const int looks = FakeHidApi::calls().enumerate;
    QTest::qWait(50);
    QCOMPARE(FakeHidApi::calls().enumerate, looks);
    QCOMPARE(watcher->watchCalls, 1);
}

QTEST_GUILESS_MAIN(tst_ConsoleReconnector)
#include "tst_consolereconnector.moc"
