// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/keyboard/nativekeyreader.h"
#include "core/mapping/keyrecording.h"
#include "core/mapping/mappingentry.h"

#include <QDialog>
#include <QElapsedTimer>

#include <memory>

class CDatabase;
class QComboBox;
class QHideEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
struct PluginFile;

namespace Ui {
class Dialog;
}

// The Keystroke Configuration Editor: edits the pressed and released actions of one mapping
// database entry at a time. The widgets are the only edit buffer; Apply and OK write the whole
// shown entry back into the database and mark it modified, Cancel and changing the source drop
// what was not applied. Built for one modal run; owns neither the database nor the plugin.
//
// Each action can also be recorded: after Record, the next combination pressed on the PC's
// keyboard fills the action's three key selectors, as choosing them by hand would. While it
// records, the dialog takes every key event of the application (so that Enter, Esc and Space do
// not reach the buttons) and asks that the console type nothing.
class Dialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dialog)

public:
    // Opens at `databaseindex` (0..26); an index without a database entry opens at entry 0, so
    // the editor never addresses an entry that does not exist. `currentPlugin` is only read, and
    // only when `pluginSelected` is true.
    Dialog(QWidget* parent, int databaseindex, CDatabase* database, PluginFile* currentPlugin, bool pluginSelected);
    ~Dialog() override;

    // The reader the recording identifies keys with; by default the one of the toolkit's
    // windowing system, made at the first recording. Null: nothing can be recorded.
    void setKeyReader(std::unique_ptr<NativeKeyReader> reader);

    // How long a recording waits for a key before it gives up.
    static constexpr int kRecordingTimeoutMs = 10000;
    // Key presses in the first moments of a recording are not taken: the keys of a console event
    // handled just before the recording started may still be on their way to this window.
    static constexpr int kRecordingSettleMs = 100;

signals:
    // A recording starts (true) or ends (false); while it runs the console must type nothing.
    void recordingChanged(bool recording);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_comboBox_source_currentIndexChanged(int index);
    void on_pushButton_apply_clicked();
    void on_pushButton_reset_clicked();
    void on_buttonBox_accepted();
    void on_comboBox_pluginfunctionPressed_currentIndexChanged(int index);
    void on_comboBox_pluginfunctionReleased_currentIndexChanged(int index);
    void on_pushButton_recordPressed_clicked();
    void on_pushButton_recordReleased_clicked();

private:
    // The widgets of one action (pressed or released), so both share one routine for showing,
    // storing and taking over.
    struct ActionWidgets
    {
        QComboBox* key1;
        QComboBox* key2;
        QComboBox* key3;
        QRadioButton* pressRelease;
        QRadioButton* releasePress;
        QLineEdit* description;
    };

    ActionWidgets pressedWidgets() const;
    ActionWidgets releasedWidgets() const;
    static void showAction(const ActionWidgets& widgets, const KeyAction& keys, const QString& description);
    static KeyAction shownAction(const ActionWidgets& widgets);
    void takeOverFunction(const QComboBox* selector, int index, const ActionWidgets& action);
    static void resetFunctionSelector(QComboBox* selector);

    void startRecording(bool pressedAction);
    // Ends a recording that runs, showing `message` in its action's group.
    void endRecording(const QString& message);
    void handleRecordedKey(QKeyEvent* event);

    std::unique_ptr<Ui::Dialog> ui;
    CDatabase* database;
    PluginFile* currentPlugin;

    std::unique_ptr<NativeKeyReader> keyReader;
    bool keyReaderChosen = false;
    std::unique_ptr<KeyRecording> recording;
    bool recordingPressed = true;
    QTimer* recordingTimer;
    QElapsedTimer recordingSince;
};
