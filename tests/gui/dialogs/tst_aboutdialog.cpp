// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/aboutdialog.h"

#include "modaldialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Returns a placeholder such as "<no label_version>" instead of failing outright when the label is
// missing, so a renamed label makes the comparison fail with readable text rather than
// dereferencing null.
QString labelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Counts every live AboutDialog among the application's widgets; the last test uses it to show
// that a closed and deleted dialog leaves no instance behind.
int aboutDialogsAlive()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<AboutDialog*>(widget) != nullptr)
            ++count;
    }
    return count;
}

} // namespace

class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void showsVersionAndBuildDate();
    void cannotBeResized();
    void eachOpeningIsFreshAndLeavesNothingBehind();
};

// QtTest runs this slot after every test function, so a modal answer registered by one test cannot
// stay pending into the next.
void TestAboutDialog::cleanup()
{
    ModalDialogs::cancelPending();
}

void TestAboutDialog::showsVersionAndBuildDate()
{
    AboutDialog dialog(nullptr);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    // The two leading spaces are part of the expected subtitle, so the comparison is exact.
    QCOMPARE(labelText(&dialog, "label_aboutsubtitle"), QStringLiteral("  Keyweave"));
    QCOMPARE(labelText(&dialog, "label_version"), QStringLiteral("1.4"));
    // "Aug 28 2019"; a one-digit day is written without padding ("Aug 8 2019").
    const QString date = labelText(&dialog, "label_date");
    // Accepts a three-letter month, a day of one or two digits without a leading zero and a
    // four-digit year; "Aug 8 2019" passes through the optional second digit.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}$")).match(date).hasMatch(),
             qPrintable(date));
    QCOMPARE(date, AboutDialog::buildDate());
    // These two labels are only required to hold some text.
    QVERIFY(!labelText(&dialog, "label_8").isEmpty());
    QVERIFY(!labelText(&dialog, "label_2").isEmpty());
}

void TestAboutDialog::cannotBeResized()
{
    AboutDialog dialog(nullptr);
    dialog.show();
    // The size is checked only after the window is exposed, once the platform has applied it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(246, 192));

    // Both growing and shrinking leave 246 by 192, so the minimum and maximum sizes must be equal.
    dialog.resize(400, 300);
    QCOMPARE(dialog.size(), QSize(246, 192));
    dialog.resize(100, 80);
    QCOMPARE(dialog.size(), QSize(246, 192));
}

// What the Help menu does: a fresh parentless dialog per use, run modally, released on close.
void TestAboutDialog::eachOpeningIsFreshAndLeavesNothingBehind()
{
    QStringList shownTexts;
    // A second round must show the same texts as the first, which shows that each new dialog
    // starts from the same state.
    for (int round = 0; round < 2; ++round) {
        // The QPointer turns null if the dialog is deleted, which lets the check below tell
        // whether closing it deleted it.
        QPointer<AboutDialog> dialog = new AboutDialog(nullptr);
        QString shown;
        // The dialog has no buttons: Escape is the way out besides the window's close button.
        const auto answer = ModalDialogs::answerNextModal([&shown](QWidget* widget) {
            shown = labelText(widget, "label_version") + QLatin1Char('|') + labelText(widget, "label_date");
            QTest::keyClick(widget, Qt::Key_Escape);
        });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QVERIFY(answer->answered);
        QCOMPARE(answer->className, QStringLiteral("AboutDialog"));
        QVERIFY(!dialog.isNull()); // closing must not delete it under its owner
        delete dialog.data();
        // Flushes deferred deletions so that objects released through deleteLater are also gone
        // before they are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(aboutDialogsAlive(), 0);
        shownTexts << shown;
    }
    QCOMPARE(shownTexts.at(1), shownTexts.at(0));
    QVERIFY(shownTexts.at(0).startsWith(QLatin1String("1.4|")));
}

QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
