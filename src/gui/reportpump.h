// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

class kaldenocommunication;
class QDialog;

// While it lives, lets the console's waiting reports through between the steps of long work on
// the GUI thread that has no event loop turn of its own, such as building a form of two hundred
// widgets: a key pressed meanwhile is typed within about a millisecond instead of after the work.
// The steps are the events Qt sends while it builds (a child added, a style polished); between
// two of them no widget is half-changed. Use it only where the report slots find consistent state
// (the window's slots leave a form alone until it is complete) and never around painting. The link
// itself keeps its rule: one report at a time, never inside a report's own handling.
class ReportPump final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportPump)

public:
    explicit ReportPump(kaldenocommunication* console);
    ~ReportPump() override;

    // Lets the waiting reports through now, under the same rules, if a pump lives; does nothing
    // otherwise. For work that sends no events while it waits or computes, such as waiting for a
    // worker thread.
    static void letThroughNow();
    // Shows `dialog` application-modal, as exec() would, so that its polish and layout happen while
    // this pump lets reports through; then stops letting them through. exec() finds it shown and
    // its own loop takes the reports as they come.
    void showModalAndStop(QDialog& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();
    void letThrough();

    kaldenocommunication* console; // null once stopped
    QElapsedTimer sinceLastLook;
    ReportPump* outer = nullptr; // the pump this one stands inside of, if any
};
