#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QString>

//! Saves a favourite (0x1273 -> 0x1274).
class QEVUserAddFavoriteProtocol : public QEVProtocol {
public:
    qint64 authorId = 0;
    QString authorName;
    //! FavoriteType.
    qint8 type = 0;
    //! The saved item as JSON text.
    QString content;

    //! Id of the stored favourite (reply).
    qint64 favoriteID = 0;

    void clientPackImpl(QEVMessagePacket& packet) const override;
    void clientUnpackImpl(QEVMessagePacket& packet) override;
};
