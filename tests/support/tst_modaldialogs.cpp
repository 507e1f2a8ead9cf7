// SPDX-License-Identifier: GPL-3.0-or-later
#include "modaldialogs.h"

#include <QDialog>
#include <QTest>

// The shared helper that keeps modal dialogs from blocking tests.
class TestModalDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so an answer that a test did not use cannot catch a dialog in
    // the next one.
    void cleanup() { ModalDialogs::cancelPending(); }

    void answersMessageBoxAndRecordsIt();
    void missingButtonIsRecordedAndBoxClosed();
    void nestedDialogsAreAnsweredInArmingOrder();
    void unusedAnswerTimesOut();
};

void TestModalDialogs::answersMessageBoxAndRecordsIt()
{
    // Armed before the static call, whose exec() blocks. The zero-delay poll then finds the box
    // inside that event loop.
    const auto record = ModalDialogs::answerMessageBox(QMessageBox::No);
    const int result = QMessageBox::question(nullptr, QStringLiteral("Exit"), QStringLiteral("Save changes?"),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // QMessageBox::question returns the standard button that the answer clicked.
    QCOMPARE(result, int(QMessageBox::No));
    QVERIFY(record->answered);
    QVERIFY(!record->timedOut);
    QCOMPARE(record->className, QStringLiteral("QMessageBox"));
    QCOMPARE(record->title, QStringLiteral("Exit"));
    QCOMPARE(record->text, QStringLiteral("Save changes?"));
    // QMessageBox::question gives its box the Question icon, and the record copies it.
    QCOMPARE(record->icon, QMessageBox::Question);
    QCOMPARE(record->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(ModalDialogs::pendingCount(), 0);
}

void TestModalDialogs::missingButtonIsRecordedAndBoxClosed()
{
    const auto record = ModalDialogs::answerMessageBox(QMessageBox::Yes);
    // The box has only Ok, so button(Yes) is null. The record is flagged and the box is rejected,
    // which lets critical() return.
    QMessageBox::critical(nullptr, QStringLiteral("Write error"), QStringLiteral("text"), QMessageBox::Ok);
    QVERIFY(record->answered);
    QVERIFY(!record->buttonFound);
}

// A dialog whose answer makes it open a message box: the box is the next modal widget while the
// dialog is still modal, and must be answered from inside the dialog's event loop.
void TestModalDialogs::nestedDialogsAreAnsweredInArmingOrder()
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Editor"));
    int boxResult = -1;
    // Both answers are armed before exec(). This outer one is at the front and takes the dialog.
    // The inner one waits, because the dialog stays the active modal widget and is already in the
    // answered list.
    const auto outer = ModalDialogs::answerNextModal([&boxResult](QWidget* widget) {
        auto* d = qobject_cast<QDialog*>(widget);
        if (d == nullptr) {
            widget->close();
            return;
        }
        boxResult = QMessageBox::warning(d, QStringLiteral("Inner"), QStringLiteral("inner text"),
                                         QMessageBox::Ok | QMessageBox::Cancel);
        d->accept();
    });
    // Picks up the warning box opened from the outer answer, inside the dialog's event loop, and
    // clicks Cancel.
    const auto inner = ModalDialogs::answerMessageBox(QMessageBox::Cancel);

    // The outer answer accepts the dialog once the warning returns, so exec() yields Accepted.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(outer->answered);
    QCOMPARE(outer->title, QStringLiteral("Editor"));
    QVERIFY(inner->answered);
    QCOMPARE(inner->title, QStringLiteral("Inner"));
    QCOMPARE(boxResult, int(QMessageBox::Cancel));
}

void TestModalDialogs::unusedAnswerTimesOut()
{
    // With a 50 ms timeout and no dialog ever opened, the only outcome is expiry.
    const auto record = ModalDialogs::answerMessageBox(QMessageBox::Ok, 50);
    // QTRY_VERIFY spins the event loop, which lets the poll timer fire and mark the record timed
    // out.
    QTRY_VERIFY(record->timedOut);
    QVERIFY(!record->answered);
    QCOMPARE(ModalDialogs::pendingCount(), 0);
}

QTEST_MAIN(TestModalDialogs)
#include "tst_modaldialogs.moc"
