// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/session/sessionchannel.h"

// The session channel through Qt's local sockets: a named pipe on Windows, opened to the user's
// own account only (UserAccessOption), which stands in for the Unix side's check of the peer's
// user id.
class LocalSessionChannel final : public SessionChannel
{
public:
    LocalSessionChannel() = default;
    Q_DISABLE_COPY_MOVE(LocalSessionChannel)

    // The user's runtime location, else the temporary folder: folders of the user's own profile.
    QString folder() const override;
    Expected<void, FolderProblem> checkFolder(const QString& path) const override;
    Expected<std::unique_ptr<SessionChannelServer>> listen(const QString& path) const override;
    SendResult send(const QString& path, const QByteArray& line, int timeoutMs, QString* why = nullptr) const override;
};
