#pragma once

#include "entity/QEVMasterMessage.h"
#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

class QEVMessage;

//! Pushed chat messages (0x2103) and pushed administrator notices (0x6107).
class QEVPushMessageProtocol : public QEVProtocol {
public:
    qint64 receiver = 0;
    //! Set only when every record was read; absent for an empty push.
    std::optional<QList<std::shared_ptr<QEVMessage>>> messages;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
    //! A pushed administrator notice's records as notices: id, author, text and receive time.
    QList<QEVMasterMessage> masterMessages() const;

    //! One message record; its time keeps the milliseconds. The pull and history pages read
    //! their records with it too.
    static std::shared_ptr<QEVMessage> messageWithPacket(QEVMessagePacket& packet);
    //! A byte count, then that many message records; absent for a count of 0 or less.
    static std::optional<QList<std::shared_ptr<QEVMessage>>> messagesWithPacket(
        QEVMessagePacket& packet);
};
