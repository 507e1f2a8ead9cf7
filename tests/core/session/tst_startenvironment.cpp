// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the program has a display to start on, judged from its arguments and environment as Qt
// would choose its platform.
#include "core/session/startenvironment.h"

#include <QtTest>

class tst_StartEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void missingDisplay_data();
    void missingDisplay();
};

void tst_StartEnvironment::missingDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<bool>("missing");

    QTest::newRow("nothing") << QStringList() << QStringList() << true;
    QTest::newRow("DISPLAY") << QStringList() << QStringList{"DISPLAY=:0"} << false;
    QTest::newRow("WAYLAND_DISPLAY") << QStringList() << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
    QTest::newRow("both empty") << QStringList() << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="} << true;
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << QStringList() << false;
    QTest::newRow("--platform minimal") << QStringList{"--platform", "minimal"} << QStringList() << false;
    QTest::newRow("-platform xcb") << QStringList{"-platform", "xcb"} << QStringList() << true;
    QTest::newRow("-platform xcb -display")
        << QStringList{"-platform", "xcb", "-display", ":1"} << QStringList() << false;
    QTest::newRow("-display without a name") << QStringList{"-display", ""} << QStringList() << true;
    QTest::newRow("QT_QPA_PLATFORM offscreen") << QStringList() << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
    QTest::newRow("QT_QPA_PLATFORM with options")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=offscreen:fontengine=freetype"} << false;
    QTest::newRow("QT_QPA_PLATFORM wayland") << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland-egl"} << true;
    QTest::newRow("list of display platforms") << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland;xcb"} << true;
    QTest::newRow("list with one without") << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland;minimal"} << false;
    QTest::newRow("-platform wins over QT_QPA_PLATFORM")
        << QStringList{"-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    QTest::newRow("-platform without a value") << QStringList{"-platform"} << QStringList() << true;
}

void tst_StartEnvironment::missingDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, missing);

    QProcessEnvironment env;
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const Expected<void> display = StartEnvironment::checkDisplay(QStringList{"keyweave"} + arguments, env);
    QCOMPARE(!display, missing);
    if (missing) {
        // It says what is missing and how to start all the same.
        const QString& problem = display.error();
        QVERIFY2(problem.contains(QLatin1String("DISPLAY")) && problem.contains(QLatin1String("WAYLAND_DISPLAY")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(QLatin1String("./run.sh")), qPrintable(problem));
    }
}

QTEST_GUILESS_MAIN(tst_StartEnvironment)
#include "tst_startenvironment.moc"
