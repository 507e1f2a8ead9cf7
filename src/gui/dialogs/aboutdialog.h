// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class AboutDialog;
}

// Shows the application's name, version and build date. Built for one modal run; it has no
// buttons and is closed with the window's close button or Escape.
class AboutDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // The date this file was compiled, as "Aug 28 2019".
    static QString buildDate();

private:
    std::unique_ptr<Ui::AboutDialog> ui;
};
