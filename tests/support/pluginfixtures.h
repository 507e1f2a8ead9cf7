// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/plugins/pluginreader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// Plugin files for the tests: the example plugin of a made-up playout program and a helper that
// writes a file.
namespace PluginFixtures {

// The example plugin "Studio Player", indented as people write it. Its keys are key table
// indexes: 3 L_Ctrl, 64 KEY_N, 26 F1, 5 L_Shift, 33 F8.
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

// Studio Player with a fourth function, "Beyond the table", whose first key (120) lies outside
// the key table; its other keys are 3 (L_Ctrl) and 0. The loader accepts such keys unchanged.
inline QByteArray studioPlayerWithKeyBeyondTable()
{
    QByteArray contents = studioPlayer();
    contents.replace("<nfunctions>3</nfunctions>", "<nfunctions>4</nfunctions>");
    contents.replace("</novaltplugin>", R"(    <function id="4">
        <description>Beyond the table</description>
        <keystroke>
            <key1>120</key1>
            <key2>3</key2>
            <key3>0</key3>
        </keystroke>
    </function>
</novaltplugin>)");
    return contents;
}

// What a failed load or check says, the empty text for a success: for comparing and printing.
inline QString problemOf(const Expected<PluginFile, PluginReader::LoadError>& read)
{
    return read ? QString() : read.error().message;
}

inline QString problemOf(const Expected<void>& checked)
{
    return checked ? QString() : checked.error();
}

inline bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(contents) == contents.size();
}

} // namespace PluginFixtures

// A plugin file written to a temporary directory of its own and read back as a scan reads it.
// Without arguments it is Studio Player with the key beyond the table, as the editor and quick
// learn tests use it.
class PluginFixture
{
public:
    explicit PluginFixture(const QByteArray& contents = PluginFixtures::studioPlayerWithKeyBeyondTable(),
                           const QString& fileName = QStringLiteral("studio.xml"))
    {
        const QString path = dir.filePath(fileName);
        plugin.file = QFileInfo(path);
        if (!PluginFixtures::writeFile(path, contents)) {
            problem = QStringLiteral("cannot write ") + path;
            return;
        }
        const Expected<PluginFile, PluginReader::LoadError> read = PluginReader::loadPluginFile(plugin.file);
        if (!read) {
            problem = read.error().message;
            return;
        }
        plugin = *read;
        const Expected<void> valid = PluginReader::validatePluginFile(plugin);
        problem = valid ? QString() : valid.error();
        loaded = valid.hasValue();
    }

    QTemporaryDir dir;
    PluginFile plugin;
    bool loaded = false; // parsed and accepted by the plugin rules
    QString problem;     // otherwise why not: the parse error or the broken rule
};
