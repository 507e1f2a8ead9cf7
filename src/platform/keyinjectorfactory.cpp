#include "platform/keyinjectorfactory.h"

#include "platform/unavailablekeyinjector.h"
#ifdef Q_OS_WIN
#include "platform/windows/windowskeyinjector.h"
#else
#include "platform/x11/xtestkeyinjector.h"
#endif

#include <QStringList>
#include <QtGlobal>

#include <string>

namespace {

// One way of typing keys: the backend, or null with the reason it cannot be used.
using BackendAttempt = std::unique_ptr<KeyInjector> (*)(std::string* problem);

#ifdef Q_OS_WIN
std::unique_ptr<KeyInjector> tryWindows(std::string*)
{
    return std::make_unique<WindowsKeyInjector>();
}

const BackendAttempt kAttempts[] = {tryWindows};
#else
std::unique_ptr<KeyInjector> tryXTest(std::string* problem)
{
    return XTestKeyInjector::open(nullptr, problem);
}

const BackendAttempt kAttempts[] = {tryXTest};
#endif

} // namespace

KeyInjectorChoice createKeyInjector()
{
    KeyInjectorChoice choice;
    QStringList reasons;
    for (BackendAttempt attempt : kAttempts) {
        std::string reason;
        choice.injector = attempt(&reason);
        if (choice.injector) {
            qDebug("Typing keys through %s", choice.injector->name().c_str());
            return choice;
        }
        reasons << QString::fromStdString(reason);
    }

    choice.problem = QStringLiteral("Keyweave cannot type keys: ") + reasons.join(QLatin1Char(' '));
    qWarning("%s", qUtf8Printable(choice.problem));
    choice.injector = std::make_unique<UnavailableKeyInjector>(choice.problem.toStdString());
    return choice;
}
