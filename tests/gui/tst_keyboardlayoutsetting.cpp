// SPDX-License-Identifier: GPL-3.0-or-later
// The layout chosen in the Settings dialog reaches the running uinput backend at OK, and Cancel
// leaves it as it was. The backend writes into a pipe; no virtual keyboard is created, and no
// compositor is asked: Automatic is the system's layout, from a keyboard file of the test's.
#include "fakeconsolewatcher.h"
#include "faketrayhost.h"
#include "gui/mainwindow.h"
#include "modaldialogs.h"
#include "platform/keyinjectorfactory.h"
#include "platform/uinput/uinputkeyinjector.h"
#include "platform/uinput/uinputlayout.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <linux/input-event-codes.h>

#include <fcntl.h>
#include <unistd.h>

// Runs the Settings dialog against a real uinput injector that writes into a pipe, so the layout
// object the window holds can be inspected after each answer.
class tst_KeyboardLayoutSetting : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void okAppliesTheLayoutCancelDoesNot();
};

namespace {

// Chooses `layout` ("" for Automatic) in the next Settings dialog and presses OK or Cancel.
ModalDialogs::ModalRecordPtr answerSettings(const QString& layout, bool ok)
{
    // The lambda copies `layout` and `ok` because it runs later, when the Settings dialog opens,
    // after answerSettings has already returned.
    return ModalDialogs::answerNextModal([layout, ok](QWidget* dialog) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("comboBox_keyboardLayout"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // Rejecting when a widget or the wanted entry is missing still closes the dialog, so
        // open_settings_dialog returns instead of waiting on an open modal.
        if (!combo || !buttons || combo->findData(layout) < 0) {
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        // findData matches the item's data, not its text: the empty string picks the Automatic
        // entry.
        combo->setCurrentIndex(combo->findData(layout));
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

} // namespace

void tst_KeyboardLayoutSetting::cleanup()
{
    ModalDialogs::cancelPending();
    // Clearing the stored layout puts the choice back to Automatic, so a run that stopped after
    // choosing "fr" leaves nothing behind for the next one.
    storeKeyboardLayout(QString());
}

void tst_KeyboardLayoutSetting::okAppliesTheLayoutCancelDoesNot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyboardFile = dir.filePath(QStringLiteral("keyboard"));
    QFile file(keyboardFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Automatic reads this file through `sources.keyboardFile`, so the layout it finds is "de"
    // whatever the machine's own keyboard is.
    file.write("XKBLAYOUT=\"de\"\n");
    file.close();
    int fds[2];
    // Nothing ever reads `fds[0]`; O_NONBLOCK keeps the injector's writes from blocking should the
    // pipe's buffer fill.
    QVERIFY(::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0);

    {
        // The block ends the window and the injector before the pipe's ends are closed below, so
        // the injector never holds a closed descriptor.
        auto injector = UInputKeyInjector::writingTo(fds[1]);
        UInputLayout::Sources sources;
        sources.keyboardFile = keyboardFile.toStdString();
        injector->useLayout(std::make_unique<UInputLayout>(sources));
        // Taken before the injector is moved into the window; it is only used inside this block,
        // while the window holds the injector.
        UInputLayout* layout = injector->layout();
        MainWindow window(nullptr, std::move(injector), std::make_unique<FakeConsoleWatcher>(),
                          std::make_unique<FakeTrayHost>(true));
        const QString automatic = QStringLiteral("German (de) from ") + keyboardFile;
        QCOMPARE(QString::fromStdString(layout->description()), automatic);

        auto answer = answerSettings(QStringLiteral("fr"), true);
        window.open_settings_dialog();
        QVERIFY(answer->answered);
        QCOMPARE(QString::fromStdString(layout->description()), QStringLiteral("French (fr) from the settings"));
        // On the French layout the character A is typed with the key at KEY_Q's place, so the
        // check fails if the layout was not applied.
        QCOMPARE(layout->evdevCode(0x41), int(KEY_Q)); // KEY_A
        QCOMPARE(storedKeyboardLayout(), QStringLiteral("fr"));

        // Choosing "ch" and pressing Cancel must leave both the running layout and the stored
        // choice at "fr".
        answer = answerSettings(QStringLiteral("ch"), false);
        window.open_settings_dialog();
        QVERIFY(answer->answered);
        QCOMPARE(QString::fromStdString(layout->description()), QStringLiteral("French (fr) from the settings"));
        QCOMPARE(storedKeyboardLayout(), QStringLiteral("fr"));

        // Automatic with OK goes back to the keyboard file's layout and stores nothing.
        answer = answerSettings(QString(), true);
        window.open_settings_dialog();
        QVERIFY(answer->answered);
        QCOMPARE(QString::fromStdString(layout->description()), automatic);
        QCOMPARE(storedKeyboardLayout(), QString());
    }
    ::close(fds[0]);
    ::close(fds[1]);
}

QTEST_MAIN(tst_KeyboardLayoutSetting)
#include "tst_keyboardlayoutsetting.moc"
