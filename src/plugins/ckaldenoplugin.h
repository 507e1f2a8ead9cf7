#pragma once

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One playout plugin file as read from disk. Copies share the parsed document, which nothing
// changes after loading; every query walks it anew.
struct PluginFile
{
    QFileInfo file;        // the file on disk; the user knows it by its file name
    QDomDocument document; // the whole parsed file
};

// A function of a plugin as a lookup found it. The keys are key table indexes (0 = no key) taken
// as written in the file, so they may lie outside the table.
struct PluginFunction
{
    int id = 0;
    QString description;
    int key1 = 0;
    int key2 = 0;
    int key3 = 0;
};

// Reads the playout plugin files once, when it is created: every *.xml file of the directory
// "plugins" under the current working directory, in name order ignoring case. Each file is parsed
// and checked against the plugin rules; the user gets one "Read error" box per invalid file, and
// the valid ones are kept for the rest of the run. The queries are static because they only read
// a file the reader has already accepted (the editor and quick learn call them on the current
// plugin without holding the reader).
class CKaldenoPlugin : public QObject
{
    Q_OBJECT

public:
    // `directoryPath` exists for tests; the program always reads the relative "plugins", resolved
    // against the working directory at the moment of construction.
    explicit CKaldenoPlugin(QObject* parent = nullptr, const QString& directoryPath = QStringLiteral("plugins"));

    // The valid plugin files, in scan order; never changes after construction.
    const QList<PluginFile>& pluginList() const { return pluginFiles; }

    // Parses `pluginFile.file` into `pluginFile.document`. False when the file cannot be opened
    // (debug log only) or does not parse (the user is shown the parse error).
    bool loadPluginFile(PluginFile& pluginFile) const;
    // Checks a loaded document against the plugin rules in their fixed order; on the first broken
    // rule the user is shown its message and the result is false.
    bool validatePluginFile(const PluginFile& pluginFile) const;

    static QString pluginName(const PluginFile& pluginFile);
    static QString pluginVendor(const PluginFile& pluginFile);
    static QString pluginVersion(const PluginFile& pluginFile);
    // The <nfunctions> text as written.
    static QString pluginFunctionCount(const PluginFile& pluginFile);
    // The descriptions of the functions in file order (empty text for a function without one).
    static QStringList functionDescriptions(const PluginFile& pluginFile);
    // Fills `function` from the first function, in file order, whose description is exactly
    // `description`; false, with `function` untouched, when there is none.
    static bool findFunction(const PluginFile& pluginFile, const QString& description, PluginFunction& function);

    // Modal critical box without parent: "Read error", "<file name>: invalid plugin file!\n\n<message>".
    static void showPluginError(const QFileInfo& file, const QString& message);

private:
    void scanPluginDirectory();

    QDir pluginDirectory;
    QList<PluginFile> pluginFiles;
};
