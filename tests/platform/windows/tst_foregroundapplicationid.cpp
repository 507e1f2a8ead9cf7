// SPDX-License-Identifier: GPL-3.0-or-later
// The application id Windows' focus watcher reads from the foreground process's image path: the
// file name without ".exe", whatever the case, and nothing else cut. (The hook itself runs only on
// Windows; this part of it is plain text handling.)
#include "platform/windows/foregroundwindowhook.h"

#include <QtTest>

class tst_ForegroundApplicationId : public QObject
{
    Q_OBJECT

private slots:
    void idFromImagePath_data();
    void idFromImagePath();
};

void tst_ForegroundApplicationId::idFromImagePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("id");
    QTest::newRow("program files") << QStringLiteral("C:\\Program Files\\Playout\\Player.exe")
                                   << QStringLiteral("Player");
    QTest::newRow("upper-case extension") << QStringLiteral("D:\\PLAYOUT\\ONAIR.EXE") << QStringLiteral("ONAIR");
    QTest::newRow("forward slashes") << QStringLiteral("C:/Tools/log sheet.Exe") << QStringLiteral("log sheet");
    QTest::newRow("another extension") << QStringLiteral("C:\\x\\screen.scr") << QStringLiteral("screen.scr");
    QTest::newRow("exe inside the name") << QStringLiteral("C:\\x\\a.exe.bak") << QStringLiteral("a.exe.bak");
    QTest::newRow("only the extension") << QStringLiteral("C:\\x\\.exe") << QStringLiteral(".exe");
    QTest::newRow("no folder") << QStringLiteral("notepad.exe") << QStringLiteral("notepad");
    QTest::newRow("empty") << QString() << QString();
}

void tst_ForegroundApplicationId::idFromImagePath()
{
    QFETCH(QString, path);
    QFETCH(QString, id);
    QCOMPARE(QString::fromStdWString(ForegroundWindowHook::applicationIdFromImagePath(path.toStdWString())), id);
}

QTEST_GUILESS_MAIN(tst_ForegroundApplicationId)
#include "tst_foregroundapplicationid.moc"
