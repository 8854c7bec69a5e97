#pragma once

#include <QString>

class QEVMessagePacket;

//! One receiver's delivery state of a sent mass message.
struct QEVMessageStatus {
    qint64 messageID = 0;
    //! User id.
    qint64 receiver = 0;
    bool isReceived = false;
    //! MessageReplyState.
    qint64 isReply = 0;
    //! The quick reply's text; empty when there is none.
    QString content;

    void read(QEVMessagePacket& packet);
};
