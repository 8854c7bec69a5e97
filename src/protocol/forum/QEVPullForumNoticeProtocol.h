#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVNotice;

//! Pulls unread board notices (0x412B -> 0x412C).
class QEVPullForumNoticeProtocol : public QEVProtocol {
public:
    //! Most topic and comment notices wanted.
    qint8 topicCount = 10;
    qint8 commentCount = 10;

    qint32 topicRemain = 0;
    std::optional<QList<std::shared_ptr<QEVNotice>>> topicNotices;
    qint32 commentRemain = 0;
    std::optional<QList<std::shared_ptr<QEVNotice>>> commentNotices;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
