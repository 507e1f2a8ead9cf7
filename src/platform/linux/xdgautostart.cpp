// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/xdgautostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

const char kEntryName[] = "keyweave.desktop";

// The value of `key` in the [Desktop Entry] group, or an empty text. Of a key written twice, the
// later value counts, as for the desktop's own reader.
QString entryValue(const QString& contents, const QString& key)
{
    QString value;
    bool inMainGroup = false;
    const QStringList lines = contents.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == key)
            value = line.mid(equals + 1).trimmed();
    }
    return value;
}

} // namespace

XdgAutostart::XdgAutostart(const QString& autostartDirectory, const QString& program)
    : m_directory(autostartDirectory)
    , m_entry(QDir(autostartDirectory).filePath(QString::fromLatin1(kEntryName)))
    , m_programPath(program)
{}

bool XdgAutostart::isEnabled() const
{
    QFile file(m_entry);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString contents = QString::fromUtf8(file.readAll());
    return entryValue(contents, QStringLiteral("Hidden")) != QLatin1String("true") &&
           entryValue(contents, QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

Expected<void> XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile file(m_entry);
        if (file.exists() && !file.remove())
            return unexpected(
                QCoreApplication::translate("XdgAutostart", "Cannot remove %1: %2").arg(m_entry, file.errorString()));
        return {};
    }
    if (!QDir().mkpath(m_directory))
        return unexpected(QCoreApplication::translate("XdgAutostart", "Cannot create the folder %1").arg(m_directory));
    QSaveFile file(m_entry);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return unexpected(
            QCoreApplication::translate("XdgAutostart", "Cannot write %1: %2").arg(m_entry, file.errorString()));
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // Started at login it goes straight to the tray, as a plain start does.
    out << "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Keyweave\n"
           "Comment=Use the broadcast console as a programmable keyboard for playout software\n"
        << "Exec=" << execValue(m_programPath) << "\n"
        << "Icon=keyweave\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
    out.flush();
    if (!file.commit())
        return unexpected(
            QCoreApplication::translate("XdgAutostart", "Cannot write %1: %2").arg(m_entry, file.errorString()));
    return {};
}

QString XdgAutostart::execValue(const QString& program)
{
    // Exec quoting: inside double quotes, " ` $ and \ take a backslash. % is doubled everywhere,
    // as a field code would be read otherwise.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    QString value;
    for (const QChar c : program) {
        if (c == QLatin1Char('%'))
            value += QLatin1String("%%");
        else if (quote &&
                 (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            value += QLatin1Char('\\') + c;
        else
            value += c;
    }
    if (quote)
        value = QLatin1Char('"') + value + QLatin1Char('"');
    // Then the whole value is a desktop entry string, in which a backslash is written twice.
    return value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}
