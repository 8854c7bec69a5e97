/*
 * Keeps a paged list of favourites, filled from the server while connected and from the store
 * otherwise, and deletes entries in both. A request carries the cursor m_favoriteID; the server's
 * answer comes back through the notification center, is written to the store and ends in
 * loadFavorites, where store pages arrive too after a short timer. Deletions take effect locally
 * at once, and a refused one resets the cursor and loads the first page again. Ids deleted while a
 * server page is awaited are remembered, so that page cannot bring them back.
 */
#include "model/models/QEVFavoriteModel.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVFavorite.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVTimer.h"
#include "model/QEVReplyWait.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVFavoriteConnection.h"
#include "store/QEVSQLiteHandler.h"

#include <algorithm>

QEVFavoriteModel::QEVFavoriteModel(QObject* parent)
    : QEVModel(parent)
    , m_pageWait(new QEVReplyWait(this))
{
    // The store is read from the same cursor, so the list goes on where the server's page would
    // have.
    connect(m_pageWait, &QEVReplyWait::failed, this,
            [this](const QString& text) { loadStoredPage(text); });
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVGetFavoriteListNotification), this,
                    [this](const QVariant& object) {
                        // The wait ends before the page is taken in: a slot on responseFavorites
                        // may ask for the next page, and finishing afterwards would end that new
                        // wait.
                        m_pageWait->finish();
                        respondsFavoriteList(object.value<FavoriteList>());
                    });
    center->observe(QString::fromLatin1(QEVGetFavoriteListFaildNotification), this,
                    [this](const QVariant&) {
                        // List and cursor stay as they are, so the next request asks for the same
                        // page again.
                        m_pageWait->finish();
                        Q_EMIT modelFailed(this);
                    });
    center->observe(QString::fromLatin1(QEVDelFavoriteNotification), this,
                    [this](const QVariant&) { deleteAnswered(false, QString()); });
    center->observe(QString::fromLatin1(QEVDelFavoriteFaildNotification), this,
                    [this](const QVariant& object) { deleteAnswered(true, object.toString()); });
}

QEVFavoriteModel::~QEVFavoriteModel() = default;

void QEVFavoriteModel::requestFavorites()
{
    QEVFavoriteConnection* connection = QEVFavoriteConnection::current();
    if (connection->isConnected()) {
        m_deletedWhileAwaited.clear();
        m_pageWait->start(connection->getFavoriteListWithFavoriteID(m_favoriteID));
        // A server that is slow to answer leaves no empty screen: what was fetched before shows.
        if (m_pageWait->isWaiting() && m_favoriteID == 0 && m_favorites.isEmpty())
            showStoredFirstPage();
        return;
    }
    loadStoredPage(QString::fromUtf8(QEVReplyWait::kNotConnectedText));
}

void QEVFavoriteModel::showStoredFirstPage()
{
    m_favorites = QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(0, kPageSize);
    if (m_favorites.isEmpty())
        return;
    m_showingStored = true;
    Q_EMIT storedPageShown(this);
}

void QEVFavoriteModel::loadStoredPage(const QString& text)
{
    // One store page at a time: a second request before it arrives would read the same page.
    if (m_offlinePage)
        return;
    const FavoriteList page =
        QEVSQLiteHandler::handler().queryFavoriteWithFavoriteID(m_favoriteID, kPageSize);
    m_offlinePage = new QEVTimer(this);
    m_offlinePage->setSingleShot(true);
    connect(m_offlinePage, &QEVTimer::timeout, this, [this, page, text] {
        // The timer is still emitting here, so it is deleted later. The pointer is cleared before
        // the page is handed over, or a slot asking for the next store page would be turned away
        // by the guard above.
        m_offlinePage->deleteLater();
        m_offlinePage = nullptr;
        loadFavorites(page, page);
        if (!text.isEmpty())
            Q_EMIT pageFailed(this, text);
    });
    m_offlinePage->start(kOfflinePageDelayMs);
}

void QEVFavoriteModel::respondsFavoriteList(const FavoriteList& page)
{
    // Deleted here after the page was asked for: the server still had them when it answered.
    FavoriteList kept = page;
    kept.removeIf([this](const std::shared_ptr<QEVFavorite>& favorite) {
        return favorite && m_deletedWhileAwaited.contains(favorite->favoriteID);
    });
    m_deletedWhileAwaited.clear();
    // Storing the whole page would put back records that removeFavoritesAtIndexes has just deleted
    // from the store.
    QEVSQLiteHandler::handler().insertFavoriteWithFavorites(kept);
    loadFavorites(page, kept);
}

void QEVFavoriteModel::loadFavorites(const FavoriteList& page, const FavoriteList& kept)
{
    m_showingStored = false;
    // This tests the cursor the page follows, so it must run before the cursor moves. From 0, a
    // page ending in id 71 replaces the list and sets the cursor to 71; the next page is appended.
    // An empty page sets it back to 0, so the request after that starts over.
    if (m_favoriteID != 0)
        m_favorites.append(kept);
    else
        m_favorites = kept;
    // The cursor and the paging follow the page as it came.
    m_favoriteID = page.isEmpty() ? 0 : page.last()->favoriteID;
    Q_EMIT responseFavorites(this, page);
}

bool QEVFavoriteModel::removeFavoriteAtIndex(int index)
{
    return removeFavoritesAtIndexes({index});
}

bool QEVFavoriteModel::removeFavoritesAtIndexes(const QList<int>& indexes)
{
    QList<int> rows;
    // Repeated indexes are dropped too: removing the same row twice would take its neighbour as
    // well.
    for (const int index : indexes) {
        if (index >= 0 && index < m_favorites.size() && !rows.contains(index))
            rows << index;
    }
    // Checked before anything is deleted, so false means that list and store are unchanged.
    QEVFavoriteConnection* connection = QEVFavoriteConnection::current();
    if (rows.isEmpty() || !connection->isConnected())
        return false;
    std::sort(rows.begin(), rows.end());
    QList<qint64> ids;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    for (const int row : rows) {
        ids << m_favorites.at(row)->favoriteID;
        store.deleteFavoriteWithFavoriteID(ids.last());
    }
    if (m_pageWait->isWaiting())
        m_deletedWhileAwaited << ids;
    // Counts requests, not favourites: deleting three in one call adds 1, matched by one answer in
    // deleteAnswered.
    ++m_pendingDeletes;
    connection->delFavoriteWithFavoriteIDs(ids);
    // Removed from the back so the remaining indexes stay valid: for rows 1 and 3, taking 3 first
    // leaves row 1 in place.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        m_favorites.removeAt(*it);
    return true;
}

void QEVFavoriteModel::deleteAnswered(bool refused, const QString& text)
{
    // Only the answers to this model's own deletions concern it.
    if (m_pendingDeletes == 0)
        return;
    --m_pendingDeletes;
    if (!refused)
        return;
    Q_EMIT deleteRefused(this, text);
    // With the cursor at 0 the reloaded page replaces the list instead of being appended to it.
    m_favoriteID = 0;
    requestFavorites();
}

QString QEVFavoriteModel::authorNameForFavorite(qint64 authorId, const QString& itemName)
{
    const QEVSetting* setting = QEVSetting::sharedSetting();
    if (authorId == setting->userId())
        return setting->shownName();
    // A contact that is found decides the name, even an empty one.
    if (const auto contact = QEVContactDataHandler::handler()->getContact(authorId))
        return contact->contactName;
    return itemName;
}

QString QEVFavoriteModel::addFavoriteAnswerText(qint64 favoriteID)
{
    return favoriteID >= 1 ? QStringLiteral("已收藏")
                           : QStringLiteral("该消息您已收藏过，请勿重复操作");
}
