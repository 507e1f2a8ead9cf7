// SPDX-License-Identifier: GPL-3.0-or-later
// Start with the desktop session on Linux: the XDG autostart entry that the action writes and
// removes, and what the desktop's own settings may have done to it.
#include "platform/autostartfactory.h"
#include "platform/linux/xdgautostart.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Each slot gets a fresh temporary folder from init(), and each XdgAutostart here is pointed at
// its "autostart" subfolder, so no test reads or writes the user's real configuration or sees an
// entry left by another test.
class tst_XdgAutostart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void enableWritesAValidEntryAndDisableRemovesIt();
    void desktopSwitchedItOff_data();
    void desktopSwitchedItOff();
    void execValueQuoting_data();
    void execValueQuoting();
    void unwritableFolderIsReported();
    void createdForTheUsersConfigFolder();

private:
    // Held by pointer so that init() can replace it before each test; the old QTemporaryDir is
    // destroyed then, and with it the previous folder.
    std::unique_ptr<QTemporaryDir> dir;
    // The subfolder is not created here, so setEnabled(true) has to make it before writing the
    // entry.
    QString autostartDir() const { return dir->filePath(QStringLiteral("autostart")); }
};

void tst_XdgAutostart::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void tst_XdgAutostart::enableWritesAValidEntryAndDisableRemovesIt()
{
    // The program path holds a blank, which the Exec check below expects to be wrapped in double
    // quotes.
    XdgAutostart autostart(autostartDir(), QStringLiteral("/opt/key weave/bin/keyweave"));
    QVERIFY(!autostart.isEnabled());

    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.isEnabled());
    QCOMPARE(autostart.entryPath(), autostartDir() + QStringLiteral("/keyweave.desktop"));
    QFile entry(autostart.entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QVERIFY(text.startsWith(QLatin1String("[Desktop Entry]\n")));
    QVERIFY2(text.contains(QLatin1String("\nExec=\"/opt/key weave/bin/keyweave\"\n")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("\nType=Application\n")));
    // desktop-file-validate is optional: where it is not installed, only the string checks above
    // run. Merged channels put its messages into the failure text.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {autostart.entryPath()});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }

    // Enabling twice leaves one entry; disabling twice is no error.
    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.setEnabled(false));
    QVERIFY(!autostart.isEnabled());
    // Disabling deletes the file rather than marking it hidden.
    QVERIFY(!QFile::exists(autostart.entryPath()));
    QVERIFY(autostart.setEnabled(false));
}

// Each row appends text to a freshly written entry. Only Hidden=true or
// X-GNOME-Autostart-enabled=false inside the [Desktop Entry] group counts as switched off; the
// last row puts Hidden=true under another group header, which isEnabled must ignore.
void tst_XdgAutostart::desktopSwitchedItOff_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("as written") << QByteArray() << true;
    QTest::newRow("Hidden=true") << QByteArray("Hidden=true\n") << false;
    QTest::newRow("GNOME switch off") << QByteArray("X-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("Hidden=false") << QByteArray("Hidden=false\n") << true;
    QTest::newRow("Hidden in another group") << QByteArray("[Desktop Action x]\nHidden=true\n") << true;
}

void tst_XdgAutostart::desktopSwitchedItOff()
{
    QFETCH(QByteArray, extra);
    QFETCH(bool, enabled);

    XdgAutostart autostart(autostartDir(), QStringLiteral("/usr/bin/keyweave"));
    QVERIFY(autostart.setEnabled(true));
    QFile entry(autostart.entryPath());
    // Append keeps the written entry and adds the extra lines at its end, which is still inside
    // [Desktop Entry] unless they open a new group.
    QVERIFY(entry.open(QIODevice::Append));
    entry.write(extra);
    entry.close();
    QCOMPARE(autostart.isEnabled(), enabled);
}

// The rows show the quoting: a bare path stays bare, "%" is doubled without quoting, and a blank
// or a reserved character leads to quotes. Inside quotes a backslash is added and then every
// backslash is doubled, so "$" stands as \\$ and one backslash as four.
void tst_XdgAutostart::execValueQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("value"); // as it stands in the file
    QTest::newRow("plain") << QStringLiteral("/usr/bin/keyweave") << QStringLiteral("/usr/bin/keyweave");
    QTest::newRow("blank") << QStringLiteral("/opt/a b/keyweave") << QStringLiteral("\"/opt/a b/keyweave\"");
    QTest::newRow("percent") << QStringLiteral("/opt/100%/keyweave") << QStringLiteral("/opt/100%%/keyweave");
    QTest::newRow("dollar and quote") << QStringLiteral("/opt/$x\"y/kw") << QStringLiteral("\"/opt/\\\\$x\\\\\"y/kw\"");
    QTest::newRow("backslash") << QStringLiteral("/opt/a\\b/kw") << QStringLiteral("\"/opt/a\\\\\\\\b/kw\"");
}

void tst_XdgAutostart::execValueQuoting()
{
    QFETCH(QString, program);
    QFETCH(QString, value);
    QCOMPARE(XdgAutostart::execValue(program), value);
}

// A plain file under the folder's name makes creating the folder fail; the error text must contain
// the folder path.
void tst_XdgAutostart::unwritableFolderIsReported()
{
    // A file where the autostart folder should be.
    QFile blocker(autostartDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart autostart(autostartDir(), QStringLiteral("/usr/bin/keyweave"));
    const Expected<void> written = autostart.setEnabled(true);
    QVERIFY(!written);
    QVERIFY2(written.error().contains(autostartDir()), qPrintable(written.error()));
    QVERIFY(!autostart.isEnabled());
}

// createAutostart() takes the configuration folder from XDG_CONFIG_HOME, pointed here at the
// temporary folder, so the entry must land in its autostart subfolder.
void tst_XdgAutostart::createdForTheUsersConfigFolder()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path()));
    const std::unique_ptr<Autostart> autostart = createAutostart();
    QVERIFY(autostart->setEnabled(true));
    QVERIFY(QFile::exists(autostartDir() + QStringLiteral("/keyweave.desktop")));
    QVERIFY(autostart->isEnabled());
}

QTEST_GUILESS_MAIN(tst_XdgAutostart)
#include "tst_xdgautostart.moc"
