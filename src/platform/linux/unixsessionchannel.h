// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/session/sessionchannel.h"

// The session channel as a Unix domain socket in $XDG_RUNTIME_DIR (or a folder of the user's own
// in the temporary folder); each side checks the other's user id.
class UnixSessionChannel final : public SessionChannel
{
public:
    UnixSessionChannel() = default;
    Q_DISABLE_COPY_MOVE(UnixSessionChannel)

    // $XDG_RUNTIME_DIR where it is set to an absolute path; otherwise a folder of the user's own in
    // the temporary folder, made with mode 0700 when it is missing.
    QString folder() const override;
    Expected<void, FolderProblem> checkFolder(const QString& path) const override;
    Expected<std::unique_ptr<SessionChannelServer>> listen(const QString& path) const override;
    SendResult send(const QString& path, const QByteArray& line, int timeoutMs, QString* why = nullptr) const override;
};
