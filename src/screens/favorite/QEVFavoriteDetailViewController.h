#pragma once

#include "ui/QEVTableViewController.h"

#include <QPointer>

#include <memory>

class QEVFavoriteDetailView;
class QEVImageView;
struct QEVFavorite;

//! "收藏内容": one favourite in a one-row table, and what its bubble asks for: a text's link in
//! the browser, a number to call, the full-size picture, the saved link's page. Leaving the
//! screen stops the voice.
class QEVFavoriteDetailViewController : public QEVTableViewController {
    Q_OBJECT
public:
    explicit QEVFavoriteDetailViewController(const QEVFavorite& favorite,
                                             QWidget* parent = nullptr);
    ~QEVFavoriteDetailViewController() override;

    const QEVFavorite& favorite() const { return *m_favorite; }
    QEVFavoriteDetailView* favoriteView();
    QEVTableView* table() override;

    int numberOfRowsInSection(QEVTableView* tableView, int section) override;
    QEVTableViewCell* cellForRowAtIndexPath(QEVTableView* tableView,
                                            const QEVIndexPath& indexPath) override;
    qreal heightForRowAtIndexPath(QEVTableView* tableView, const QEVIndexPath& indexPath) override;

    // What the bubble asks for.
    void didSelectLinkWithURL(const QString& url);
    void didSelectNumberWithTel(const QString& number);
    void didSelectImageView(QEVImageView* imageView);
    void didSelectShareURL(const QString& url, bool hasUserInfo);
    void didRelayoutView();

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    //! (0, 0, W, screen height − 20 − 44 − 44).
    QRect tableRect() const;

    std::shared_ptr<const QEVFavorite> m_favorite;
    QPointer<QEVTableView> m_table;
    QPointer<QEVFavoriteDetailView> m_favoriteView;
};
