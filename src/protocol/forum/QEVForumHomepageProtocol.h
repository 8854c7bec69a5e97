#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVForumTopic;

//! Topic changes of a user's personal page (0x4115 -> 0x4116).
class QEVForumHomepageProtocol : public QEVProtocol {
public:
    //! The boards of the signed-in user.
    QList<qint64> forumIds;
    qint8 mode = 0;
    qint64 topicId = 0;
    //! Owner of the page.
    qint64 userId = 0;
    std::optional<QList<std::shared_ptr<QEVForumTopic>>> topics;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
