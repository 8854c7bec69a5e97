#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVForumTopic;

//! Full topics by id (0x4121 -> 0x4122).
class QEVForumGetTopicProtocol : public QEVProtocol {
public:
    //! At most 127: the count travels in one byte.
    QList<qint64> topicIds;
    qint8 mode = 0;
    std::optional<QList<std::shared_ptr<QEVForumTopic>>> topics;

    //! One full topic record with its pictures, comments and likes.
    static std::shared_ptr<QEVForumTopic> topicWithPacket(QEVMessagePacket& packet);

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
