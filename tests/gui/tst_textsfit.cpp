// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the main window and the dialogs is shown whole, underscores included, at the
// application font that main() sets (8 points, DejaVu Sans as the tests install it): for each label,
// radio button, check box, push button and group box title, the text's width and height at the
// widget's font must fit the part of the widget that the style draws text in. The mapping view is
// filled with what the shipped playout plugins put there. In the language of the environment, as
// the program starts: the test runs once more in German and in French.

#include "core/keyboard/windowsnativekeyreader.h"
#include "core/mapping/cdatabase.h"
#include "core/plugins/pluginreader.h"
#include "core/plugins/pluginscan.h"
#include "fakehidapi.h"
#include "faketrayhost.h"
#include "gui/cpreset.h"
#include "gui/dialogs/aboutdialog.h"
#include "gui/dialogs/dialog.h"
#include "gui/dialogs/learndialog.h"
#include "gui/dialogs/learner.h"
#include "gui/dialogs/settingsdialog.h"
#include "gui/mainwindow.h"
#include "gui/translations.h"
#include "gui/widgets/keyweaveresources.h"
#include "recordingkeyinjector.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The rectangle a widget's style draws its text in, or an empty one for widgets without text.
QRect textArea(QWidget* widget, QString* text)
{
    QStyle* style = widget->style();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->textFormat() == Qt::RichText || label->text().isEmpty())
            return QRect();
        *text = label->text();
        const int margin = label->margin();
        return label->contentsRect().adjusted(margin, margin, -margin, -margin);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return QRect();
        *text = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (qobject_cast<QRadioButton*>(widget))
            return style->subElementRect(QStyle::SE_RadioButtonContents, &option, widget);
        if (qobject_cast<QCheckBox*>(widget))
            return style->subElementRect(QStyle::SE_CheckBoxContents, &option, widget);
        if (auto* push = qobject_cast<QPushButton*>(widget); push && push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, widget);
    }
    if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        if (box->title().isEmpty())
            return QRect();
        *text = box->title();
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.lineWidth = 1;
        const QRect label = style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // The title may run as far as the box's frame goes.
        return QRect(label.topLeft(), QPoint(box->width() - 1 - label.left(), label.bottom()));
    }
    return QRect();
}

// Texts of `root` and its visible children that do not fit, one line each.
QStringList misfits(QWidget* root)
{
    QStringList found;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : qAsConst(widgets)) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        QString text;
        const QRect area = textArea(widget, &text);
        if (area.isNull() && text.isEmpty())
            continue;
        const QFontMetrics metrics(widget->font());
        const QSize needed = metrics.size(Qt::TextShowMnemonic, text);
        if (needed.width() > area.width() || needed.height() > area.height())
            found << QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
                         .arg(widget->objectName(), text)
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(area.width())
                         .arg(area.height());
    }
    return found;
}

QString lastMisfits;

// True when every text of `root` fits; otherwise lastMisfits lists those that do not.
bool fits(QWidget* root)
{
    const QStringList found = misfits(root);
    lastMisfits = QStringLiteral("\n") + found.join(QLatin1Char('\n'));
    return found.isEmpty();
}

} // namespace

class tst_TextsFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindow();
    void mainWindowMappingViewWithShippedPlugins();
    void dialogs_data();
    void dialogs();

private:
    std::unique_ptr<MainWindow> newWindow() const;
    QTemporaryDir workDir;
};

void tst_TextsFit::initTestCase()
{
    keyweaveInitResources();
    Translations::install();
    QVERIFY(QDir::setCurrent(workDir.path()));
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    // The measures mean something only with the font the layout is made for.
    QVERIFY2(QFontInfo(font).family().contains(QLatin1String("DejaVu")), qPrintable(QFontInfo(font).family()));
}

std::unique_ptr<MainWindow> tst_TextsFit::newWindow() const
{
    auto window = std::make_unique<MainWindow>(nullptr, std::make_unique<RecordingKeyInjector>(), nullptr,
                                               std::make_unique<FakeTrayHost>(true));
    // The form is built when the window is first shown.
    window->show();
    return window;
}

void tst_TextsFit::mainWindow()
{
    const auto window = newWindow();
    QVERIFY2(fits(window.get()), qPrintable(lastMisfits));

    // What the window shows when its texts change: connected, the released view, non-stop.
    window->findChild<QLabel*>(QStringLiteral("label_connect"))
        ->setText(QCoreApplication::translate("MainWindow", "NOVALT firmware v%1.%2").arg(12).arg(15));
    window->findChild<QPushButton*>(QStringLiteral("pushButton"))
        ->setText(QCoreApplication::translate("MainWindow", "STOP"));
    window->findChild<QRadioButton*>(QStringLiteral("radioButton_released"))->setChecked(true);
    window->findChild<QLabel*>(QStringLiteral("label_nonstop"))->show();
    QVERIFY2(fits(window.get()), qPrintable(lastMisfits));
}

void tst_TextsFit::mainWindowMappingViewWithShippedPlugins()
{
    // Every function of the shipped plugins, 27 at a time, as pressed and as released actions.
    const PluginReader::ScanResult scan =
        PluginReader::scanPluginDirectory(QDir(QStringLiteral(KEYWEAVE_SOURCE_DIR "/data/plugins")));
    QVERIFY(!scan.pluginFiles.isEmpty());
    QList<PluginFunction> functions;
    for (const PluginFile& plugin : scan.pluginFiles) {
        for (const QString& description : PluginReader::functionDescriptions(plugin)) {
            PluginFunction function;
            QVERIFY(PluginReader::findFunction(plugin, description, function));
            functions << function;
        }
    }
    const auto window = newWindow();
    CDatabase* db = window->mappingDatabase();
    auto* released = window->findChild<QRadioButton*>(QStringLiteral("radioButton_released"));
    for (int first = 0; first < functions.size(); first += 27) {
        for (int index = 0; index < 27; ++index) {
            const PluginFunction& f = functions.at((first + index) % functions.size());
            db->setPressedKey1(f.key1, index);
            db->setPressedKey2(f.key2, index);
            db->setPressedKey3(f.key3, index);
            db->setPressedOrder(index % 2 == 1, index);
            db->setPressedDescription(f.description, index);
            db->setReleasedKey1(f.key1, index);
            db->setReleasedKey2(f.key2, index);
            db->setReleasedKey3(f.key3, index);
            db->setReleasedOrder(index % 2 == 1, index);
            db->setReleasedDescription(f.description, index);
        }
        db->setModified(true);
        for (bool showReleased : {false, true}) {
            released->setChecked(showReleased);
            QVERIFY2(fits(window.get()), qPrintable(lastMisfits));
        }
    }
}

void tst_TextsFit::dialogs_data()
{
    QTest::addColumn<QString>("dialog");
    for (const char* name : {"editor", "editor, recording", "editor, key outside the table", "editor, too many keys",
                             "editor, cannot record", "learn dialog", "learn dialog, fader start",
                             "learn dialog, USB channel", "learner", "settings", "about"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_TextsFit::dialogs()
{
    QFETCH(QString, dialog);

    CDatabase db(nullptr);
    CPreset preset(nullptr, &db);
    PluginFile plugin;
    // The longest description of the shipped plugins stands for the chosen playout function.
    const QString function = QStringLiteral("Emergency silence filler");
    std::unique_ptr<QWidget> widget;
    if (dialog.startsWith(QLatin1String("editor"))) {
        auto editor = std::make_unique<Dialog>(nullptr, 24, &db, &plugin, true);
        // Recording the released action, keys as Windows numbers them: the longest texts the
        // group shows while it records and after.
        // The offscreen platform has no reader of its own: the group says that nothing can be recorded.
        if (dialog != QLatin1String("editor, cannot record"))
            editor->setKeyReader(std::make_unique<WindowsNativeKeyReader>());
        auto* record = editor->findChild<QPushButton*>(QStringLiteral("pushButton_recordReleased"));
        if (dialog != QLatin1String("editor")) {
            record->click();
            QTest::qWait(Dialog::kRecordingSettleMs + 10);
        }
        QVector<QPair<quint32, quint32>> keys; // virtual key, scan code
        if (dialog == QLatin1String("editor, key outside the table"))
            keys = {{0x11, 0x1d}, {0x10, 0x2a}, {0x10, 0x36}, {0x0d, 0x11c}};
        else if (dialog == QLatin1String("editor, too many keys"))
            keys = {{0x11, 0x1d}, {0x12, 0x38}, {0x10, 0x2a}, {0x41, 0x1e}};
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            for (const auto& key : keys) {
                QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, key.second, key.first, 0);
                QApplication::sendEvent(record, &event);
            }
        }
        const QString status = editor->findChild<QLabel*>(QStringLiteral("label_recordReleased"))->text();
        QCOMPARE(status.isEmpty(), keys.isEmpty() && dialog == QLatin1String("editor"));
        widget = std::move(editor);
    } else if (dialog == QLatin1String("learn dialog"))
        widget = std::make_unique<LearnDialog>(nullptr, nullptr, &db, &plugin, function, 25);
    else if (dialog == QLatin1String("learn dialog, fader start"))
        widget = std::make_unique<LearnDialog>(nullptr, nullptr, &db, &plugin, function, 28);
    else if (dialog == QLatin1String("learn dialog, USB channel"))
        widget = std::make_unique<LearnDialog>(nullptr, nullptr, &db, &plugin, function, 39);
    else if (dialog == QLatin1String("learner"))
        widget = std::make_unique<learner>(nullptr, nullptr, &db, &plugin, function);
    else if (dialog == QLatin1String("settings"))
        widget = std::make_unique<SettingsDialog>(nullptr, &preset);
    else
        widget = std::make_unique<AboutDialog>(nullptr);
    QVERIFY2(fits(widget.get()), qPrintable(lastMisfits));
}

QTEST_MAIN(tst_TextsFit)
#include "tst_textsfit.moc"
