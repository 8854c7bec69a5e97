#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVForum;

//! The user's class boards (bare request 0x4101 -> 0x4102).
class QEVForumListProtocol : public QEVProtocol {
public:
    //! In wire order; an empty list for a count of 0, absent when the body ended inside it.
    std::optional<QList<std::shared_ptr<QEVForum>>> forums;

    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
