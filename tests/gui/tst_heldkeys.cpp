// SPDX-License-Identifier: GPL-3.0-or-later
// Keys that a "Release -> Press" action leaves down are let go when the action that would release
// them can no longer come: STOP, an unplugged console, Exit, the window going away, and the
// program being ended by a signal.
#include "core/mapping/cdatabase.h"
#include "fakehidapi.h"
#include "gui/application.h"
#include "gui/mainwindow.h"
#include "gui/widgets/keyweaveresources.h"
#include "modaldialogs.h"
#include "platform/linux/terminationsignals.h"
#include "recordingkeyinjector.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const QString kHold = QStringLiteral("up 53 up A2 down A2 down 53");
const QString kLetGo = QStringLiteral("up 53 up A2");

// A running window whose switch 5 holds L_Ctrl+KEY_S when pressed and, when released, types the
// same combination, which lets the keys go.
struct Fixture
{
    Fixture()
    {
        FakeHidApi::setConsoleAttached(true);
        window = std::make_unique<MainWindow>(nullptr, std::make_unique<ForwardingKeyInjector>(&keys));
        CDatabase* db = window->mappingDatabase();
        db->setPressedAction({3, 69, 0, ReleasePress}, 4);
        db->setReleasedAction({3, 69, 0, PressRelease}, 4);
        db->setModified(false);
        startStop()->click();
    }
    QPushButton* startStop() const { return window->findChild<QPushButton*>(QStringLiteral("pushButton")); }
    // Everything sent since the last call.
    QString takeKeys()
    {
        const QString text = keys.toString();
        keys.events.clear();
        return text;
    }

    RecordingKeyInjector keys;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class tst_HeldKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void letGoWhenTheReleaseCannotCome_data();
    void letGoWhenTheReleaseCannotCome();
    void letGoWhenEndedBySignal();

private:
    QTemporaryDir workDir;
};

void tst_HeldKeys::initTestCase()
{
    keyweaveInitResources();
    Application::setIdentity();
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void tst_HeldKeys::init()
{
    FakeHidApi::reset();
    QSettings().clear();
}

void tst_HeldKeys::cleanup()
{
    ModalDialogs::cancelPending();
}

void tst_HeldKeys::letGoWhenTheReleaseCannotCome_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("switchReleasedFirst"); // the switch's own action let the keys go already

    for (const char* end : {"STOP", "unplug", "Exit", "window destroyed"}) {
        QTest::addRow("%s", end) << QString::fromLatin1(end) << false;
        QTest::addRow("%s after the switch was released", end) << QString::fromLatin1(end) << true;
    }
}

void tst_HeldKeys::letGoWhenTheReleaseCannotCome()
{
    QFETCH(QString, end);
    QFETCH(bool, switchReleasedFirst);

    Fixture f;
    QVERIFY(f.window->consoleLink()->isOpen());
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x10, 0, 0, 0, 0, 0});
    QTRY_COMPARE(f.keys.toString(), kHold);
    f.takeKeys();
    if (switchReleasedFirst) {
        FakeHidApi::queueInputReport({0x08, 0xC5, 0x00, 0, 0, 0, 0, 0});
        QTRY_COMPARE(f.keys.toString(), QStringLiteral("down A2 down 53 up 53 up A2"));
        f.takeKeys();
    }
    const QString expected = switchReleasedFirst ? QString() : kLetGo;

    if (end == QLatin1String("STOP")) {
        f.startStop()->click();
        QVERIFY(!f.window->consoleLink()->isOpen());
    } else if (end == QLatin1String("unplug")) {
        FakeHidApi::setConsoleAttached(false);
        FakeHidApi::queueReadFailure();
        QTRY_VERIFY(!f.window->consoleLink()->isOpen());
    } else if (end == QLatin1String("Exit")) {
        // Let go before the program is told to end.
        QString sentBeforeEnding;
        connect(f.window.get(), &MainWindow::applicationEnding, this,
                [&f, &sentBeforeEnding]() { sentBeforeEnding = f.keys.toString(); });
        f.window->exitProgram();
        QCOMPARE(sentBeforeEnding, expected);
    } else {
        f.window.reset();
        QCOMPARE(f.takeKeys(), expected);
        return;
    }
    QCOMPARE(f.takeKeys(), expected);

    // Nothing is let go twice.
    f.window.reset();
    QCOMPARE(f.takeKeys(), QString());
}

void tst_HeldKeys::letGoWhenEndedBySignal()
{
    // As main() runs the program: logout's SIGTERM ends the event loop, then the window goes.
    Fixture f;
    FakeHidApi::queueInputReport({0x08, 0xC5, 0x10, 0, 0, 0, 0, 0});
    QTRY_COMPARE(f.keys.toString(), kHold);
    f.takeKeys();

    QVERIFY(quitOnTerminationSignals(QCoreApplication::instance()));
    QTimer::singleShot(0, []() { std::raise(SIGTERM); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, []() { QCoreApplication::exit(99); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    watchdog.stop();

    // Let go as the event loop ends, before anything is torn down; not again with the window.
    QCOMPARE(f.takeKeys(), kLetGo);
    f.window.reset();
    QCOMPARE(f.takeKeys(), QString());
}

QTEST_MAIN(tst_HeldKeys)
#include "tst_heldkeys.moc"
