// SPDX-License-Identifier: GPL-3.0-or-later
#include "modaldialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace ModalDialogs {
namespace {

using Answer = std::function<void(QWidget*, ModalRecord&)>;

// One armed answer waiting for its modal widget. The deque keeps answers in arming order, and poll
// pairs only the front one with a newly found modal widget.
struct Pending
{
    Answer answer;
    std::shared_ptr<ModalRecord> record;
    // A QPointer goes null if that widget is destroyed, and a null value matches no visible modal
    // widget, so it then blocks nothing.
    QPointer<QWidget> alreadyModal; // modal when armed: not "the next" one
    // Started in arm, so the timeout counts from arming, including time spent queued behind
    // earlier answers.
    QElapsedTimer clock;
    int timeoutMs;
};

// The retry delay while the front answer has no modal widget yet.
constexpr int kRetryMs = 5;

std::deque<Pending>& pendingAnswers()
{
    static std::deque<Pending> answers;
    return answers;
}

// Widgets already answered. A dialog stays the active modal widget until its exec() returns,
// and an answer may open a further dialog from it; neither must be answered twice.
QList<QPointer<QWidget>>& answeredWidgets()
{
    static QList<QPointer<QWidget>> widgets;
    return widgets;
}

// Keeps at most one poll timer pending. poll clears it first thing so that it can schedule itself
// again.
bool pollScheduled = false;

void schedulePoll(int delayMs);

bool alreadyAnswered(QWidget* widget)
{
    QList<QPointer<QWidget>>& widgets = answeredWidgets();
    // Drops pointers that QPointer nulled when their widget was destroyed, so dead entries do not
    // pile up.
    widgets.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& answered : widgets) {
        if (answered == widget)
            return true;
    }
    return false;
}

void fillRecord(QWidget* widget, ModalRecord& record)
{
    record.className = QString::fromLatin1(widget->metaObject()->className());
    record.objectName = widget->objectName();
    record.title = widget->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        record.text = box->text();
        record.informativeText = box->informativeText();
        record.detailedText = box->detailedText();
        record.icon = box->icon();
        record.buttons = box->standardButtons();
    }
}

void poll()
{
    pollScheduled = false;
    std::deque<Pending>& answers = pendingAnswers();
    for (auto it = answers.begin(); it != answers.end();) {
        // Every entry is checked, not just the front one. An answer queued behind a slow one can
        // expire and be dropped with timedOut set, and the next one moves up.
        if (it->clock.hasExpired(it->timeoutMs)) {
            it->record->timedOut = true;
            it = answers.erase(it);
        } else {
            ++it;
        }
    }
    if (answers.empty())
        return;

    QWidget* modal = QApplication::activeModalWidget();
    // Each of these cases means there is no new widget for the front answer yet, so poll retries
    // every kRetryMs until one appears or the answer expires.
    if (modal == nullptr || !modal->isVisible() || modal == answers.front().alreadyModal || alreadyAnswered(modal)) {
        schedulePoll(kRetryMs);
        return;
    }

    // Take the answer off the queue and keep polling before running it: the answer may open a
    // nested modal dialog whose own answer has to be found from inside that dialog's event loop.
    Pending next = std::move(answers.front());
    answers.pop_front();
    // Recorded before the answer runs, because the dialog stays the active modal widget while a
    // nested poll runs inside its exec.
    answeredWidgets().append(QPointer<QWidget>(modal));
    fillRecord(modal, *next.record);
    next.record->answered = true;
    // Scheduled before the answer runs, since the answer may block in a nested exec() whose event
    // loop must carry the next poll.
    if (!answers.empty())
        schedulePoll(kRetryMs);
    next.answer(modal, *next.record);
}

void schedulePoll(int delayMs)
{
    if (pollScheduled)
        return;
    pollScheduled = true;
    QTimer::singleShot(delayMs, qApp, &poll);
}

ModalRecordPtr arm(Answer answer, int timeoutMs)
{
    Pending pending;
    pending.answer = std::move(answer);
    pending.record = std::make_shared<ModalRecord>();
    pending.alreadyModal = QApplication::activeModalWidget();
    pending.timeoutMs = timeoutMs;
    pending.clock.start();
    ModalRecordPtr record = pending.record;
    pendingAnswers().push_back(std::move(pending));
    // A zero delay lets the first check run on the next pass of an event loop, for example inside
    // the exec() of the dialog opened right after arming.
    schedulePoll(0);
    return record;
}

void closeWidget(QWidget* widget)
{
    // A QDialog is rejected so that its exec() returns. Any other widget is only closed.
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        dialog->reject();
    else
        widget->close();
}

} // namespace

ModalRecordPtr answerNextModal(std::function<void(QWidget*)> answer, int timeoutMs)
{
    // Adapts the caller's one-argument answer, which never sees the record.
    return arm([answer = std::move(answer)](QWidget* widget, ModalRecord&) { answer(widget); }, timeoutMs);
}

ModalRecordPtr answerMessageBox(QMessageBox::StandardButton button, int timeoutMs)
{
    return arm(
        [button](QWidget* widget, ModalRecord& record) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // This is null both when the widget is not a QMessageBox and when the box lacks that
            // standard button. Either way the record is flagged and the widget is closed so that
            // its exec() returns.
            QAbstractButton* toClick = box != nullptr ? box->button(button) : nullptr;
            if (toClick == nullptr) {
                record.buttonFound = false;
                closeWidget(widget);
                return;
            }
            toClick->click();
        },
        timeoutMs);
}

int pendingCount()
{
    return static_cast<int>(pendingAnswers().size());
}

void cancelPending()
{
    // Records of the dropped answers are left with both answered and timedOut false.
    pendingAnswers().clear();
}

} // namespace ModalDialogs
