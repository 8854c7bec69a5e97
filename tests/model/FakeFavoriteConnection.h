#pragma once

#include "entity/QEVFavorite.h"
#include "model/handler/QEVFavoriteConnection.h"

#include <QList>

namespace falen::test {

//! Records what the favourites model sends; installed for the lifetime of the object. Replies
//! are posted by the test.
class FakeFavoriteConnection final : public QEVFavoriteConnection {
public:
    FakeFavoriteConnection() { QEVFavoriteConnection::setCurrent(this); }
    ~FakeFavoriteConnection() override { QEVFavoriteConnection::setCurrent(nullptr); }

    bool connected = true;
    QList<qint64> pageRequests;
    QList<QList<qint64>> deletions;
    QList<QEVFavorite> saved;
    quint64 lastTicket = 0;

    bool isConnected() const override { return connected; }
    //! Each request sent gets the next ticket; none while not connected.
    quint64 getFavoriteListWithFavoriteID(qint64 favoriteId) override
    {
        pageRequests << favoriteId;
        return connected ? ++lastTicket : 0;
    }
    quint64 addFavoriteWithFavorite(const QEVFavorite& favorite) override
    {
        saved << favorite;
        return connected ? ++lastTicket : 0;
    }
    void delFavoriteWithFavoriteIDs(const QList<qint64>& ids) override { deletions << ids; }
};

} // namespace falen::test
