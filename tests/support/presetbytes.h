// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mapping/cdatabase.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Preset files as bytes for the tests: reading and writing them whole, and a numbered mapping
// whose every entry differs from the others.
namespace PresetBytes {

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The 27 lines of a preset in which entry i has pressed key 1 = i + 1 and description "P<i>".
inline QList<QByteArray> numberedLines()
{
    QList<QByteArray> lines;
    for (int i = 0; i < CDatabase::kEntryCount; ++i)
        lines << QByteArray::number(i) + "," + QByteArray::number(i + 1) + ",0,0,0,P" + QByteArray::number(i) +
                     ",0,0,0,0,";
    return lines;
}

inline QByteArray joinLines(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\n")
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineEnd;
    return bytes;
}

} // namespace PresetBytes
