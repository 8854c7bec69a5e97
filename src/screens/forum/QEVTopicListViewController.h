#pragma once

#include "screens/forum/QEVTopicRowsViewController.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QEVCommentLabel;
class QEVCommentView;
class QEVContentLabel;
class QEVGirdImageView;
class QEVImageView;
class QEVNoticeView;
class QEVTopicCardView;
class QEVTopicFavoriteMenu;
class QEVTopicListCell;
class QEVTopicPerformanceView;
class QLabel;
class QEVTimer;
class QEVTopicActionsController;
class QEVTopicListDataSource;
class QEVTopicModel;
class QPushButton;
struct QEVComment;
struct QEVForum;
struct QEVForumTopic;

//! The feed of one class board: its cover with the unread-comment bar under it, then every topic
//! of the board newest first, with pull-to-refresh and pages of ten. The class-board tab's root
//! when the user has exactly one board; pushed from the board list otherwise. Every change the
//! server confirms rebuilds all rows.
class QEVTopicListViewController : public QEVTopicRowsViewController {
    Q_OBJECT
public:
    static constexpr int kCoverHeight = 190;
    static constexpr int kNoticeBarTop = 195;
    static constexpr int kNoticeBarWidth = 130;
    static constexpr int kNoticeBarHeight = 35;
    //! The header with the notice bar under the cover: the whole bar, and below it the gap
    //! that lies above it.
    static constexpr int kHeaderHeightWithNotices =
        kNoticeBarTop + kNoticeBarHeight + (kNoticeBarTop - kCoverHeight);
    static constexpr int kCoverBadgeSide = 30;

    static int headerHeight(qint64 unreadCommentNotices);
    //! Paging stays on while the list (after a refresh) or the new page (after a load-more)
    //! holds more than 9 topics.
    static bool offersMoreAfter(qint64 topicCount) { return topicCount > 9; }

    explicit QEVTopicListViewController(std::shared_ptr<QEVForum> forum, QWidget* parent = nullptr);
    ~QEVTopicListViewController() override;

    //! The tab's root (a single board) has no back item; pushed from the board list it has.
    QEVBarButtonItem* leftBarButtonItem() override;
    //! "写话题", only with a board.
    QEVBarButtonItem* rightBarButtonItem() override;

    const std::shared_ptr<QEVForum>& forum() const { return m_forum; }
    QEVTopicListDataSource* dataSource() const { return m_dataSource.get(); }
    QEVImageView* headBgImageView();
    QEVNoticeView* noticeView();
    QWidget* headerView() override;
    QPushButton* coverButton() const;
    QWidget* coverEditBadge() const { return m_coverEditBadge; }

    QEVTableView* table() override;

    //! A tap on the cover: a manager chooses a new picture.
    void changeCover();
    //! Shows the picked picture at once and sends it once encoded on a worker thread.
    void setNewCover(const QImage& picture);
    //! "写话题" over the feed.
    void postTopic();
    //! Brings the notice bar up to date while the feed is on top of its tab.
    void updateNotices();
    //! Every row built anew from the model.
    void rebuild();

protected:
    // Long presses on a row's parts; the copy and favourite menus answer them.
    virtual void didLongPressTopicView(QEVContentLabel* label, QWidget* inView, const QString& text,
                                       const std::shared_ptr<QEVForumTopic>& topic)
    {
    }
    virtual void didLongPressPerformanceView(QLabel* pressed, QEVTopicPerformanceView* inView,
                                             const QString& text,
                                             const std::shared_ptr<QEVForumTopic>& topic)
    {
    }
    virtual void didlongPressGirdImageView(QEVImageView* pictureView, const QUrl& imageUrl,
                                           QEVGirdImageView* inView,
                                           const std::shared_ptr<QEVForumTopic>& topic)
    {
    }
    virtual void didlongPressShareView(QEVTopicCardView* card, const QUrl& shareUrl,
                                       QWidget* inView, const std::shared_ptr<QEVForumTopic>& topic)
    {
    }
    virtual void didlongPressPubShareView(QEVTopicCardView* card, const QUrl& shareUrl,
                                          QWidget* inView,
                                          const std::shared_ptr<QEVForumTopic>& topic)
    {
    }
    virtual void didLongPressView(QEVCommentLabel* row, QEVCommentView* view, const QString& text)
    {
    }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    QEVImageView* coverView() const override;

private:
    void connectModel();
    void connectCell(QEVTopicListCell* cell);
    void refreshed(const std::optional<QList<std::shared_ptr<QEVForumTopic>>>& topics);
    void loadedMore(const QList<std::shared_ptr<QEVForumTopic>>& page);
    //! The header's height follows the notice bar; the table takes it again.
    void handHeaderToTable();
    void showCover();
    void coverRefused(const QString& text);
    void endPostWait();
    //! The post's reply did not come in time: the parent is told, and its text is kept.
    void postTimedOut();
    void setObserving(bool observing);

    std::shared_ptr<QEVForum> m_forum;
    //! The copy and favourite menu of the rows' long presses.
    QEVTopicFavoriteMenu* m_favoriteMenu = nullptr;
    std::unique_ptr<QEVTopicListDataSource> m_dataSource;
    QPointer<QWidget> m_header;
    QPointer<QEVImageView> m_headBgImageView;
    QPointer<QPushButton> m_coverButton;
    QPointer<QWidget> m_coverEditBadge;
    QPointer<QEVNoticeView> m_noticeView;
    //! The cover shown before the last change, put back when the server refuses the new one.
    std::optional<QString> m_previousCover;
    std::unique_ptr<QEVTimer> m_postWait;
    //! What the last post held while the server has not taken it: the next "写话题" opens
    //! with it, and the server's taking it drops it.
    struct UnsentPost {
        QString text;
        QList<QImage> images;
    };
    std::optional<UnsentPost> m_unsentPost;
    bool m_observing = false;
};
