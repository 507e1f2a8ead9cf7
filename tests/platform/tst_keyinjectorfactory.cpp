// Without an X display there is no way to type keys: the program must still get a
// backend, and the user a reason in plain words.
#include "platform/keyinjectorfactory.h"
#include "platform/unavailablekeyinjector.h"
#include "platform/x11/xtestkeyinjector.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {

QStringList warnings;

void recordWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings << message;
}

} // namespace

class tst_KeyInjectorFactory : public QObject
{
    Q_OBJECT

private slots:
    void withoutDisplayEventsAreDropped();
    void unreachableDisplayIsExplained();
};

void tst_KeyInjectorFactory::withoutDisplayEventsAreDropped()
{
    QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));

    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    KeyInjectorChoice choice = createKeyInjector();
    qInstallMessageHandler(previous);

    QVERIFY(choice.injector);
    QCOMPARE(choice.injector->name(), std::string("unavailable"));
    QCOMPARE(choice.problem, QStringLiteral("Keyweave cannot type keys: no X display is available (DISPLAY is not "
                                            "set). Start Keyweave inside your X11 desktop session."));
    QCOMPARE(warnings, QStringList{choice.problem});

    auto* unavailable = dynamic_cast<UnavailableKeyInjector*>(choice.injector.get());
    QVERIFY(unavailable);
    QCOMPARE(QString::fromStdString(unavailable->reason()), choice.problem);
    choice.injector->keyEvent(0xA2, false);
    choice.injector->keyEvent(0x53, false);
    choice.injector->keyEvent(0x53, true);
    choice.injector->keyEvent(0xA2, true);
    QCOMPARE(unavailable->droppedEvents(), std::size_t(4));
}

void tst_KeyInjectorFactory::unreachableDisplayIsExplained()
{
    if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X59")))
        QSKIP("an X server runs on display :59");
    std::string problem;
    QVERIFY(!XTestKeyInjector::open(":59", &problem));
    QVERIFY2(problem.find("the X display \":59\" cannot be reached") == 0, problem.c_str());
}

QTEST_GUILESS_MAIN(tst_KeyInjectorFactory)
#include "tst_keyinjectorfactory.moc"
