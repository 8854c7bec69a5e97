#pragma once

#include "entity/QEVFavorite.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QEVCommentLabel;
class QEVCommentView;
class QEVContentLabel;
class QEVGirdImageView;
class QEVImageView;
class QEVReplyWait;
class QEVTopicCardView;
class QEVTopicListCell;
class QEVTopicPerformanceView;
class QEVViewController;
class QLabel;
struct QEVForumTopic;
class QUrl;

//! The edit menu of a class-board topic row's long presses: "复制" for a text or a comment,
//! "收藏" for the text, a picture or a card, which saves the item on the server and answers with
//! the host screen's note ("已收藏", "该消息您已收藏过，请勿重复操作" or "收藏失败").
class QEVTopicFavoriteMenu : public QObject {
    Q_OBJECT
public:
    explicit QEVTopicFavoriteMenu(QEVViewController* host);
    ~QEVTopicFavoriteMenu() override;

    //! Follows the long presses of a row.
    void attachToCell(QEVTopicListCell* cell);

    //! What "复制" copies, and what "收藏" sends.
    const QString& tempText() const { return m_tempText; }
    const QEVFavorite& favorite() const { return m_favorite; }
    std::shared_ptr<QEVForumTopic> currentTopic() const { return m_currentTopic.lock(); }

    // The long presses the row reports.
    void didLongPressTopicView(QEVContentLabel* label, QWidget* inView, const QString& text,
                               const std::shared_ptr<QEVForumTopic>& topic);
    void didLongPressPerformanceView(QLabel* pressed, QEVTopicPerformanceView* inView,
                                     const QString& text,
                                     const std::shared_ptr<QEVForumTopic>& topic);
    void didlongPressGirdImageView(QEVImageView* pictureView, const QUrl& imageUrl,
                                   QEVGirdImageView* inView,
                                   const std::shared_ptr<QEVForumTopic>& topic);
    void didlongPressShareView(QEVTopicCardView* card, const QUrl& shareUrl, QWidget* inView,
                               const std::shared_ptr<QEVForumTopic>& topic);
    void didlongPressPubShareView(QEVTopicCardView* card, const QUrl& shareUrl, QWidget* inView,
                                  const std::shared_ptr<QEVForumTopic>& topic);
    void didLongPressView(QEVCommentLabel* row, QEVCommentView* view, const QString& text);

    void goCopy();
    void goFavorite();

private:
    void showMenu(QWidget* pressed, bool copy, bool favorite);
    void fillFavorite(const std::shared_ptr<QEVForumTopic>& topic, FavoriteType type,
                      const QString& content);
    void answered(bool added, qint64 favoriteID);

    QPointer<QEVViewController> m_host;
    QString m_tempText;
    QEVFavorite m_favorite;
    std::weak_ptr<QEVForumTopic> m_currentTopic;
    //! Saves sent and not yet answered: only their answers are this menu's.
    int m_pendingSaves = 0;
    //! The last save sent, until the service answers it.
    QEVReplyWait* m_saveWait = nullptr;
};
