// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/ckaldenoplugin.h"

#include <QMessageBox>

namespace {

// Entries written out in the box itself; the rest are in its details.
constexpr int kEntriesInText = 3;
// A message can quote a whole function description; past this it is cut.
constexpr int kMaxMessageLength = 400;

// Cuts a long message and ends it with an ellipsis: a 1000-character message keeps its first 400
// characters plus one character; the wording is that of showPluginError().
QString entryText(const QFileInfo& file, const QString& message)
{
    const QString shown =
        message.size() > kMaxMessageLength ? message.left(kMaxMessageLength) + QChar(0x2026) : message;
    return CKaldenoPlugin::tr("%1: invalid plugin file!\n\n%2").arg(file.fileName(), shown);
}

} // namespace

// With Later the problems of the scan are only kept, for the owner to show.
CKaldenoPlugin::CKaldenoPlugin(QObject* parent, ProblemReport report)
    : QObject(parent)
    , pluginDirectories(PluginReader::pluginSearchPath())
{
    scan(report);
}

// Forwards a single folder to the folder-list constructor, which reports problems at once.
CKaldenoPlugin::CKaldenoPlugin(QObject* parent, const QString& directoryPath)
    : CKaldenoPlugin(parent, QStringList{directoryPath})
{}

CKaldenoPlugin::CKaldenoPlugin(QObject* parent, const QStringList& directories)
    : QObject(parent)
    , pluginDirectories(directories)
{
    scan(ProblemReport::AtConstruction);
}

void CKaldenoPlugin::scan(ProblemReport report)
{
    const PluginReader::ScanResult result = PluginReader::scanPluginDirectories(pluginDirectories);
    // Each scan replaces both lists, so files of an earlier scan never remain.
    pluginFiles = result.pluginFiles;
    problems = result.problems;
    if (report == ProblemReport::AtConstruction)
        showPluginErrors(problems);
}

bool CKaldenoPlugin::loadPluginFile(PluginFile& pluginFile) const
{
    // Only the parsed document is taken over; pluginFile.file stays as the caller set it.
    const Expected<PluginFile, PluginReader::LoadError> loaded = PluginReader::loadPluginFile(pluginFile.file);
    if (loaded) {
        pluginFile.document = loaded->document;
        return true;
    }
    // Only a parse failure shows a box and empties the document; any other failure leaves
    // pluginFile.document as it was.
    if (loaded.error().kind == PluginReader::LoadError::Kind::Unparsable) {
        showPluginError(pluginFile.file, loaded.error().message);
        pluginFile.document = QDomDocument();
    }
    return false;
}

bool CKaldenoPlugin::validatePluginFile(const PluginFile& pluginFile) const
{
    const Expected<void> valid = PluginReader::validatePluginFile(pluginFile);
    if (valid)
        return true;
    // The message is the first broken rule's, as PluginReader reports it.
    showPluginError(pluginFile.file, valid.error());
    return false;
}

QString CKaldenoPlugin::pluginName(const PluginFile& pluginFile)
{
    // The queries forward to PluginReader unchanged.
    return PluginReader::pluginName(pluginFile);
}

QString CKaldenoPlugin::pluginVendor(const PluginFile& pluginFile)
{
    return PluginReader::pluginVendor(pluginFile);
}

QString CKaldenoPlugin::pluginVersion(const PluginFile& pluginFile)
{
    return PluginReader::pluginVersion(pluginFile);
}

QString CKaldenoPlugin::pluginFunctionCount(const PluginFile& pluginFile)
{
    return PluginReader::pluginFunctionCount(pluginFile);
}

QStringList CKaldenoPlugin::functionDescriptions(const PluginFile& pluginFile)
{
    return PluginReader::functionDescriptions(pluginFile);
}

bool CKaldenoPlugin::findFunction(const PluginFile& pluginFile, const QString& description, PluginFunction& function)
{
    return PluginReader::findFunction(pluginFile, description, function);
}

void CKaldenoPlugin::showPluginErrors(const QList<PluginReader::Problem>& problems)
{
    if (problems.isEmpty())
        return;
    QStringList entries;
    for (const PluginReader::Problem& problem : problems)
        entries.append(entryText(problem.file, problem.message));
    // With 5 problems the box shows the first 3, then "2 more invalid plugin files", and lists all
    // 5 in its details.
    QString text = entries.mid(0, kEntriesInText).join(QStringLiteral("\n\n"));
    // Built by hand instead of with QMessageBox::critical() so that details can be added; exec()
    // blocks until the user clicks.
    QMessageBox box(QMessageBox::Critical, tr("Read error"), QString(), QMessageBox::Ok);
    if (entries.size() > kEntriesInText) {
        text += tr("\n\n%n more invalid plugin files: see Show Details.", nullptr, entries.size() - kEntriesInText);
        box.setDetailedText(entries.join(QStringLiteral("\n\n")));
    }
    box.setText(text);
    box.exec();
}

void CKaldenoPlugin::showPluginError(const QFileInfo& file, const QString& message)
{
    // Unlike the grouped box, this one shows the message uncut.
    QMessageBox::critical(nullptr, tr("Read error"), tr("%1: invalid plugin file!\n\n%2").arg(file.fileName(), message),
                          QMessageBox::Ok);
}
