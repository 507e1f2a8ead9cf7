#pragma once

#include "plugins/ckaldenoplugin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A small playout plugin written to a temporary directory and parsed with the plugin reader, for
// the editor and quick learn tests. Function keys are key table indexes: 3 L_Ctrl, 64 KEY_N,
// 26 F1, 5 L_Shift, 33 F8; 120 lies outside the table.
class PluginFixture
{
public:
    PluginFixture()
    {
        QFile file(dir.filePath(QStringLiteral("studio.xml")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<novaltplugin>
  <name>Studio Player</name>
  <vendor>Example Radio Software</vendor>
  <version>2.0</version>
  <nfunctions>4</nfunctions>
  <function id="1"><description>Play next</description>
    <keystroke><key1>3</key1><key2>64</key2><key3>0</key3></keystroke></function>
  <function id="2"><description>Stop</description>
    <keystroke><key1>26</key1><key2>0</key2><key3>0</key3></keystroke></function>
  <function id="3"><description>Fade out</description>
    <keystroke><key1>5</key1><key2>33</key2><key3>0</key3></keystroke></function>
  <function id="4"><description>Beyond the table</description>
    <keystroke><key1>120</key1><key2>3</key2><key3>0</key3></keystroke></function>
</novaltplugin>
)");
            file.close();
        }
        plugin.file = QFileInfo(file.fileName());
        // A reader pointed at an empty directory scans nothing; only its loader is wanted here.
        const CKaldenoPlugin reader(nullptr, dir.filePath(QStringLiteral("none")));
        loaded = reader.loadPluginFile(plugin);
    }

    QTemporaryDir dir;
    PluginFile plugin;
    bool loaded = false;
};
