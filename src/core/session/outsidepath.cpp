// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/outsidepath.h"

#include <QDir>

namespace OutsidePath {

namespace {

// The length of the root part of an absolute path with '/' separators ("/", "C:/", "//"), or 0.
int rootLength(const QString& path)
{
#ifdef Q_OS_WIN
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('/')) {
        const char drive = path.at(0).toLatin1();
        if ((drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z'))
            return 3;
    }
    if (path.startsWith(QLatin1String("//")))
        return 2;
    return 0;
#else
    return path.startsWith(QLatin1Char('/')) ? 1 : 0;
#endif
}

} // namespace

bool isAbsolute(const QString& path)
{
    return !path.contains(QChar(0)) && rootLength(QDir::fromNativeSeparators(path)) > 0;
}

QString absolute(const QString& name, const QString& directory)
{
    if (name.isEmpty())
        return QString();
    QString path = QDir::fromNativeSeparators(name);
    if (rootLength(path) == 0) {
        // Joined as text: QDir would keep a name that begins with ':' as it is.
        QString base = QDir::fromNativeSeparators(directory);
        if (rootLength(base) == 0)
            base = QDir::currentPath() + QLatin1Char('/') + base;
#ifdef Q_OS_WIN
        // "\show.kwp" is on the drive of the folder it is taken from.
        if (path.startsWith(QLatin1Char('/')))
            path = base.left(rootLength(base) - 1) + path;
        else
#endif
            path = base + QLatin1Char('/') + path;
    }
    path = QDir::cleanPath(path);
    // cleanPath keeps ".." that climbs above the root; in the file system the root is its own parent.
    const int root = rootLength(path);
    while (path.midRef(root).startsWith(QLatin1String("../")))
        path.remove(root, 3);
    if (path.midRef(root) == QLatin1String(".."))
        path.truncate(root);
    return path;
}

} // namespace OutsidePath
