// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/application.h"

#include "config-keyweave.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace Application {

namespace {
// Together with the application name, these decide where the settings are stored.
const char kOrganizationName[] = "Keyweave";
const char kOrganizationDomain[] = "keyweave.local";
} // namespace

void setIdentity()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(kOrganizationDomain));
    QCoreApplication::setApplicationName(QString::fromLatin1(kKeyweaveApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kKeyweaveVersion));
    // The window is hidden most of the time; closing a message box while it is hidden must not
    // end the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

} // namespace Application
