// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of a keyboard backend where none of them works here (no X display, no uinput
// device): the program must still get a backend, and the user a reason in plain words that says
// what to do. The XTest side with a display is in tst_xtestinjection.
#include "core/keyboard/unavailablekeyinjector.h"
#include "platform/keyinjectorfactory.h"
#include "platform/x11/xtestkeyinjector.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Filled by recordWarnings while createKeyInjector runs, then compared with the problem text to
// check that it is logged exactly once as a warning.
QStringList warnings;

// Keeps warnings only, so other messages from the factory do not disturb the comparison.
void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

// The reason when DISPLAY is unset: used whole when XTest alone is tried, and with a capital first
// letter when it follows a uinput reason.
const QString kNoDisplay =
    QStringLiteral("no X display is available (DISPLAY is not set). Start Keyweave inside your X11 desktop session.");

} // namespace

class tst_KeyInjectorFactory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingWorksEventsAreDropped_data();
    void nothingWorksEventsAreDropped();
    void sessionFromEnvironment_data();
    void sessionFromEnvironment();
    void unreachableDisplayIsExplained();

private:
    // Nothing is created in this folder, so a path inside it names a device that does not exist.
    QTemporaryDir dir;
};

void tst_KeyInjectorFactory::initTestCase()
{
    QVERIFY(dir.isValid());
}

// uinputFirst is the expected order of the reasons: in these rows uinput comes first only on
// Wayland, and without a device only the display reason appears.
void tst_KeyInjectorFactory::nothingWorksEventsAreDropped_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("withUInput");
    QTest::addColumn<bool>("uinputFirst");

    QTest::newRow("X11: XTest, then uinput") << false << true << false;
    QTest::newRow("Wayland: uinput, then XTest") << true << true << true;
    QTest::newRow("X11, uinput left out") << false << false << false;
    QTest::newRow("Wayland, uinput left out") << true << false << false;
}

void tst_KeyInjectorFactory::nothingWorksEventsAreDropped()
{
    QFETCH(bool, wayland);
    QFETCH(bool, withUInput);
    QFETCH(bool, uinputFirst);

    KeyboardSession session;
    session.wayland = wayland;
    // The device path is set only for rows with uinput; without it the factory gives no uinput
    // reason at all.
    const QString device = dir.filePath(QStringLiteral("no-uinput-here"));
    if (withUInput)
        session.uinputDevice = device.toStdString();
    const QString noUInput = QStringLiteral("the virtual keyboard device %1 does not exist").arg(device);

    warnings.clear();
    // The handler is installed only around the factory call, so only what the factory logs is
    // recorded.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    KeyInjectorChoice choice = createKeyInjector(session);
    qInstallMessageHandler(previous);

    QVERIFY(choice.injector);
    QCOMPARE(choice.injector->name(), std::string("unavailable"));
    const QString intro = QStringLiteral("Keyweave cannot type keys: ");
    // On Wayland the text starts "Keyweave cannot type keys: the virtual keyboard device … does
    // not exist" and ends with the display reason starting "No X display"; on X11 the display
    // reason comes first and the device reason follows as "The virtual keyboard device …".
    if (!withUInput)
        QCOMPARE(choice.problem, intro + kNoDisplay);
    else if (uinputFirst)
        QVERIFY2(choice.problem.startsWith(intro + noUInput) &&
                     choice.problem.endsWith(QStringLiteral(" N") + kNoDisplay.mid(1)),
                 qPrintable(choice.problem));
    else
        QVERIFY2(choice.problem.startsWith(intro + kNoDisplay + QStringLiteral(" T") + noUInput.mid(1)),
                 qPrintable(choice.problem));
    // Where uinput could help, the user learns how to allow it.
    QCOMPARE(choice.problem.contains(QLatin1String("udev rule 61-keyweave-uinput.rules")), withUInput);
    // The problem must be the one and only warning.
    QCOMPARE(warnings, QStringList{choice.problem});

    // The choice holds the generic injector type; the cast reaches the reason and the
    // dropped-event count of the fallback.
    auto* unavailable = dynamic_cast<UnavailableKeyInjector*>(choice.injector.get());
    QVERIFY(unavailable);
    QCOMPARE(QString::fromStdString(unavailable->reason()), choice.problem);
    // Four events, each counted as dropped instead of being sent.
    choice.injector->keyEvent(0xA2, false);
    choice.injector->keyEvent(0x53, false);
    choice.injector->keyEvent(0x53, true);
    choice.injector->keyEvent(0xA2, true);
    QCOMPARE(unavailable->droppedEvents(), std::size_t(4));
}

// DISPLAY reaches xDisplay unchanged; a named WAYLAND_DISPLAY or XDG_SESSION_TYPE "wayland" makes
// the session Wayland even with DISPLAY set, while "tty" does not; the device defaults to
// /dev/uinput and is left empty when KEYWEAVE_DISABLE_UINPUT is "1".
void tst_KeyInjectorFactory::sessionFromEnvironment_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("disableUInput");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("uinputDevice");

    QTest::newRow("X11") << ":0"
                         << ""
                         << "x11"
                         << "" << false << "/dev/uinput";
    QTest::newRow("Wayland by its display") << ":0"
                                            << "wayland-0"
                                            << ""
                                            << "" << true << "/dev/uinput";
    QTest::newRow("Wayland by the session type") << ""
                                                 << ""
                                                 << "wayland"
                                                 << "" << true << "/dev/uinput";
    QTest::newRow("text console") << ""
                                  << ""
                                  << "tty"
                                  << "" << false << "/dev/uinput";
    QTest::newRow("uinput left out") << ":1"
                                     << ""
                                     << "x11"
                                     << "1" << false << "";
}

void tst_KeyInjectorFactory::sessionFromEnvironment()
{
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, sessionType);
    QFETCH(QString, disableUInput);
    QFETCH(bool, wayland);
    QFETCH(QString, uinputDevice);

    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "KEYWEAVE_DISABLE_UINPUT"};
    const QString values[] = {display, waylandDisplay, sessionType, disableUInput};
    QByteArray saved[4];
    // The old values are saved and put back right after fromEnvironment, so the following rows and
    // tests see the environment as it was.
    for (int i = 0; i < 4; ++i) {
        saved[i] = qgetenv(names[i]);
        qputenv(names[i], values[i].toUtf8());
    }
    const KeyboardSession session = KeyboardSession::fromEnvironment();
    for (int i = 0; i < 4; ++i)
        qputenv(names[i], saved[i]);

    QCOMPARE(QString::fromStdString(session.xDisplay), display);
    QCOMPARE(session.wayland, wayland);
    QCOMPARE(QString::fromStdString(session.uinputDevice), uinputDevice);
}

// Display :59 serves as one where no server is expected; if its socket file exists a server runs
// there, and the test skips instead of failing.
void tst_KeyInjectorFactory::unreachableDisplayIsExplained()
{
    if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X59")))
        QSKIP("an X server runs on display :59");
    std::string problem;
    // open returns a null result on failure and writes the reason into problem, which must begin
    // with the quoted display name.
    QVERIFY(!XTestKeyInjector::open(":59", &problem));
    QVERIFY2(problem.find("the X display \":59\" cannot be reached") == 0, problem.c_str());
}

QTEST_GUILESS_MAIN(tst_KeyInjectorFactory)
#include "tst_keyinjectorfactory.moc"
