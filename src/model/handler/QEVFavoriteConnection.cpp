/*
 * Keeps one process-wide pointer to the connection in use and answers with a built-in offline
 * object while that pointer is null.
 */
#include "model/handler/QEVFavoriteConnection.h"

namespace {

class OfflineConnection final : public QEVFavoriteConnection {
public:
    bool isConnected() const override { return false; }
    quint64 getFavoriteListWithFavoriteID(qint64) override { return 0; }
    quint64 addFavoriteWithFavorite(const QEVFavorite&) override { return 0; }
    void delFavoriteWithFavoriteIDs(const QList<qint64>&) override { }
};

QEVFavoriteConnection*& installed()
{
    // Starts as null and is not owned: replacing the connection does not delete the previous one.
    static QEVFavoriteConnection* connection = nullptr;
    return connection;
}

} // namespace

QEVFavoriteConnection* QEVFavoriteConnection::current()
{
    static OfflineConnection offline;
    return installed() ? installed() : &offline;
}

void QEVFavoriteConnection::setCurrent(QEVFavoriteConnection* connection)
{
    installed() = connection;
}
