// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// Answers modal dialogs that the code under test opens with exec(), so a test never blocks on
// one. Arm an answer before the call that opens the dialog; a zero-delay timer then waits
// (retrying every few milliseconds) for a new modal widget, records what it showed and answers
// it. Answers armed together are used in the order they were armed, one per modal widget.
//
//     auto box = ModalDialogs::answerMessageBox(QMessageBox::Ok);
//     preset.openPreset(path);                // shows a box and returns once it is answered
//     QVERIFY(box->answered);
//     QCOMPARE(box->title, QStringLiteral("Read error"));
namespace ModalDialogs {

// What the answered modal widget showed. Filled in just before the answer runs.
struct ModalRecord
{
    bool answered = false; // a modal widget appeared and the answer ran
    bool timedOut = false; // no new modal widget appeared in time; nothing was answered
    QString className;     // e.g. "QMessageBox", "QFileDialog", "Dialog"
    QString objectName;
    QString title; // window title
    // Only for a QMessageBox:
    QString text;
    QString informativeText;
    QString detailedText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    bool buttonFound = true; // false when answerMessageBox's button was not on the box
};

using ModalRecordPtr = std::shared_ptr<const ModalRecord>;

constexpr int kDefaultTimeoutMs = 5000;

// Runs `answer` on the next modal widget that appears (one that was not already the active modal
// widget when this was called and that no earlier answer has handled). The answer must close the
// widget or make it open the next one; the record says what the widget was.
ModalRecordPtr answerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = kDefaultTimeoutMs);

// Answers the next modal message box by clicking `button`. When the modal widget is not a message
// box, or lacks the button, the record says so (className, buttonFound) and the widget is closed
// by rejecting it so that the test goes on and can fail on the record.
ModalRecordPtr answerMessageBox(QMessageBox::StandardButton button, int timeoutMs = kDefaultTimeoutMs);

// Answers still waiting (neither answered nor timed out).
int pendingCount();

// Drops every waiting answer; their records stay unanswered. Call from a test's cleanup() so an
// unused answer cannot catch a dialog of the next test function.
void cancelPending();

} // namespace ModalDialogs
