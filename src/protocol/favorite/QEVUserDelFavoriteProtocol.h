#pragma once

#include "protocol/common/QEVProtocol.h"

#include <QList>

//! Deletes favourites (0x1275 -> 0x1276, result only).
class QEVUserDelFavoriteProtocol : public QEVProtocol {
public:
    QList<qint64> favoriteIDs;

    void clientPackImpl(QEVMessagePacket& packet) const override;
};
