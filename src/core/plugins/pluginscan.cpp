// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugins/pluginscan.h"

#include "core/plugins/pluginreader.h"

#include <QDebug>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace PluginReader {

namespace {

#ifdef Q_OS_WIN
QStringList dataFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
}
#else
// A folder named by the XDG variables counts only when it is absolute: the XDG rules call a
// relative one invalid and have it ignored, rather than read from wherever the program happens to
// be started. A name that begins with ":" is relative too; Qt would take it for one of the
// program's own resources.
bool isAbsoluteFolder(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

// The user's data folder, then the system's, by the XDG rules: an unset or invalid
// $XDG_DATA_HOME means ~/.local/share, and an $XDG_DATA_DIRS without a single valid entry means
// /usr/local/share:/usr/share, where the shipped plugins are.
QStringList dataFolders()
{
    QStringList folders;
    QString home = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (!isAbsoluteFolder(home))
        home = QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/.local/share");
    if (isAbsoluteFolder(home))
        folders.append(QDir::cleanPath(home));

    QStringList system;
    const QStringList entries = QFile::decodeName(qgetenv("XDG_DATA_DIRS")).split(QLatin1Char(':'));
    for (const QString& entry : entries) {
        if (isAbsoluteFolder(entry))
            system.append(QDir::cleanPath(entry));
    }
    if (system.isEmpty())
        system = QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    folders.append(system);
    return folders;
}
#endif

} // namespace

QStringList pluginSearchPath()
{
    QStringList directories{QStringLiteral("plugins")};
    for (const QString& data : dataFolders())
        directories.append(QDir(data).filePath(QStringLiteral("keyweave/plugins")));
    directories.removeDuplicates();
    return directories;
}

ScanResult scanPluginDirectories(const QStringList& directories)
{
    QFileInfoList entries;
    QSet<QString> seen;
    for (const QString& given : directories) {
        // A folder of the file system, also when its relative name begins with ":", which Qt
        // would take for one of the program's own resources.
        const QString path = given.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + given : given;
        const QFileInfo folder(QDir(path).absolutePath());
        if (!folder.exists())
            continue;
        // Not an error the user must see (a missing folder is none either), but whoever wonders
        // why no plugin appears finds the reason in the log.
        if (!folder.isDir()) {
            qWarning().noquote() << "Plugin folder" << folder.absoluteFilePath() << "is not a folder";
            continue;
        }
        if (!folder.isReadable() || !folder.isExecutable()) {
            qWarning().noquote() << "Plugin folder" << folder.absoluteFilePath() << "cannot be read: permission denied";
            continue;
        }
        QDir listing(path);
        listing.setNameFilters({QStringLiteral("*.xml")});
        listing.setFilter(QDir::Files);
        for (const QFileInfo& entry : listing.entryInfoList()) {
            if (seen.contains(entry.fileName()))
                continue;
            seen.insert(entry.fileName());
            entries.append(entry);
        }
    }
    // One list across the folders, as a single folder is sorted: by name, ignoring case.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int folded = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.fileName() < b.fileName();
    });

    ScanResult result;
    for (const QFileInfo& entry : qAsConst(entries)) {
        const Expected<PluginFile, LoadError> loaded = loadPluginFile(entry);
        if (!loaded) {
            if (loaded.error().kind == LoadError::Kind::Unparsable)
                result.problems.append({entry, loaded.error().message});
            continue;
        }
        if (const Expected<void> valid = validatePluginFile(*loaded); valid)
            result.pluginFiles.append(*loaded);
        else
            result.problems.append({entry, valid.error()});
    }
    return result;
}

ScanResult scanPluginDirectory(const QDir& directory)
{
    return scanPluginDirectories({directory.path()});
}

} // namespace PluginReader
