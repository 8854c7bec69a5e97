#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

#include <memory>
#include <optional>

struct QEVFavorite;

//! A page of the user's favourites (0x1271 -> 0x1272).
class QEVUserGetFavoriteListProtocol : public QEVProtocol {
public:
    //! Paging position kept by the favourites model.
    qint64 favoriteID = 0;
    //! 0 goes out as 20, and the property then keeps 20.
    mutable qint8 pageSize = 0;
    std::optional<QList<std::shared_ptr<QEVFavorite>>> favorites;

    //! One favourite record.
    static std::shared_ptr<QEVFavorite> favoriteWithPacket(QEVMessagePacket& packet);

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
