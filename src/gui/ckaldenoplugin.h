// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plugins/pluginfile.h"
#include "core/plugins/pluginreader.h"
#include "core/plugins/pluginscan.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The program's plugin reader: reads the playout plugin files once, when it is created, from the
// folders of PluginReader::pluginSearchPath() ("plugins" under the current working directory
// first, then where Keyweave is installed), as one list in name order ignoring case. The reading
// and the plugin rules are PluginReader's; this class tells the user about the invalid files in
// one "Read error" box and keeps the valid ones for the rest of the run. The queries are static
// because they only read a file the reader has already accepted.
class CKaldenoPlugin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CKaldenoPlugin)

public:
    // When the user hears of the invalid files of the scan.
    enum class ProblemReport
    {
        AtConstruction, // one box, before the constructor returns
        Later           // kept in scanProblems(), for the owner to show with showPluginErrors()
    };

    // Reads the plugin search path, resolved at the moment of construction.
    explicit CKaldenoPlugin(QObject* parent = nullptr, ProblemReport report = ProblemReport::AtConstruction);
    // Reads the given folders instead, first to last (tests use it).
    CKaldenoPlugin(QObject* parent, const QStringList& directories);
    CKaldenoPlugin(QObject* parent, const QString& directoryPath);

    // The valid plugin files, in scan order; never changes after construction.
    const QList<PluginFile>& pluginList() const { return pluginFiles; }
    // The invalid files of the scan, in scan order.
    const QList<PluginReader::Problem>& scanProblems() const { return problems; }

    // Parses `pluginFile.file` into `pluginFile.document`. False when the file cannot be opened
    // (debug log only) or does not parse (the user is shown the parse error).
    bool loadPluginFile(PluginFile& pluginFile) const;
    // The rules of core/plugins/pluginreader.h; the first broken rule's message is shown in a box.
    bool validatePluginFile(const PluginFile& pluginFile) const;

    // The queries on an accepted file, as core/plugins/pluginreader.h describes them.
    static QString pluginName(const PluginFile& pluginFile);
    static QString pluginVendor(const PluginFile& pluginFile);
    static QString pluginVersion(const PluginFile& pluginFile);
    static QString pluginFunctionCount(const PluginFile& pluginFile);
    static QStringList functionDescriptions(const PluginFile& pluginFile);
    static bool findFunction(const PluginFile& pluginFile, const QString& description, PluginFunction& function);

    // Modal critical box without parent: "Read error", "<file name>: invalid plugin file!\n\n<message>".
    static void showPluginError(const QFileInfo& file, const QString& message);
    // One box for all the invalid files of a scan, so that start-up waits for one click however
    // many there are: each file in the form of showPluginError(), its message cut to a readable
    // length; the first few in the box, and all of them in its details when there are more.
    static void showPluginErrors(const QList<PluginReader::Problem>& problems);

private:
    void scan(ProblemReport report);

    QStringList pluginDirectories;
    QList<PluginFile> pluginFiles;
    QList<PluginReader::Problem> problems;
};
