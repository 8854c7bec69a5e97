#pragma once

#include "model/models/QEVModel.h"

#include <QList>

#include <memory>

struct QEVFavorite;
class QEVReplyWait;
class QEVTimer;

//! The signed-in user's favourites, newest first as the server pages them: pages of twenty from
//! the server (the store keeps each page), or from the store while there is no connection; and
//! their removal, one or several in one request.
class QEVFavoriteModel : public QEVModel {
    Q_OBJECT
public:
    using FavoriteList = QList<std::shared_ptr<QEVFavorite>>;
    static constexpr int kPageSize = 20;
    //! A page read from the store is handed over after this delay, so the caller has returned.
    static constexpr int kOfflinePageDelayMs = 100;

    explicit QEVFavoriteModel(QObject* parent = nullptr);
    ~QEVFavoriteModel() override;

    //! The favourites shown, in page order.
    const FavoriteList& favorites() const { return m_favorites; }
    //! The paging cursor: the id of the last favourite taken in; 0 starts at the newest.
    qint64 favoriteID() const { return m_favoriteID; }

    //! Asks for the page after the cursor: from the server when connected, else from the store.
    //! A page that does not come from the server (not sent, the connection ended, no reply in
    //! time) comes from the store too, and pageFailed says why. While the server's first page is
    //! awaited, the stored one shows in its place (storedPageShown); the server's replaces it.
    void requestFavorites();
    //! Whether the list holds the stored first page while the server's is awaited.
    bool isShowingStoredPage() const { return m_showingStored; }
    //! Removes one favourite from the list, the store and the server. Nothing happens (false)
    //! for an index outside the list or without a connection: a deletion the server never hears
    //! of would come back with a later page.
    bool removeFavoriteAtIndex(int index);
    //! The same for several, sent in one request with the ids in ascending index order; indexes
    //! outside the list are skipped.
    bool removeFavoritesAtIndexes(const QList<int>& indexes);

    // Saving an item as a favourite, the same from the chat and from the class board.
    //! The author's name a new favourite carries: the user's own name for the user's items, else
    //! the address book's name of the author, else the name the item itself carries.
    static QString authorNameForFavorite(qint64 authorId, const QString& itemName);
    //! The note answering an accepted save: "已收藏", or for an id below 1 (the server held the
    //! item already) "该消息您已收藏过，请勿重复操作".
    static QString addFavoriteAnswerText(qint64 favoriteID);

Q_SIGNALS:
    //! A page was taken in (possibly empty), as it came: favourites deleted here while it was
    //! awaited are not shown.
    void responseFavorites(QEVFavoriteModel* model, const QEVFavoriteModel::FavoriteList& page);
    //! The stored first page is the list while the server's is awaited; the cursor stays at the
    //! start, so the page that comes next replaces it.
    void storedPageShown(QEVFavoriteModel* model);
    //! The page asked for came from the store instead of the server (handed over just before);
    //! `text` says why, in the app's words.
    void pageFailed(QEVFavoriteModel* model, const QString& text);
    //! The server refused a deletion of this model, with its text; the first page is being
    //! loaded again so the list shows what the server still holds.
    void deleteRefused(QEVFavoriteModel* model, const QString& text);

private:
    void respondsFavoriteList(const FavoriteList& page);
    void showStoredFirstPage();
    //! Takes in a page as it came, showing what of it is `kept`.
    void loadFavorites(const FavoriteList& page, const FavoriteList& kept);
    //! The store's page after the cursor, handed over once the caller has returned; then
    //! pageFailed with `text`.
    void loadStoredPage(const QString& text);
    void deleteAnswered(bool refused, const QString& text);

    FavoriteList m_favorites;
    qint64 m_favoriteID = 0;
    //! The store's page on its way (only one at a time).
    QEVTimer* m_offlinePage = nullptr;
    //! The server's page asked for.
    QEVReplyWait* m_pageWait = nullptr;
    //! Deletions sent and not yet answered.
    int m_pendingDeletes = 0;
    bool m_showingStored = false;
    //! Favourites deleted while a server page was awaited: that page may still hold them.
    QList<qint64> m_deletedWhileAwaited;
};
