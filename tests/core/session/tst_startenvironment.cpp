// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the program has a display to start on, judged from its arguments and environment as Qt
// would choose its platform; and the runtime folder it offers Qt.
#include "core/session/startenvironment.h"

#include "core/session/sessionchannel.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>

// How the test has the channel judge the folder: nothing for a private one.
using Judgement = std::optional<FolderProblem::Kind>;

namespace {

// A channel whose folder is given, judged as the test says.
class GivenFolderChannel final : public SessionChannel
{
public:
    // The folder and its judgement are fixed here, so the test decides both.
    GivenFolderChannel(QString folder, Judgement check)
        : m_folder(std::move(folder))
        , m_check(check)
    {}

    QString folder() const override { return m_folder; }
    // The path is ignored; an empty judgement accepts, any other kind refuses with a fixed
    // message.
    Expected<void, FolderProblem> checkFolder(const QString&) const override
    {
        if (!m_check)
            return {};
        return unexpected(FolderProblem{*m_check, QStringLiteral("as the test says")});
    }
    Expected<std::unique_ptr<SessionChannelServer>> listen(const QString&) const override
    {
        // provideRuntimeFolder is not expected to listen, so this only refuses.
        return unexpected("not used here");
    }
    // Always reports that nobody listens.
    SendResult send(const QString&, const QByteArray&, int, QString*) const override { return SendResult::NoListener; }

private:
    QString m_folder;
    Judgement m_check;
};

} // namespace

// Registered so that a judgement can be a column of the data table.
Q_DECLARE_METATYPE(Judgement)

class tst_StartEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void missingDisplay_data();
    void missingDisplay();
    void runtimeFolderForQt_data();
    void runtimeFolderForQt();
};

// Each row gives arguments, an environment as NAME=value and whether a display is reported
// missing.
void tst_StartEnvironment::missingDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<bool>("missing");

    QTest::newRow("nothing") << QStringList() << QStringList() << true;
    QTest::newRow("DISPLAY") << QStringList() << QStringList{"DISPLAY=:0"} << false;
    QTest::newRow("WAYLAND_DISPLAY") << QStringList() << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
    // Empty values count as no display at all.
    QTest::newRow("both empty") << QStringList() << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="} << true;
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << QStringList() << false;
    // The platform option is also accepted spelt with two dashes.
    QTest::newRow("--platform minimal") << QStringList{"--platform", "minimal"} << QStringList() << false;
    QTest::newRow("-platform xcb") << QStringList{"-platform", "xcb"} << QStringList() << true;
    // -display supplies the display that xcb needs.
    QTest::newRow("-platform xcb -display")
        << QStringList{"-platform", "xcb", "-display", ":1"} << QStringList() << false;
    // An empty display name counts as none.
    QTest::newRow("-display without a name") << QStringList{"-display", ""} << QStringList() << true;
    QTest::newRow("QT_QPA_PLATFORM offscreen") << QStringList() << QStringList{"QT_QPA_PLATFORM=offscreen"} << false;
    // Options after the colon do not change the platform, which is offscreen.
    QTest::newRow("QT_QPA_PLATFORM with options")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=offscreen:fontengine=freetype"} << false;
    QTest::newRow("QT_QPA_PLATFORM wayland") << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland-egl"} << true;
    // A list is missing a display only when every platform in it needs one.
    QTest::newRow("list of display platforms") << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland;xcb"} << true;
    QTest::newRow("list with one without") << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland;minimal"} << false;
    // The argument decides over the environment variable.
    QTest::newRow("-platform wins over QT_QPA_PLATFORM")
        << QStringList{"-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    // With no value, the option does not name a platform that needs no display.
    QTest::newRow("-platform without a value") << QStringList{"-platform"} << QStringList() << true;
}

void tst_StartEnvironment::missingDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, missing);

    // Starts empty rather than from this process's environment, so only the row's entries count.
    QProcessEnvironment env;
    for (const QString& entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const Expected<void> display = StartEnvironment::checkDisplay(QStringList{"keyweave"} + arguments, env);
    QCOMPARE(!display, missing);
    if (missing) {
        // It says what is missing and how to start all the same.
        const QString& problem = display.error();
        // The message must name both variables and the script to start with.
        QVERIFY2(problem.contains(QLatin1String("DISPLAY")) && problem.contains(QLatin1String("WAYLAND_DISPLAY")),
                 qPrintable(problem));
        QVERIFY2(problem.contains(QLatin1String("./run.sh")), qPrintable(problem));
    }
}

// Each row gives XDG_RUNTIME_DIR before, the mode of the candidate folder, the channel's judgement
// of it, and whether the variable is afterwards set to that folder.
void tst_StartEnvironment::runtimeFolderForQt_data()
{
    QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR before; null for unset
    QTest::addColumn<int>("mode");
    QTest::addColumn<Judgement>("check");
    QTest::addColumn<bool>("offered");

    QTest::newRow("unset, private folder") << QByteArray() << 0700 << Judgement() << true;
    QTest::newRow("relative, private folder") << QByteArray("run/user") << 0700 << Judgement() << true;
    // An absolute value already set is left as it is.
    QTest::newRow("absolute runtime folder stays") << QByteArray("/run/user/1") << 0700 << Judgement() << false;
    // Qt refuses any other mode with a warning: better none than that.
    QTest::newRow("readable by the group") << QByteArray() << 0750 << Judgement() << false;
    // Owner read and execute only: Qt would not use it either.
    QTest::newRow("not writable") << QByteArray() << 0500 << Judgement() << false;
    // The channel's refusal decides even though the mode is 0700.
    QTest::newRow("not the user's alone")
        << QByteArray() << 0700 << Judgement(FolderProblem::Kind::NotPrivate) << false;
    QTest::newRow("missing") << QByteArray() << 0700 << Judgement(FolderProblem::Kind::Missing) << false;
}

void tst_StartEnvironment::runtimeFolderForQt()
{
    QFETCH(QByteArray, runtime);
    QFETCH(int, mode);
    QFETCH(Judgement, check);
    QFETCH(bool, offered);

    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Kept apart from the value, so that unset and set-but-empty are restored as they were.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&]() {
        if (wasSet)
            qputenv("XDG_RUNTIME_DIR", saved);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("own"));
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(mode)), 0);
    // Declared after the folder, so it runs first and the temporary folder can still be removed.
    const auto writable = qScopeGuard([&]() { ::chmod(QFile::encodeName(folder).constData(), 0700); });
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);

    // Offers the folder only when it is accepted and no absolute runtime folder is already set.
    StartEnvironment::provideRuntimeFolder(GivenFolderChannel(folder, check));
    // If offered, the variable now holds the folder's encoded path; otherwise it is unchanged.
    QCOMPARE(qgetenv("XDG_RUNTIME_DIR"), offered ? QFile::encodeName(folder) : runtime);
}

QTEST_GUILESS_MAIN(tst_StartEnvironment)
#include "tst_startenvironment.moc"
