// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/consoleview.h"

#include "gui/usbbuttonstyles.h"
#include "ui_mainwindow.h"

#include <QTimer>

namespace {

// One displayed frame at 60 Hz.
constexpr int kFrameMs = 16;

} // namespace

ConsoleView::ConsoleView(QObject* parent)
    : QObject(parent)
    , m_frameTimer(new QTimer(this))
{
    m_frameTimer->setObjectName(QStringLiteral("frameTimer"));
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setInterval(kFrameMs);
    connect(m_frameTimer, &QTimer::timeout, this, &ConsoleView::showFrame);
}

void ConsoleView::attach(Ui::MainWindow* form)
{
    m_form = form;
    setLinkRunning(m_linkRunning);
    if (!m_connectionText.isEmpty())
        m_form->label_connect->setText(m_connectionText);
    m_form->label_nonstop->setVisible(m_nonStopShown);
    m_form->RXled->setValue(m_receiving);
    m_shown.fill(false);
    showUsbButtons();
}

void ConsoleView::setLinkRunning(bool running)
{
    m_linkRunning = running;
    if (m_form == nullptr)
        return;
    m_form->pushButton->setText(running ? tr("STOP") : tr("START"));
    m_form->label_connectpic->setStyleSheet(running ? QStringLiteral("image: url(:/resources/png/image004.png);")
                                                    : QStringLiteral("image: url(:/resources/png/image002.png);"));
}

void ConsoleView::setConnectionText(const QString& text)
{
    m_connectionText = text;
    if (m_form != nullptr)
        m_form->label_connect->setText(text);
}

void ConsoleView::setNonStopShown(bool shown)
{
    m_nonStopShown = shown;
    if (m_form != nullptr)
        m_form->label_nonstop->setVisible(shown);
}

void ConsoleView::setUsbActive(int sourceNumber, bool active)
{
    if (!ControlSources::isUsbSource(sourceNumber))
        return;
    m_active[sourceNumber] = active;
    scheduleFrame();
}

void ConsoleView::resetUsb()
{
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n)
        setUsbActive(n, false);
}

void ConsoleView::setReceiving(bool receiving)
{
    m_receiving = receiving;
    // Repainted only when it changes: lit here at once, dark at the frame after its timer,
    // whatever the report rate. A report before that frame leaves it lit, unpainted.
    if (receiving && m_form != nullptr && !m_form->RXled->value())
        m_form->RXled->setValue(true);
    if (!receiving)
        scheduleFrame();
}

void ConsoleView::scheduleFrame()
{
    if (m_form != nullptr && !m_frameTimer->isActive())
        m_frameTimer->start();
}

void ConsoleView::showFrame()
{
    showUsbButtons();
    // The receive LED goes dark at the frame, not at its timer: under steady traffic the next
    // report lights it again within a millisecond, a change no frame would show.
    // QLed repaints at every setValue(), as its users may expect: set only a change.
    if (m_form != nullptr && m_form->RXled->value() != m_receiving)
        m_form->RXled->setValue(m_receiving);
}

void ConsoleView::showUsbButtons()
{
    m_frameTimer->stop();
    if (m_form == nullptr)
        return;
    for (int n = ControlSources::kFirstUsbSource; n <= ControlSources::kSourceCount; ++n) {
        const bool active = m_active[n];
        if (m_shown[n] == active)
            continue;
        m_shown[n] = active;
        QPushButton* button = usbButton(n);
        using namespace UsbButtonStyles;
        if (ControlSources::usbControl(n) == ControlSources::UsbControl::FaderStart)
            button->setStyleSheet(QString::fromLatin1(active ? kFaderStartLit : kFaderStartUnlit));
        else
            button->setStyleSheet(QString::fromLatin1(active ? kSwitchLit : kSwitchUnlit));
    }
}

QPushButton* ConsoleView::usbButton(int sourceNumber) const
{
    const int channel = ControlSources::usbChannel(sourceNumber);
    if (channel == 0)
        return nullptr;
    QPushButton* const buttons[ControlSources::kContactsPerChannel][ControlSources::kUsbChannelCount] = {
        {m_form->pushButton_faderstart_1, m_form->pushButton_faderstart_2, m_form->pushButton_faderstart_3,
         m_form->pushButton_faderstart_4},
        {m_form->pushButton_on_1, m_form->pushButton_on_2, m_form->pushButton_on_3, m_form->pushButton_on_4},
        {m_form->pushButton_cue_1, m_form->pushButton_cue_2, m_form->pushButton_cue_3, m_form->pushButton_cue_4},
    };
    return buttons[static_cast<int>(ControlSources::usbControl(sourceNumber))][channel - 1];
}
