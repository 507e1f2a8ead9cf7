// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDomDocument>
#include <QFileInfo>
#include <QString>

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
