// SPDX-License-Identifier: GPL-3.0-or-later
// A window shown is painted once, even when the X server's expose of it is handled before the
// updates Qt posted while showing it.
#include "gui/paintonceonshow.h"
#include "ownxserver.h"
#include "paintcounter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kLabels = 6;

struct Paints
{
    int window = -1; // of the window's `kLabels` labels
    int dialog = -1; // of a label shown meanwhile in an open dialog of the window
};

// Shows a window of `kLabels` labels as the program shows its windows in the X session: from a
// handler of the event loop, while an event from the X server already waits, and taking long
// enough that the server's expose of the new window comes in before the handler returns. The
// loop then hands out the X events, the expose among them, before the events Qt posted while
// showing. A dialog of the window is open meanwhile, and a label in it shown with the window.
Paints paintsOfOneShow()
{
    QWidget other;
    other.resize(40, 40);
    other.show();
    QWidget window;
    QDialog dialog(&window);
    dialog.resize(100, 60);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&other) || !QTest::qWaitForWindowExposed(&dialog))
        return Paints();
    auto* dialogLabel = new QLabel(QStringLiteral("shown later"), &dialog);
    dialogLabel->hide();
    PaintCounter inDialog;
    dialogLabel->installEventFilter(&inDialog);

    auto* layout = new QVBoxLayout(&window);
    PaintCounter inWindow;
    for (int i = 0; i < kLabels; ++i) {
        auto* label = new QLabel(QStringLiteral("label %1").arg(i), &window);
        label->installEventFilter(&inWindow);
        layout->addWidget(label);
    }

    // Another client changes a property of the other window: the server's event of it waits when
    // the show below runs.
    Display* client = XOpenDisplay(nullptr);
    if (client == nullptr)
        return Paints();
    const Atom property = XInternAtom(client, "KEYWEAVE_TEST", False);
    bool shown = false;
    QTimer::singleShot(0, [&]() {
        const unsigned char value = 1;
        XChangeProperty(client, other.winId(), property, XA_INTEGER, 8, PropModeReplace, &value, 1);
        XFlush(client);
        QThread::msleep(50);
        QTimer::singleShot(0, [&]() {
            window.show();
            dialogLabel->show();
            QThread::msleep(100);
            shown = true;
        });
    });
    const bool exposed = QTest::qWaitFor([&]() { return shown; }) && QTest::qWaitForWindowExposed(&window);
    XCloseDisplay(client);
    if (!exposed)
        return Paints();
    QTest::qWait(300);
    return Paints{inWindow.paints, inDialog.paints};
}

} // namespace

class tst_PaintOnceOnShow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowShownIsPaintedOnce();
};

void tst_PaintOnceOnShow::initTestCase()
{
    const QString server = ownXServerProblem();
    QVERIFY2(server.isEmpty(), qPrintable(server));
}

void tst_PaintOnceOnShow::windowShownIsPaintedOnce()
{
    // Without the filter each label is painted for the expose and again for Qt's posted updates:
    // the order this test sets up does happen here.
    const Paints plain = paintsOfOneShow();
    QCOMPARE(plain.window, 2 * kLabels);
    QCOMPARE(plain.dialog, 1);

    // With it, once; the dialog, a window of its own, keeps its update.
    const auto filter = std::make_unique<PaintOnceOnShow>();
    QCoreApplication::instance()->installEventFilter(filter.get());
    const Paints once = paintsOfOneShow();
    QCOMPARE(once.window, kLabels);
    QCOMPARE(once.dialog, 1);
}

QTEST_MAIN(tst_PaintOnceOnShow)
#include "tst_paintonceonshow.moc"
