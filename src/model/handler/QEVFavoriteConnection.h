#pragma once

#include <QList>
#include <QtGlobal>

struct QEVFavorite;

//! What the favourites model sends through the server connection. The connection installs itself
//! with setCurrent(); until then (and in unit tests without one) a stand-in that is never
//! connected and sends nothing answers.
class QEVFavoriteConnection {
public:
    virtual ~QEVFavoriteConnection() = default;

    //! Socket connected and network reachable.
    virtual bool isConnected() const = 0;
    //! 0x1271: the page of favourites older than the cursor (0: the newest), 20 at most. The
    //! ticket its reply will carry; 0 when nothing was sent.
    virtual quint64 getFavoriteListWithFavoriteID(qint64 favoriteId) = 0;
    //! 0x1273: saves an item (author id and name, type, content); the answer names the new id.
    //! The ticket of its reply; 0 when nothing was sent.
    virtual quint64 addFavoriteWithFavorite(const QEVFavorite& favorite) = 0;
    //! 0x1275: deletes these favourites in one request.
    virtual void delFavoriteWithFavoriteIDs(const QList<qint64>& favoriteIds) = 0;

    //! The installed connection, or the offline stand-in.
    static QEVFavoriteConnection* current();
    //! Installs a connection that outlives its use here; nullptr restores the stand-in.
    static void setCurrent(QEVFavoriteConnection* connection);
};
