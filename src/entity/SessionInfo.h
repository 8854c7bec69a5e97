#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>
#include <optional>

//! One cloud-history session of the server: a person, class group or custom group the user has
//! talked with. Only index, type and conversation are stored.
struct SessionInfo {
    //! The signed-in user when the session was made or read.
    qint64 userId = 0;
    //! Position within its list of the server's session reply.
    qint64 sessionIndex = 0;
    //! SessionType 0, 1 or 2.
    qint8 sessionType = 0;
    //! The local conversation holding the session's messages; -1 while none.
    qint64 topicId = 0;
    //! Participants as the server listed them; none when read from the store.
    std::optional<QList<qint64>> receiverIds;
};

using SessionInfoPtr = std::shared_ptr<SessionInfo>;
