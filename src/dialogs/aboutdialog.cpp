/*
 * Fills the About dialog's form with the program's version and the day this file was compiled.
 */
#include "dialogs/aboutdialog.h"

#include "app/version.h"

#include "ui_aboutdialog.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
    ui->label_date->setText(buildDate());
    ui->label_version->setText(QString::fromLatin1(kKeyweaveVersion));
}

AboutDialog::~AboutDialog() = default;

// The day is fixed when this file compiles, not when the program runs.
QString AboutDialog::buildDate()
{
    // __DATE__ pads a one-digit day with a blank ("Aug  8 2019").
    return QString::fromLatin1(__DATE__).simplified();
}
