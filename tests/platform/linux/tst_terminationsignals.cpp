// SPDX-License-Identifier: GPL-3.0-or-later
// Logout (SIGHUP, SIGTERM) and Ctrl+C (SIGINT) end the event loop normally, so that main()
// returns and the destructors run, and leave the default action for a second signal.
#include "platform/linux/terminationsignals.h"

#include <QTimer>
#include <QtTest>

#include <csignal>

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalQuitsTheEventLoop_data();
    void signalQuitsTheEventLoop();
};

void tst_TerminationSignals::initTestCase()
{
    QVERIFY(quitOnTerminationSignals(QCoreApplication::instance()));
}

void tst_TerminationSignals::signalQuitsTheEventLoop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void tst_TerminationSignals::signalQuitsTheEventLoop()
{
    QFETCH(int, signalNumber);

    QTimer::singleShot(0, [signalNumber]() { std::raise(signalNumber); });
    // Should the signal not end the loop, this does, with a code the check below rejects.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(5000);

    QCOMPARE(QCoreApplication::exec(), 0);

    // The handler ran once and gave the signal back its default action.
    struct sigaction current;
    QCOMPARE(::sigaction(signalNumber, nullptr, &current), 0);
    QVERIFY(current.sa_handler == SIG_DFL);
}

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_terminationsignals.moc"
