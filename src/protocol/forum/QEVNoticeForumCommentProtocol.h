#pragma once

#include "protocol/common/QEVProtocol.h"


#include <memory>

struct QEVNotice;

//! Push 0x4127: a comment notice.
class QEVNoticeForumCommentProtocol : public QEVProtocol {
public:
    //! Set only when the whole record was read.
    std::shared_ptr<QEVNotice> notice;

    //! One comment notice record (13 fields).
    static std::shared_ptr<QEVNotice> noticeWithPacket(QEVMessagePacket& packet);

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
