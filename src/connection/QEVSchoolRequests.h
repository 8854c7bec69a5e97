#pragma once

#include "connection/QEVConnectionRoom.h"

#include <QtGlobal>

class QEVCourseTableUpdateProtocol;
class QEVMessagePacket;
class QEVNoticeMessageListProtocol;
class QEVNoticeSendedMessageProtocol;
class QEVSafflowerRecordsProtocol;
class QEVSendNoticeMessageProtocol;

//! What the school keeps for a class and a child: the course table, the red flowers, and the
//! administrator notices a school master sends and reads. Requests whose reply a requester waits
//! for return the ticket the reply will carry (0: nothing was sent).
class QEVSchoolRequests : QEVConnectionRoom {
public:
    using QEVConnectionRoom::QEVConnectionRoom;

    quint64 courseTableSearchWithClassId(qint64 classId);
    //! 0x1129, a class's course table.
    quint64 courseTableUpdate(const QEVCourseTableUpdateProtocol& codec);
    void safflowerCount(qint64 parentId);
    //! 0x210D, a page of a child's red-flower records.
    quint64 safflowerRecords(const QEVSafflowerRecordsProtocol& codec);
    //! 0x6105, a page of administrator notices.
    quint64 getMasterNoticeMessageList(const QEVNoticeMessageListProtocol& codec);
    //! 0x6109, a page of the administrator notices sent.
    void getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol& codec);
    //! 0x6103, an administrator notice.
    void sendNoticeMessage(const QEVSendNoticeMessageProtocol& codec);

    // Replies and pushes.
    void processCourseTableSearch(QEVMessagePacket& packet);
    void processCourseTableUpdate(QEVMessagePacket& packet);
    void processSafflowerCount(QEVMessagePacket& packet);
    void processSafflowerRecords(QEVMessagePacket& packet);
    void processSendNoticeMessage(QEVMessagePacket& packet);
    void processMasterNoticeMessageList(QEVMessagePacket& packet);
    void processNoticeMessagePushed(QEVMessagePacket& packet);
    void processNoticeSendedMessage(QEVMessagePacket& packet);
};
