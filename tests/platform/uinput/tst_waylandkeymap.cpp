// SPDX-License-Identifier: GPL-3.0-or-later
// The uinput backend types for the keymap of the Wayland compositor: a compositor made here (a
// seat with a keyboard, no output, no window) sends a German keymap and later a French one, and
// the events the backend writes (read back through a pipe, no virtual keyboard is created) follow
// both. Without a compositor, or with one whose seat has no keyboard, the system's layout counts;
// a layout chosen in the settings counts before all of them.
#include "minicompositor.h"
#include "platform/uinput/uinputkeyinjector.h"
#include "platform/uinput/uinputlayout.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/input-event-codes.h>
#include <linux/input.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kKeyA = 0x41;
constexpr std::uint8_t kKeyZ = 0x5A;
constexpr std::uint8_t kMinus = 0xBD;

// The pipe standing in for /dev/uinput; the key events written to it, as "code value".
class PipeDevice
{
public:
    PipeDevice() { m_ok = ::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) == 0; }
    ~PipeDevice()
    {
        if (m_ok) {
            ::close(m_fds[0]);
            ::close(m_fds[1]);
        }
    }
    bool isValid() const { return m_ok; }
    int writeEnd() const { return m_fds[1]; }

    QList<QPair<int, int>> keys()
    {
        QList<QPair<int, int>> keys;
        input_event event;
        while (::read(m_fds[0], &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
            if (event.type == EV_KEY)
                keys << qMakePair(int(event.code), event.value);
        }
        return keys;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

using Keys = QList<QPair<int, int>>;

void tap(UInputKeyInjector& injector, std::uint8_t virtualKey)
{
    injector.keyEvent(virtualKey, false);
    injector.keyEvent(virtualKey, true);
}

} // namespace

class tst_WaylandKeymap : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keysFollowTheCompositorsKeymaps();
    void compositorGoneKeepsTheLastKeymap();
    void withoutCompositorTheSystemLayoutCounts_data();
    void withoutCompositorTheSystemLayoutCounts();
    void chosenLayoutComesFirst();
    void keyboardThatComesLaterBringsItsKeymap();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString socketPath() const { return m_dir->filePath(QStringLiteral("wayland-test")); }
    // A system keyboard configuration naming Swiss German, which no compositor here uses.
    QString keyboardFile() const { return m_dir->filePath(QStringLiteral("keyboard")); }
    UInputLayout::Sources sources() const
    {
        UInputLayout::Sources sources;
        sources.wayland = true;
        sources.waylandDisplay = socketPath().toStdString();
        sources.keyboardFile = keyboardFile().toStdString();
        return sources;
    }
};

void tst_WaylandKeymap::init()
{
    qunsetenv("XKB_DEFAULT_LAYOUT");
    qunsetenv("XKB_DEFAULT_VARIANT");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile file(keyboardFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("XKBMODEL=\"pc105\"\nXKBLAYOUT=\"ch\"\nXKBVARIANT=\"\"\n");
}

void tst_WaylandKeymap::keysFollowTheCompositorsKeymaps()
{
    MiniCompositor compositor(socketPath());
    QVERIFY2(compositor.isListening(), qPrintable(compositor.error()));
    compositor.setKeymap(MiniCompositor::keymapOf("de"));

    PipeDevice device;
    QVERIFY(device.isValid());
    auto injector = UInputKeyInjector::writingTo(device.writeEnd());
    auto layout = std::make_unique<UInputLayout>(sources());
    UInputLayout* watched = layout.get();
    injector->useLayout(std::move(layout));
    QCOMPARE(QString::fromStdString(watched->description()), QStringLiteral("German (de) from the compositor"));
    QCOMPARE(compositor.keyboardCount(), 1);

    tap(*injector, kKeyZ);
    tap(*injector, kMinus);
    QCOMPARE(device.keys(), (Keys{{KEY_Y, 1}, {KEY_Y, 0}, {KEY_SLASH, 1}, {KEY_SLASH, 0}}));

    // Z held down across the switch to French: its key-up goes to the key its key-down pressed.
    injector->keyEvent(kKeyZ, false);
    QSignalSpy changed(watched, &UInputLayout::changed);
    QTest::ignoreMessage(QtDebugMsg, "Typing keys through uinput, layout French (fr) from the compositor");
    compositor.setKeymap(MiniCompositor::keymapOf("fr"));
    QTRY_COMPARE(changed.count(), 1);
    injector->keyEvent(kKeyZ, true);
    tap(*injector, kKeyZ);
    tap(*injector, kKeyA);
    tap(*injector, kMinus);
    QCOMPARE(device.keys(),
             (Keys{{KEY_Y, 1}, {KEY_Y, 0}, {KEY_W, 1}, {KEY_W, 0}, {KEY_Q, 1}, {KEY_Q, 0}, {KEY_6, 1}, {KEY_6, 0}}));

    // The same keymap again changes nothing.
    compositor.setKeymap(MiniCompositor::keymapOf("fr"));
    QTest::qWait(50);
    QCOMPARE(changed.count(), 1);
}

void tst_WaylandKeymap::compositorGoneKeepsTheLastKeymap()
{
    auto compositor = std::make_unique<MiniCompositor>(socketPath());
    QVERIFY(compositor->isListening());
    compositor->setKeymap(MiniCompositor::keymapOf("fr"));
    PipeDevice device;
    auto injector = UInputKeyInjector::writingTo(device.writeEnd());
    auto layout = std::make_unique<UInputLayout>(sources());
    injector->useLayout(std::move(layout));

    static QStringList said;
    said.clear();
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) { said << message; });
    compositor.reset();
    QTRY_VERIFY_WITH_TIMEOUT(
        said.contains(QStringLiteral("Wayland: the connection to the compositor has ended; keys keep the last layout")),
        10000);
    qInstallMessageHandler(before);
    tap(*injector, kKeyA);
    QCOMPARE(device.keys(), (Keys{{KEY_Q, 1}, {KEY_Q, 0}}));
}

void tst_WaylandKeymap::withoutCompositorTheSystemLayoutCounts_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QByteArray>("environmentLayout"); // empty: unset
    QTest::addColumn<int>("keyOfZ");
    QTest::addColumn<QString>("description");

    QTest::newRow("no compositor: system file")
        << "none" << QByteArray() << int(KEY_Y) << "German (Switzerland) (ch) from KEYBOARD";
    QTest::newRow("no compositor: XKB_DEFAULT_LAYOUT")
        << "none" << QByteArray("fr") << int(KEY_W) << "French (fr) from XKB_DEFAULT_LAYOUT";
    QTest::newRow("seat without keyboard")
        << "no keyboard" << QByteArray() << int(KEY_Y) << "German (Switzerland) (ch) from KEYBOARD";
    QTest::newRow("not a Wayland session")
        << "X11" << QByteArray() << int(KEY_Y) << "German (Switzerland) (ch) from KEYBOARD";
}

void tst_WaylandKeymap::withoutCompositorTheSystemLayoutCounts()
{
    QFETCH(QString, situation);
    QFETCH(QByteArray, environmentLayout);
    QFETCH(int, keyOfZ);
    QFETCH(QString, description);

    std::unique_ptr<MiniCompositor> compositor;
    if (situation != QLatin1String("none")) {
        // In the X11 case the compositor is there but must not be asked.
        compositor = std::make_unique<MiniCompositor>(socketPath(), situation != QLatin1String("no keyboard"));
        compositor->setKeymap(MiniCompositor::keymapOf("de"));
    }
    if (!environmentLayout.isEmpty())
        qputenv("XKB_DEFAULT_LAYOUT", environmentLayout);

    UInputLayout::Sources from = sources();
    from.wayland = situation != QLatin1String("X11");
    PipeDevice device;
    auto injector = UInputKeyInjector::writingTo(device.writeEnd());
    auto layout = std::make_unique<UInputLayout>(from);
    const QString said = QString::fromStdString(layout->description());
    injector->useLayout(std::move(layout));
    qunsetenv("XKB_DEFAULT_LAYOUT");

    QCOMPARE(said, QString(description).replace(QLatin1String("KEYBOARD"), keyboardFile()));
    tap(*injector, kKeyZ);
    QCOMPARE(device.keys(), (Keys{{keyOfZ, 1}, {keyOfZ, 0}}));
    // Outside Wayland the compositor is not asked; a seat without a keyboard is kept listening to,
    // for one that may come.
    if (compositor)
        QCOMPARE(compositor->clientCount(), situation == QLatin1String("X11") ? 0 : 1);
}

void tst_WaylandKeymap::chosenLayoutComesFirst()
{
    MiniCompositor compositor(socketPath());
    compositor.setKeymap(MiniCompositor::keymapOf("de"));
    UInputLayout::Sources from = sources();
    from.chosenLayout = "fr";
    UInputLayout layout(from);
    QCOMPARE(QString::fromStdString(layout.description()), QStringLiteral("French (fr) from the settings"));
    QCOMPARE(layout.evdevCode(kKeyA), int(KEY_Q));

    // The compositor's changes are followed meanwhile, for the moment the choice is taken back.
    compositor.setKeymap(MiniCompositor::keymapOf("ch"));
    QTest::qWait(100);
    QCOMPARE(layout.evdevCode(kKeyA), int(KEY_Q));
    QSignalSpy changed(&layout, &UInputLayout::changed);
    layout.choose(std::string());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QString::fromStdString(layout.description()),
             QStringLiteral("German (Switzerland) (ch) from the compositor"));
    QCOMPARE(layout.evdevCode(kKeyZ), int(KEY_Y));

    // One chosen layout after another, each announced once; the same one again changes nothing.
    layout.choose("fr");
    layout.choose("de");
    layout.choose("de");
    QCOMPARE(changed.count(), 3);
    QCOMPARE(QString::fromStdString(layout.description()), QStringLiteral("German (de) from the settings"));
    QCOMPARE(layout.evdevCode(kKeyZ), int(KEY_Y));
    layout.choose(std::string());

    // A chosen layout the system does not have leaves the automatic one in place.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no-such-layout")));
    layout.choose("no-such-layout");
    QCOMPARE(QString::fromStdString(layout.description()),
             QStringLiteral("German (Switzerland) (ch) from the compositor"));
}

void tst_WaylandKeymap::keyboardThatComesLaterBringsItsKeymap()
{
    MiniCompositor compositor(socketPath(), false);
    compositor.setKeymap(MiniCompositor::keymapOf("fr"));
    UInputLayout layout(sources());
    QCOMPARE(layout.evdevCode(kKeyZ), int(KEY_Y)); // the system's Swiss layout
    QSignalSpy changed(&layout, &UInputLayout::changed);

    compositor.setHasKeyboard(true);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(QString::fromStdString(layout.description()), QStringLiteral("French (fr) from the compositor"));
    QCOMPARE(layout.evdevCode(kKeyZ), int(KEY_W));

    // The keyboard goes again: the keys keep its layout.
    compositor.setHasKeyboard(false);
    QTRY_COMPARE(compositor.keyboardCount(), 0);
    QCOMPARE(layout.evdevCode(kKeyZ), int(KEY_W));
}

QTEST_GUILESS_MAIN(tst_WaylandKeymap)
#include "tst_waylandkeymap.moc"
