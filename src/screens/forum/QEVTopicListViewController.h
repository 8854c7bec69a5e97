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
class QEVPostTopicViewController;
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
    //! A post whose reply did not come in time: the server may hold it or not.
    static constexpr char kPostUnconfirmedText[] = "话题是否已发出暂不确定，稍后会自动确认";
    //! "写话题" after such a post, when the feed cannot say whether the server holds it.
    static constexpr char kPostUncheckedText[] = "暂时无法确认上次的话题是否已发出，请稍后再试";
    //! How many of the board's newest stored topics are searched for such a post.
    static constexpr int kPostLookBack = 30;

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
    //! "写话题" over the feed. Nothing while a post is on its way; after a post whose result is
    //! not known, the feed is asked first: a post the server holds is never offered again.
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
    //! The post's reply did not come in time: the parent is told that its result is not known
    //! yet, and its text is kept.
    void postTimedOut();
    //! Opens "写话题", with what the last post held while the server has not taken it.
    void openComposer();
    //! `composer` closes after a send: "写话题" takes no tap until it has gone and a double
    //! tap's interval has passed.
    void guardAfterSentComposer(QEVPostTopicViewController* composer);
    //! A refresh ended (`reachedServer`: the server answered it): a post on its way or of
    //! unknown result that the feed holds now is done; one the asked feed lacks is offered again.
    void settlePost(bool reachedServer);
    //! Whether the board's stored topics hold `m_unsentPost`, posted by the parent since.
    bool postLanded() const;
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
    //! The composer a send closes, while it slides away.
    QPointer<QEVPostTopicViewController> m_sentComposer;
    //! When that composer went (steady clock).
    std::optional<qint64> m_sentComposerGoneAt;
    //! What the last post held while the server has not taken it: the next "写话题" opens
    //! with it, and the server's taking it drops it.
    struct UnsentPost {
        QString text;
        QList<QImage> images;
        //! Its reply did not come in time: the server may hold it.
        bool unconfirmed = false;
        //! The board's newest stored topic when it was sent: the post, once it landed, is newer.
        qint64 newestBefore = 0;
    };
    std::optional<UnsentPost> m_unsentPost;
    //! "写话题" waits for the feed to say whether the post of unknown result landed.
    bool m_checkingPost = false;
    //! The refresh under way was refused or timed out: the list that ends it is the store's.
    bool m_refreshFailed = false;
    bool m_observing = false;
    //! Why the refresh under way could not reach the server, until its stored list shows.
    QString m_browseFailure;
};
