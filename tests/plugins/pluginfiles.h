#pragma once

#include "plugins/ckaldenoplugin.h"

#include "modaldialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Helpers shared by the plugin reader tests: writing plugin files and reading one back through
// the reader, with the "Read error" box it may show answered and recorded.
namespace PluginFiles {

// The example plugin of a made-up playout program, indented as people write it.
// Keys: 3 L_Ctrl, 64 KEY_N, 26 F1, 5 L_Shift, 33 F8.
inline QByteArray studioPlayer()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<novaltplugin>
    <name>Studio Player</name>
    <vendor>Example Radio Software</vendor>
    <version>2.0</version>
    <nfunctions>3</nfunctions>
    <function id="1">
        <description>Play next</description>
        <keystroke>
            <key1>3</key1>
            <key2>64</key2>
            <key3>0</key3>
        </keystroke>
    </function>
    <function id="2">
        <description>Stop</description>
        <keystroke>
            <key1>26</key1>
            <key2>0</key2>
            <key3>0</key3>
        </keystroke>
    </function>
    <function id="3">
        <description>Fade out</description>
        <keystroke>
            <key1>5</key1>
            <key2>33</key2>
            <key3>0</key3>
        </keystroke>
    </function>
</novaltplugin>
)";
}

inline bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(contents) == contents.size();
}

// What loading and checking one file gave.
struct ReadResult
{
    bool loaded = false;
    bool valid = false;
    PluginFile pluginFile;
    ModalDialogs::ModalRecordPtr box; // the error box, if one was shown (box->answered)
};

// Loads and validates `path` as the scan would, answering an error box with OK.
inline ReadResult readPlugin(const QString& path)
{
    ReadResult result;
    // An empty reader: the path below does not exist, so it scans nothing.
    const CKaldenoPlugin reader(nullptr, QDir(path).filePath(QStringLiteral("no-such-directory")));
    result.pluginFile.file = QFileInfo(path);
    result.box = ModalDialogs::answerMessageBox(QMessageBox::Ok, 2000);
    result.loaded = reader.loadPluginFile(result.pluginFile);
    result.valid = result.loaded && reader.validatePluginFile(result.pluginFile);
    ModalDialogs::cancelPending();
    return result;
}

} // namespace PluginFiles
