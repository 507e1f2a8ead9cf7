#include "plugins/ckaldenoplugin.h"

#include "plugins/pluginreader.h"

#include <QMessageBox>

CKaldenoPlugin::CKaldenoPlugin(QObject* parent)
    : CKaldenoPlugin(parent, PluginReader::pluginSearchPath())
{}

CKaldenoPlugin::CKaldenoPlugin(QObject* parent, const QString& directoryPath)
    : CKaldenoPlugin(parent, QStringList{directoryPath})
{}

CKaldenoPlugin::CKaldenoPlugin(QObject* parent, const QStringList& directories)
    : QObject(parent)
    , pluginDirectories(directories)
{
    const PluginReader::ScanResult scan = PluginReader::scanPluginDirectories(pluginDirectories);
    pluginFiles = scan.pluginFiles;
    // Start-up waits here until the user has closed every box, as it waits for the scan itself.
    for (const PluginReader::Problem& problem : scan.problems)
        showPluginError(problem.file, problem.message);
}

bool CKaldenoPlugin::loadPluginFile(PluginFile& pluginFile) const
{
    const PluginReader::LoadResult result = PluginReader::loadPluginFile(pluginFile.file);
    switch (result.status) {
    case PluginReader::LoadResult::Status::Loaded:
        pluginFile.document = result.pluginFile.document;
        return true;
    case PluginReader::LoadResult::Status::Unparsable:
        showPluginError(pluginFile.file, result.message);
        pluginFile.document = QDomDocument();
        return false;
    case PluginReader::LoadResult::Status::Unreadable:
        break;
    }
    return false;
}

bool CKaldenoPlugin::validatePluginFile(const PluginFile& pluginFile) const
{
    const QString problem = PluginReader::validatePluginFile(pluginFile);
    if (problem.isEmpty())
        return true;
    showPluginError(pluginFile.file, problem);
    return false;
}

QString CKaldenoPlugin::pluginName(const PluginFile& pluginFile)
{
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

void CKaldenoPlugin::showPluginError(const QFileInfo& file, const QString& message)
{
    QMessageBox::critical(nullptr, QStringLiteral("Read error"),
                          file.fileName() + QStringLiteral(": invalid plugin file!\n\n") + message, QMessageBox::Ok);
}
