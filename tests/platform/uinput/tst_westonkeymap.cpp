// SPDX-License-Identifier: GPL-3.0-or-later
// A real compositor as a smoke test: weston, on the test's own X server through its X11 back end,
// takes the X server's German keymap and hands it to the seat's keyboard, without any window of
// the client's; the uinput backend's layout follows it. Skipped where weston is not installed.
#include "ownxserver.h"
#include "platform/uinput/uinputlayout.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/input-event-codes.h>

class tst_WestonKeymap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutComesFromWeston();
};

void tst_WestonKeymap::initTestCase()
{
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
}

void tst_WestonKeymap::layoutComesFromWeston()
{
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty())
        QSKIP("weston is not installed (Debian package \"weston\")");
    QCOMPARE(QProcess::execute(QStringLiteral("setxkbmap"), {"-rules", "evdev", "-model", "pc105", "-layout", "de"}),
             0);

    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess compositor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    compositor.setProcessEnvironment(env);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(weston, {"--backend=x11-backend.so", "--use-pixman", "--shell=fullscreen-shell.so", "--no-config",
                              "--socket=keyweave-smoke"});
    QVERIFY2(compositor.waitForStarted(), qPrintable(compositor.errorString()));
    const QString socket = runtime.filePath(QStringLiteral("keyweave-smoke"));
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(socket) || compositor.state() == QProcess::NotRunning,
                              "weston did not start listening", 20000);
    QVERIFY2(compositor.state() == QProcess::Running, compositor.readAll().constData());

    UInputLayout::Sources sources;
    sources.wayland = true;
    sources.waylandDisplay = socket.toStdString();
    sources.waylandWaitMs = 10000;
    UInputLayout layout(sources);
    const QString description = QString::fromStdString(layout.description());

    compositor.terminate();
    if (!compositor.waitForFinished(5000))
        compositor.kill();
    QProcess::execute(QStringLiteral("setxkbmap"), {"-layout", "us"});

    QCOMPARE(description, QStringLiteral("German (de) from the compositor"));
    QCOMPARE(layout.evdevCode(0x5A), int(KEY_Y));     // KEY_Z
    QCOMPARE(layout.evdevCode(0xBD), int(KEY_SLASH)); // "-"
}

QTEST_GUILESS_MAIN(tst_WestonKeymap)
#include "tst_westonkeymap.moc"
