#include "model/handler/QEVFavoriteConnection.h"

namespace {

class OfflineConnection final : public QEVFavoriteConnection {
public:
    bool isConnected() const override { return false; }
    void getFavoriteListWithFavoriteID(qint64) override { }
    void addFavoriteWithFavorite(const QEVFavorite&) override { }
    void delFavoriteWithFavoriteIDs(const QList<qint64>&) override { }
};

QEVFavoriteConnection*& installed()
{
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
