// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/mapping/cdatabase.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Preset files as bytes for the tests: reading and writing them whole, mappings whose every entry
// differs from the others (as preset lines and in a database), and a whole mapping as text to
// compare.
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

// Gives every entry distinct contents, so that any change by a load shows.
inline void fillDistinct(CDatabase& db)
{
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        db.setPressedAction({50 + i, 0, i % 5, i % 2 == 0 ? ReleasePress : PressRelease}, i);
        db.setPressedDescription(QStringLiteral("before %1").arg(i), i);
        db.setReleasedAction({0, 60 + i, 0, i % 3 == 0 ? ReleasePress : PressRelease}, i);
        db.setReleasedDescription(QStringLiteral("after %1").arg(i), i);
    }
}

// Every field of every entry, kSnapshotFieldsPerEntry each, for comparing whole databases or
// showing that nothing was written anywhere.
constexpr int kSnapshotFieldsPerEntry = 11;

inline QStringList snapshot(const CDatabase& db)
{
    QStringList fields;
    for (int i = 0; i < CDatabase::kEntryCount; ++i) {
        fields << QString::number(db.pressedKey1(i)) << QString::number(db.pressedKey2(i))
               << QString::number(db.pressedKey3(i)) << QString::number(db.pressedOrder(i)) << db.pressedDescription(i)
               << QString::number(db.releasedKey1(i)) << QString::number(db.releasedKey2(i))
               << QString::number(db.releasedKey3(i)) << QString::number(db.releasedOrder(i))
               << db.releasedDescription(i) << db.sourceName(i);
    }
    return fields;
}

inline QByteArray joinLines(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\n")
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineEnd;
    return bytes;
}

} // namespace PresetBytes
