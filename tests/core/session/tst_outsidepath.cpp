// SPDX-License-Identifier: GPL-3.0-or-later
// File names from outside the program are file-system paths, whatever Qt would make of them.
#include "core/session/outsidepath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_OutsidePath : public QObject
{
    Q_OBJECT

private slots:
    void absolute_data();
    void absolute();
    void isAbsolute_data();
    void isAbsolute();
    void nameWithAColonOpensTheFile();
};

// Each row gives a name, the folder it is relative to and the absolute path expected; rows with a
// relative or empty folder expect it under the current directory.
void tst_OutsidePath::absolute_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("path");

    const QString cwd = QDir::currentPath();
    const QString w = QStringLiteral("/w");
    // An empty name gives an empty path, which absolute() then does not test with isAbsolute.
    QTest::newRow("empty") << QString() << w << QString();
    QTest::newRow("relative") << "a.kwp" << w << "/w/a.kwp";
    QTest::newRow("colon first") << ":x.kwp" << w << "/w/:x.kwp";
    QTest::newRow("colon slash") << ":/x.kwp" << w << "/w/:/x.kwp";
    // ".." removes the colon segment, leaving y.kwp under /w.
    QTest::newRow("colon, then up") << ":x/../y.kwp" << w << "/w/y.kwp";
    QTest::newRow("absolute, cleaned") << "/abs/./b/../c.kwp" << w << "/abs/c.kwp";
    // From /w, three ".." steps stop at the root: /x.kwp.
    QTest::newRow("never above the root") << "../../../x.kwp" << w << "/x.kwp";
    QTest::newRow("absolute above the root") << "/../x.kwp" << w << "/x.kwp";
    // ".." from /w is the root itself.
    QTest::newRow("up to the root") << ".." << w << "/";
    // The trailing slash is not kept.
    QTest::newRow("folder with a slash") << "shows/" << w << "/w/shows";
    QTest::newRow("blanks and letters") << "Ünïcode show, 2.kwp" << w << "/w/Ünïcode show, 2.kwp";
    QTest::newRow("dash") << "-" << w << "/w/-";
    // A relative folder is itself resolved against the current directory.
    QTest::newRow("relative folder") << "a.kwp"
                                     << "sub" << cwd + "/sub/a.kwp";
    QTest::newRow("folder with a colon first") << "a.kwp"
                                               << ":sub" << cwd + "/:sub/a.kwp";
    // An empty folder means the current directory.
    QTest::newRow("no folder: the working directory") << ":a.kwp" << QString() << cwd + "/:a.kwp";
}

// Besides the expected path, every non-empty result must itself count as absolute.
void tst_OutsidePath::absolute()
{
    QFETCH(QString, name);
    QFETCH(QString, directory);
    QFETCH(QString, path);

    QCOMPARE(OutsidePath::absolute(name, directory), path);
    if (!path.isEmpty())
        QVERIFY(OutsidePath::isAbsolute(path));
}

// Only a path starting with '/' and without a NUL counts as absolute; colon names, relative and
// empty names do not.
void tst_OutsidePath::isAbsolute_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("absolute");

    QTest::newRow("absolute") << "/srv/a.kwp" << true;
    QTest::newRow("resource") << ":/resources/png/logo.png" << false;
    QTest::newRow("colon first") << ":a.kwp" << false;
    QTest::newRow("relative") << "a.kwp" << false;
    QTest::newRow("empty") << QString() << false;
    // A NUL inside an otherwise absolute path makes it not absolute.
    QTest::newRow("with a NUL") << QStringLiteral("/srv/a") + QChar(0) + QStringLiteral(".kwp") << false;
}

void tst_OutsidePath::isAbsolute()
{
    QFETCH(QString, path);
    QFETCH(bool, absolute);

    QCOMPARE(OutsidePath::isAbsolute(path), absolute);
}

// Creates a real file named ":show.kwp" and checks that the path built for that name reaches it on
// disk.
void tst_OutsidePath::nameWithAColonOpensTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.path() + QStringLiteral("/:show.kwp"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    const QString path = OutsidePath::absolute(QStringLiteral(":show.kwp"), dir.path());
    QVERIFY2(QFile::exists(path), qPrintable(path));
}

QTEST_GUILESS_MAIN(tst_OutsidePath)
#include "tst_outsidepath.moc"
