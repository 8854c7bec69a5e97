#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVMasterMessage;

//! A page of received administrator notices (0x6105 -> 0x6106).
class QEVNoticeMessageListProtocol : public QEVProtocol {
public:
    //! 1 the newest page, 2 the page older than msgId.
    qint8 mode = 1;
    qint64 msgId = 0;
    qint8 count = 10;
    std::optional<QList<std::shared_ptr<QEVMasterMessage>>> messages;

    //! One administrator-notice record.
    static std::shared_ptr<QEVMasterMessage> masterMessageWithPacket(QEVMessagePacket& packet);

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
