// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keyinjectorfactory.h"

#include "core/keyboard/unavailablekeyinjector.h"
#ifdef Q_OS_WIN
#include "platform/windows/windowskeyinjector.h"
#else
#include "platform/uinput/layoutkeymap.h"
#include "platform/uinput/uinputkeyinjector.h"
#include "platform/uinput/uinputlayout.h"
#include "platform/x11/xtestkeyinjector.h"
#endif

#include <QCollator>
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The QSettings key that storedKeyboardLayout reads and storeKeyboardLayout writes or removes.
const char kKeyKeyboardLayout[] = "KeyboardLayout";

// One way of typing keys: the backend, or null with the reason it cannot be used.
using BackendAttempt = std::unique_ptr<KeyInjector> (*)(const KeyboardSession& session, std::string* problem);

#ifdef Q_OS_WIN
// This attempt cannot fail, so it never fills the problem, and the loop in createKeyInjector ends
// at its first try.
std::unique_ptr<KeyInjector> tryWindows(const KeyboardSession&, std::string*)
{
    return std::make_unique<WindowsKeyInjector>();
}

std::vector<BackendAttempt> attemptsFor(const KeyboardSession&)
{
    return {tryWindows};
}
#else
std::unique_ptr<KeyInjector> tryXTest(const KeyboardSession& session, std::string* problem)
{
    return XTestKeyInjector::open(session.xDisplay.c_str(), problem);
}

std::unique_ptr<KeyInjector> tryUInput(const KeyboardSession& session, std::string* problem)
{
    // open fills `problem` when it returns null; the layout is attached only to an injector that
    // opened.
    std::unique_ptr<UInputKeyInjector> injector = UInputKeyInjector::open(session.uinputDevice, problem);
    if (injector) {
        // An empty chosenLayout stands for Automatic; the Wayland fields say whose keymap to ask
        // for it.
        UInputLayout::Sources sources;
        sources.chosenLayout = session.keyboardLayout;
        sources.wayland = session.wayland;
        sources.waylandDisplay = session.waylandDisplay;
        injector->useLayout(std::make_unique<UInputLayout>(sources));
    }
    return injector;
}

std::vector<BackendAttempt> attemptsFor(const KeyboardSession& session)
{
    std::vector<BackendAttempt> attempts;
    // uinput comes first in a Wayland session and last otherwise, never twice, and is left out
    // when uinputDevice is empty. For example, Wayland with a device gives uinput then XTest, X11
    // gives XTest then uinput, and an empty device gives XTest alone.
    if (session.wayland && !session.uinputDevice.empty())
        attempts.push_back(tryUInput);
    attempts.push_back(tryXTest);
    if (!session.wayland && !session.uinputDevice.empty())
        attempts.push_back(tryUInput);
    return attempts;
}
#endif

} // namespace

KeyboardSession KeyboardSession::fromEnvironment()
{
    KeyboardSession session;
    session.xDisplay = qEnvironmentVariable("DISPLAY").toStdString();
    session.wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
#ifndef Q_OS_WIN
    // Any non-empty value leaves uinputDevice empty, which drops uinput from attemptsFor.
    if (qEnvironmentVariableIsEmpty("KEYWEAVE_DISABLE_UINPUT"))
        session.uinputDevice = UInputKeyInjector::kDefaultDevice;
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
#endif
    // A default-constructed QSettings uses the application's organisation and application names,
    // so those decide where this value is read from.
    session.keyboardLayout = storedKeyboardLayout().toStdString();
    return session;
}

KeyInjectorChoice createKeyInjector()
{
    return createKeyInjector(KeyboardSession::fromEnvironment());
}

KeyInjectorChoice createKeyInjector(const KeyboardSession& session)
{
    KeyInjectorChoice choice;
    QStringList reasons;
    for (BackendAttempt attempt : attemptsFor(session)) {
        std::string reason;
        // Each attempt overwrites the injector, so a failed one leaves it null until a later
        // attempt succeeds.
        choice.injector = attempt(session, &reason);
        if (choice.injector) {
            std::string layout;
#ifndef Q_OS_WIN
            // Only uinput has a layout of its own; for every other backend the cast gives null and
            // the log line names just the backend.
            auto* uinput = dynamic_cast<UInputKeyInjector*>(choice.injector.get());
            if (uinput && uinput->layout())
                layout = ", layout " + uinput->layout()->description();
#endif
            qDebug("Typing keys through %s%s", choice.injector->name().c_str(), layout.c_str());
            // XWayland hands XTest keys to its own X clients, never to Wayland applications.
            if (session.wayland && choice.injector->name() == "XTest") {
                choice.problem = QCoreApplication::translate("KeyInjectorFactory",
                                                             "Keyweave types keys only into the X11 applications of "
                                                             "this Wayland session, not into Wayland applications.");
                // The reasons are non-empty only when uinput was tried before XTest and failed;
                // its reason then says why not every application is reached.
                if (!reasons.isEmpty())
                    choice.problem += QCoreApplication::translate("KeyInjectorFactory", " For all applications: ") +
                                      reasons.join(QLatin1Char(' '));
                qWarning("%s", qUtf8Printable(choice.problem));
            }
            return choice;
        }
        // The first reason follows the colon and keeps its case, and later ones start upper-case.
        // Two failures "a" and "b" read "Keyweave cannot type keys: a B".
        QString sentence = QString::fromStdString(reason);
        // Each reason is a sentence of its own after the first, which follows a colon.
        if (!reasons.isEmpty() && !sentence.isEmpty())
            sentence[0] = sentence[0].toUpper();
        reasons << sentence;
    }

    // Every attempt failed. The message lists each reason in the order tried, and the injector
    // becomes one that drops events, so it is never null.
    choice.problem = QCoreApplication::translate("KeyInjectorFactory", "Keyweave cannot type keys: ") +
                     reasons.join(QLatin1Char(' '));
    qWarning("%s", qUtf8Printable(choice.problem));
    choice.injector = std::make_unique<UnavailableKeyInjector>(choice.problem.toStdString());
    return choice;
}

QString storedKeyboardLayout()
{
    return QSettings().value(QString::fromLatin1(kKeyKeyboardLayout), QString()).toString();
}

void storeKeyboardLayout(const QString& layout)
{
    QSettings settings;
    // Automatic is stored as the key's absence, not as an empty value, and storedKeyboardLayout
    // then reads its empty default.
    if (layout.isEmpty())
        settings.remove(QString::fromLatin1(kKeyKeyboardLayout));
    else
        settings.setValue(QString::fromLatin1(kKeyKeyboardLayout), layout);
}

void applyKeyboardLayout(KeyInjector& injector, const QString& layout)
{
#ifdef Q_OS_WIN
    Q_UNUSED(injector);
    Q_UNUSED(layout);
#else
    // Any other backend, or a uinput injector without a layout, is left as it was.
    auto* uinput = dynamic_cast<UInputKeyInjector*>(&injector);
    if (uinput && uinput->layout())
        uinput->layout()->choose(layout.toStdString());
#endif
}

QVector<KeyboardLayoutOption> installedKeyboardLayouts()
{
    QVector<KeyboardLayoutOption> options;
#ifndef Q_OS_WIN
    // On Windows nothing is added, so the list stays empty.
    for (const InstalledLayout& layout : installedLayouts())
        options.append({QString::fromStdString(layout.name), QString::fromStdString(layout.description)});
    QCollator collator;
    // QCollator orders by the locale, and the stable sort keeps installedLayouts' order among
    // equal descriptions.
    std::stable_sort(options.begin(), options.end(), [&](const KeyboardLayoutOption& a, const KeyboardLayoutOption& b) {
        return collator.compare(a.description, b.description) < 0;
    });
#endif
    return options;
}
