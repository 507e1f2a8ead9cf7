// SPDX-License-Identifier: GPL-3.0-or-later
// A preset switch or a preset opened from outside waits while a dialog works on the mapping. The
// wait ends once the last such dialog has gone, at the next turn of the event loop (never inside
// the closing dialog's own code), and goes on when another one has opened by then.
#include "gui/mappinginuse.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class tst_MappingInUse : public QObject
{
    Q_OBJECT

private slots:
    void releasedOnceAfterTheLastUserAtTheNextTurn();
};

void tst_MappingInUse::releasedOnceAfterTheLastUserAtTheNextTurn()
{
    MappingInUse use;
    QSignalSpy released(&use, &MappingInUse::released);
    QVERIFY(!use.inUse());
    {
        const MappingInUse::Scope editor(&use);
        {
            const MappingInUse::Scope box(&use);
        }
        QVERIFY(use.inUse());
        QTest::qWait(1);
        QCOMPARE(released.count(), 0);
    }
    QVERIFY(!use.inUse());
    QCOMPARE(released.count(), 0);
    QTRY_COMPARE(released.count(), 1);
    QTest::qWait(1);
    QCOMPARE(released.count(), 1);

    // The editor closes and the settings dialog opens before the event loop turns: the wait goes
    // on until that one closes too.
    {
        const MappingInUse::Scope editor(&use);
    }
    auto settings = std::make_unique<MappingInUse::Scope>(&use);
    QTest::qWait(1);
    QCOMPARE(released.count(), 1);
    settings.reset();
    QTRY_COMPARE(released.count(), 2);
}

QTEST_MAIN(tst_MappingInUse)
#include "tst_mappinginuse.moc"
