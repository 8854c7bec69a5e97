#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVForumTopic;

//! Topic changes of a class board (0x4103 -> 0x4104).
class QEVForumBrowseProtocol : public QEVProtocol {
public:
    qint64 forumId = 0;
    //! 1 topics newer than topicId, 2 older ones.
    qint8 mode = 0;
    qint64 topicId = 0;
    //! Topic change records (id, SyncOperation, comment changes).
    std::optional<QList<std::shared_ptr<QEVForumTopic>>> topics;

    //! mode, a byte count and that many topic change records; shared with the personal page.
    using TopicList = QList<std::shared_ptr<QEVForumTopic>>;
    static void topicChangesWithPacket(QEVMessagePacket& packet, qint8& mode,
                                       std::optional<TopicList>& topics);

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
