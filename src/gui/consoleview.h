// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/mapping/controlsources.h"

#include <QObject>
#include <QString>

#include <array>

class QPushButton;
class QTimer;

namespace Ui {
class MainWindow;
}

// What the window shows of the console: whether the link runs, the connection or firmware text,
// the non-stop label, the USB channel buttons and the receive LED. Kept as values whether the form
// exists or not, and shown when it does. The USB channel buttons and the receive LED, which
// console reports change up to a thousand times a second, reach the form at most once per
// displayed frame, where they changed only: a style sheet polishes its widget anew, and a screen
// shows 60 frames a second.
class ConsoleView final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConsoleView)

public:
    explicit ConsoleView(QObject* parent);

    // The form has been built, with its own texts and the pictures of unlit buttons: shows
    // everything as it stands.
    void attach(Ui::MainWindow* form);

    // The START/STOP button's text and the plug picture.
    void setLinkRunning(bool running);
    void setConnectionText(const QString& text);
    void setNonStopShown(bool shown);
    bool nonStopShown() const { return m_nonStopShown; }

    // USB channel source `sourceNumber` is active (lit) or not; other sources change nothing.
    void setUsbActive(int sourceNumber, bool active);
    void resetUsb();
    // The receive LED: lit at once, dark at the next frame.
    void setReceiving(bool receiving);

private:
    void scheduleFrame();
    void showFrame();
    void showUsbButtons();
    QPushButton* usbButton(int sourceNumber) const;

    Ui::MainWindow* m_form = nullptr;
    QTimer* m_frameTimer;
    bool m_linkRunning = false;
    QString m_connectionText; // empty: the form's own text
    bool m_nonStopShown = false;
    bool m_receiving = false;
    // Lit USB channel buttons, by source number: as they are, and as their pictures show them.
    std::array<bool, ControlSources::kSourceCount + 1> m_active{};
    std::array<bool, ControlSources::kSourceCount + 1> m_shown{};
};
