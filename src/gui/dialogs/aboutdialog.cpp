// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialogs/aboutdialog.h"

#include "config-keyweave.h"

#include "ui_aboutdialog.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
    // These labels are set after setupUi(), so their texts replace the form's own.
    ui->label_date->setText(buildDate());
    ui->label_version->setText(QString::fromLatin1(kKeyweaveVersion));
}

// The destructor is defined here, where Ui::AboutDialog is complete, since std::unique_ptr needs
// the full type to destroy it.
AboutDialog::~AboutDialog() = default;

QString AboutDialog::buildDate()
{
    return QString::fromLatin1(kKeyweaveBuildDate);
}
