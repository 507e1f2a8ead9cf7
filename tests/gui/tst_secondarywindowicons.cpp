// SPDX-License-Identifier: GPL-3.0-or-later
// Windows without an icon of their own hand the window system the small sizes of the icon they
// inherit; windows with an icon of their own hand it all.
#include "gui/secondarywindowicons.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace {

const QString kWindowIcon = QStringLiteral(":/resources/ico/KaldenoKeyboardIcon256x256.ico");

// The largest size of what the window system was given for `widget`'s window.
int largestSizeHandedOver(const QWidget& widget)
{
    int largest = 0;
    for (const QSize& size : widget.windowHandle()->icon().availableSizes())
        largest = qMax(largest, qMax(size.width(), size.height()));
    return largest;
}

} // namespace

class tst_SecondaryWindowIcons : public QObject
{
    Q_OBJECT

private slots:
    void windowsOfTheMainWindow();
};

void tst_SecondaryWindowIcons::windowsOfTheMainWindow()
{
    SecondaryWindowIcons icons;
    QCoreApplication::instance()->installEventFilter(&icons);

    QWidget main;
    main.setWindowIcon(QIcon(kWindowIcon));
    main.resize(200, 100);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(largestSizeHandedOver(main), 256);
    QCOMPARE(main.windowHandle()->icon().availableSizes().size(), 6);

    // A dialog and a menu of the window: 16 to 64 pixels, drawn from the same icon.
    QDialog dialog(&main);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(largestSizeHandedOver(dialog), SecondaryWindowIcons::kLargestSize);
    QCOMPARE(dialog.windowHandle()->icon().availableSizes().size(), 4);
    QCOMPARE(dialog.windowIcon().pixmap(QSize(32, 32)).toImage(), QIcon(kWindowIcon).pixmap(QSize(32, 32)).toImage());

    QMenu menu(&main);
    menu.addAction(QStringLiteral("Exit"));
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QCOMPARE(largestSizeHandedOver(menu), SecondaryWindowIcons::kLargestSize);

    // A dialog with an icon of its own keeps it whole.
    QDialog own(&main);
    QIcon ownIcon;
    ownIcon.addPixmap(QPixmap(128, 128));
    own.setWindowIcon(ownIcon);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    QCOMPARE(largestSizeHandedOver(own), 128);
    // The main window's own icon is untouched.
    QCOMPARE(main.windowIcon().availableSizes().size(), 6);
}

QTEST_MAIN(tst_SecondaryWindowIcons)
#include "tst_secondarywindowicons.moc"
