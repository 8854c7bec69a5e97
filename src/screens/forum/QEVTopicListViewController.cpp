/*
 * Shows one class board as a scrolling list of topics under a cover picture, and lets the user
 * publish a topic or, as manager, change the cover. Rows come from the topic model: its signals
 * end in rebuild(), which refills the data source and then the table. A refresh does more than
 * fill rows: settlePost() also uses it to find out whether a post without a reply reached the
 * server. That post lives in m_unsentPost, while m_postWait and m_checkingPost tell which wait is
 * running. A cover change shows locally first and is undone from m_previousCover if the server
 * refuses it.
 */
#include "screens/forum/QEVTopicListViewController.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVNoticeDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "model/models/QEVTopicModel.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/common/QEVClaimedReply.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVPostTopicViewController.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCardView.h"
#include "screens/forum/QEVTopicFavoriteMenu.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicMsgListViewController.h"
#include "screens/forum/QEVTopicPerformanceView.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVCommentLabel.h"
#include "ui/QEVContentLabel.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLayoutView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVNoticeView.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QThreadPool>

#include <algorithm>

namespace {

void logEvent(const char* name)
{
    QEVPlatform::analytics()->event(QString::fromLatin1(name));
}

// A cover changed on this device is kept as the path of its file in the media folder until a
// board list brings the server's address. The field comes from the server too: a path elsewhere
// is never read.
bool isLocalCover(const QString& cover)
{
    return QFileInfo(cover).isAbsolute() && Utils::isMediaCacheFile(cover);
}

// The picture under a file name that need not tell its format.
QImage readLocalPicture(const QString& path)
{
    // A file that cannot be read gives a null image, which showCover() replaces with the
    // placeholder.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// The new cover's bytes for the server, and the file that shows it here: the picture as JPEG
// at full quality written to `path`, then read back and encoded as WebP.
std::optional<QByteArray> encodeCover(const QImage& picture, const QString& path)
{
    // The WebP is made from the decoded JPEG, not from the picked picture, so what is sent starts
    // from the same pixels as the file shown here. Any step that fails gives nullopt.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "JPEG", 100))
        return std::nullopt;
    if (!Utils::writePrivateFile(path, jpeg))
        return std::nullopt;
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    if (decoded.isNull())
        return std::nullopt;
    return Utils::dataInWebPWithImage(decoded);
}

int publishWaitMs()
{
    // A configured 0 or negative number becomes 1, so the reply timer is always started with a
    // positive interval.
    return std::max(1, FalenConfig::instance().integer(QStringLiteral("forum/replyTimeoutMs"),
                                                       QEVTopicModel::kDefaultReplyTimeoutMs));
}

} // namespace

int QEVTopicListViewController::headerHeight(qint64 unreadCommentNotices)
{
    // With no unread notices the header is just the cover, 190 high. From one notice on it is 195
    // + 35 + 5 = 235, and the count makes no further difference.
    return unreadCommentNotices > 0 ? kHeaderHeightWithNotices : kCoverHeight;
}

// The model has to exist first, because the data source and the actions controller both take a raw
// pointer to it. A null forum is allowed: the screen then has the default title, id 0 and role 0,
// and viewDidLoad() shows an error text instead of loading.
QEVTopicListViewController::QEVTopicListViewController(std::shared_ptr<QEVForum> forum,
                                                       QWidget* parent)
    : QEVTopicRowsViewController(parent)
    , m_forum(std::move(forum))
{
    setTitle(m_forum && !m_forum->forumName.isEmpty() ? m_forum->forumName
                                                      : QStringLiteral("班级圈"));
    const qint64 forumId = m_forum ? m_forum->forumId : 0;
    const qint32 role = m_forum ? m_forum->role : 0;
    m_topicModel = QEVTopicModel::withForumId(forumId);
    m_dataSource = std::make_unique<QEVTopicListDataSource>(m_topicModel.get(), qint8(role), false);
    connect(m_dataSource.get(), &QEVTopicListDataSource::cellCreated, this,
            &QEVTopicListViewController::connectCell);
    QEVTopicActionsController::Options options;
    options.role = role;
    setRows(m_dataSource.get(), new QEVTopicActionsController(this, m_topicModel.get(), options));
    connectModel();

    // Only the unread comment notices of the handler move this screen.
    connect(QEVNoticeDataHandler::handler(), &QEVNoticeDataHandler::unReadCommentNoticeCountChanged,
            this, &QEVTopicListViewController::updateNotices);
}

QEVTopicListViewController::~QEVTopicListViewController()
{
    setObserving(false);
    hideWait();
    // The rows go before the model they show.
    if (m_table)
        m_table->setDataSource(nullptr);
}

void QEVTopicListViewController::connectModel()
{
    QEVTopicModel* model = m_topicModel.get();
    connect(model, &QEVTopicModel::didRefreshWithTopicArray, this,
            [this](QEVTopicModel*, const auto& topics) {
                // The rows are rebuilt before the post is settled, because settling may open the
                // composer over them. The exchange reads the failure flag and clears it in one go:
                // browseFailed sets it, the stored list that follows calls settlePost(false), and
                // the next refresh starts clean.
                refreshed(topics);
                settlePost(!std::exchange(m_refreshFailed, false));
            });
    connect(model, &QEVTopicModel::didLoadMoreWithTopicArray, this,
            [this](QEVTopicModel*, const auto& page) { loadedMore(page); });
    connect(model, &QEVTopicModel::didPublishTopic, this, [this] {
        // A confirmed post is dropped, so the next composer opens empty. The table goes back to
        // the top, where the new topic stands.
        m_unsentPost.reset();
        endPostWait();
        if (m_table)
            m_table->setContentOffset(QPointF(0, 0));
        rebuild();
    });
    // The stored list follows at once; the parent hears why it may be old.
    connect(model, &QEVTopicModel::browseFailed, this, [this](QEVTopicModel*, const QString& text) {
        // Both values are kept for the refresh signal that follows: the flag for settlePost(), the
        // text for the note on an empty feed. While a tap on "写话题" is waiting for the feed, the
        // message is held back, since settlePost() then shows its own.
        m_refreshFailed = true;
        m_browseFailure = text;
        if (isAppeared() && !m_checkingPost)
            UtilsUI::showFailedWithMessage(text);
    });
    connect(model, &QEVTopicModel::didPublishComment, this, [this] {
        logEvent("event_forum_send_comment");
        rebuild();
    });
    // The braced list compiles only while these four signals have the same signature; one with
    // other parameters needs its own connect.
    for (auto signal : {&QEVTopicModel::didDeleteTopic, &QEVTopicModel::didDeleteComment,
                        &QEVTopicModel::didPublishLike, &QEVTopicModel::didDeleteLike})
        connect(model, signal, this, &QEVTopicListViewController::rebuild);
    connect(model, &QEVTopicModel::didCheckTopic, this, &QEVTopicListViewController::rebuild);
    connect(model, &QEVTopicModel::operationFailed, this,
            [this](QEVTopicModel*, QEVTopicModel::Operation operation, const QString& text) {
                if (operation == QEVTopicModel::Operation::ForumCover)
                    coverRefused(text);
            });
    // A topic refused for a banned word: no refresh follows, so the wait ends here.
    connect(model, &QEVTopicModel::alertMessage, this, [this](const QString& text) {
        // Only the wait ends. m_unsentPost stays and is not marked unconfirmed, so the next tap
        // opens the composer at once with the refused text and pictures.
        endPostWait();
        if (isAppeared())
            UtilsUI::showAlert(text);
    });
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifyPublicTopicFailed), this,
                    [this](const QVariant&) { endPostWait(); });
    // A post whose reply an ended connection took with it: the feed the next one brings shows
    // whether the server holds it.
    center->observe(QString::fromLatin1(QEVNotifySocketConnectStatusChange), this,
                    [this](const QVariant&) {
                        // The notification comes for status changes in general, so the connection
                        // is tested here. A refresh is asked for only while a post still has no
                        // known result, and its end runs settlePost().
                        if (m_unsentPost && (m_postWait || m_unsentPost->unconfirmed)
                            && QEVMessageHandler::handler()->isConnected())
                            m_topicModel->fetchRefreshTopics();
                    });
    // Once the server holds the new cover, a later refusal puts back this one.
    center->observe(QString::fromLatin1(QEVNotifyChangeForumBgImage), this,
                    [this](const QVariant& object) {
                        // The notification reaches this screen for other boards too, so the id
                        // must match. With m_previousCover cleared, the next change records the
                        // cover the server has just accepted as the one to go back to.
                        if (m_forum && object.canConvert<QEVClaimedReply>()
                            && object.value<QEVClaimedReply>().forumId == m_forum->forumId)
                            m_previousCover.reset();
                    });
}

void QEVTopicListViewController::connectCell(QEVTopicListCell* cell)
{
    using C = QEVTopicListCell;
    using S = QEVTopicListViewController;
    // Runs for each cell the data source creates, so a cell's signals are connected once. One
    // favourite menu, made with the first cell, serves them all.
    m_actions->connectCell(cell);
    if (!m_favoriteMenu)
        m_favoriteMenu = new QEVTopicFavoriteMenu(this);
    m_favoriteMenu->attachToCell(cell);
    connect(cell, &C::didClickedFoldTopic, this, &S::rebuild);
    // These six slots are virtual and empty in this class. The connections still dispatch
    // virtually, so a subclass that overrides one receives the signal without connecting again.
    connect(cell, &C::didLongPressTopicView, this, &S::didLongPressTopicView);
    connect(cell, &C::didLongPressPerformanceView, this, &S::didLongPressPerformanceView);
    connect(cell, &C::didlongPressGirdImageView, this, &S::didlongPressGirdImageView);
    connect(cell, &C::didlongPressShareView, this, &S::didlongPressShareView);
    connect(cell, &C::didlongPressPubShareView, this, &S::didlongPressPubShareView);
    connect(cell, &C::didLongPressView, this, &S::didLongPressView);
}

QEVBarButtonItem* QEVTopicListViewController::leftBarButtonItem()
{
    // With fewer than two boards there is no board list to go back to.
    if (QEVForumModel::shareForumModel()->forumArray().size() < 2)
        return nullptr;
    return QEVTableViewController::leftBarButtonItem();
}

QEVBarButtonItem* QEVTopicListViewController::rightBarButtonItem()
{
    if (!m_forum)
        return nullptr;
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonPublish"),
                                            QStringLiteral("NavigationButtonPublishHL"), this,
                                            [this] { postTopic(); });
}

// ---- Layout

QEVTableView* QEVTopicListViewController::table()
{
    return m_table ? m_table.data() : makeTopicTable(Qt::white);
}

QEVImageView* QEVTopicListViewController::headBgImageView()
{
    if (!m_headBgImageView) {
        m_headBgImageView = new QEVImageView();
        m_headBgImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
        // The member must already be set at this point, because showCover() returns at once when
        // there is no image view.
        showCover();
    }
    return m_headBgImageView;
}

QEVNoticeView* QEVTopicListViewController::noticeView()
{
    if (!m_noticeView) {
        // Made without a parent; headerView() puts it into the header, which then owns it.
        m_noticeView = new QEVNoticeView(
            QRect(0, kNoticeBarTop, kNoticeBarWidth, kNoticeBarHeight));
        connect(m_noticeView, &QEVNoticeView::tapped, this, [this] {
            pushWithBottomBarHidden(new QEVTopicMsgListViewController(m_forum ? m_forum->forumId
                                                                              : 0));
        });
    }
    return m_noticeView;
}

QWidget* QEVTopicListViewController::headerView()
{
    // The parts are built once, but the size is set on each call, so calling this again is how the
    // header takes up a new notice count.
    if (!m_header) {
        auto* header = new QEVLayoutView();
        QEVImageView* cover = headBgImageView();
        cover->setParent(header);
        if (m_forum && m_forum->role == qint32(ForumRole::Manager)) {
            auto* badge = new QEVImageView(cover);
            badge->setImage(QEVImages::named(QStringLiteral("ForumBgEdit")));
            m_coverEditBadge = badge;
        }
        // A transparent button over the whole cover takes the taps. It is there for every role,
        // and changeCover() turns away those who are not managers.
        m_coverButton = new QPushButton(header);
        m_coverButton->setFlat(true);
        m_coverButton->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        connect(m_coverButton, &QPushButton::clicked, this,
                &QEVTopicListViewController::changeCover);
        QEVNoticeView* notices = noticeView();
        notices->setParent(header);
        notices->setUnReadCount(m_forum ? QEVNoticeDataHandler::handler()
                                              ->unReadCommentNoticeCountFrom(m_forum->forumId)
                                        : 0);
        // The cover button is a sibling in the same header, so the bar is lifted to the front of
        // the stack.
        notices->raise();
        m_header = header;
        // The cover spans the table, its badge at the right end; the notice bar stays centred.
        header->setLayoutSubviews([this](const QSize& size) {
            // The badge is tied to the bottom right corner: at a width of 360 it sits at x = 330,
            // y = 160 and is 30 by 30.
            const int w = size.width();
            m_headBgImageView->setGeometry(0, 0, w, kCoverHeight);
            if (m_coverEditBadge)
                m_coverEditBadge->setGeometry(w - kCoverBadgeSide, kCoverHeight - kCoverBadgeSide,
                                              kCoverBadgeSide, kCoverBadgeSide);
            m_coverButton->setGeometry(m_headBgImageView->geometry());
            noticeView()->setUnReadCount(noticeView()->unReadCount());
        });
    }
    // Only its size: where it shows is the table's to say, which has it scrolled off with the
    // rows above it.
    m_header->resize(QEVWindow::screenSize().width(), headerHeight(noticeView()->unReadCount()));
    return m_header;
}

void QEVTopicListViewController::handHeaderToTable()
{
    if (!m_table)
        return;
    // The height before and after decides whether the rows are reloaded. Going from no notices to
    // one changes 190 to 235 and reloads; going from one to two does not. The -1 stands for a
    // header not built yet and differs from any real height, so the first header always reloads
    // the table.
    const int before = m_header ? m_header->height() : -1;
    headerView();
    if (m_header->height() != before)
        m_table->reloadData();
}

void QEVTopicListViewController::showCover()
{
    if (!m_headBgImageView)
        return;
    const QPixmap placeholder = QEVImages::named(QStringLiteral("ForumHeaderDefault"));
    const QString cover = m_forum ? m_forum->backgroundImage : QString();
    if (isLocalCover(cover)) {
        // A download still running for this view could finish later and cover up the local
        // picture, so it is cancelled first.
        QEVImageLoader::shared()->cancel(m_headBgImageView);
        const QImage picture = readLocalPicture(cover);
        m_headBgImageView->setImage(picture.isNull() ? placeholder : QPixmap::fromImage(picture));
        return;
    }
    QEVImageLoader::shared()->setImage(m_headBgImageView, QUrl(cover), placeholder);
}

// ---- Loading

void QEVTopicListViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // The return value is dropped: the call is there to have the table made before pull-to-refresh
    // is switched on.
    table();
    useRefresh();
    // The bar waits under the bottom edge; the popup lies on top of everything.
    m_actions->inputBarView();
    m_actions->commentLikeView();
    if (m_forum) {
        // refreshed() takes this message down. A failed load gets there as well, since its stored
        // list arrives through the same signal.
        showWaitMessage(QStringLiteral("加载中..."));
        m_topicModel->fetchRefreshTopics();
    } else {
        showErrorMessage(QStringLiteral("该功能对任课教师或班主任开放"));
    }
}

void QEVTopicListViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    if (!QEVNetworkMonitor::isReachable())
        UtilsUI::showFailedWithMessage(QStringLiteral("没有连接网络"));
    setObserving(true);
    if (!m_forum)
        return;
    m_topicModel->fetchRefreshTopics();
    updateNotices();
}

void QEVTopicListViewController::viewDidDisappear(bool animated)
{
    QEVTableViewController::viewDidDisappear(animated);
    setObserving(false);
}

void QEVTopicListViewController::setObserving(bool observing)
{
    // Called on appearing, on disappearing and from the destructor, so repeated calls must do
    // nothing. Without this test a second call with true would connect the application signal
    // twice.
    if (observing == m_observing)
        return;
    m_observing = observing;
    m_actions->setObserving(observing);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    if (observing) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // On return to the foreground the header is measured again, in case the notice
                    // count changed meanwhile.
                    if (state == Qt::ApplicationActive)
                        handHeaderToTable();
                });
    } else {
        // The null slot drops every connection from this signal to this object, which is needed
        // because a lambda cannot be named here.
        disconnect(app, &QGuiApplication::applicationStateChanged, this, nullptr);
    }
}

void QEVTopicListViewController::refreshed(
    const std::optional<QList<std::shared_ptr<QEVForumTopic>>>&)
{
    // The signal's own list is ignored; the model's full topicArray() is what counts. With 10
    // topics paging stays on, with 9 the list is taken as complete.
    hideWait();
    endRefresh();
    if (offersMoreAfter(m_topicModel->topicArray().size()))
        useLoadMore();
    else
        loadMoreCompleted();
    rebuild();
    // A feed that could not be loaded and has nothing stored says so, not that it is empty.
    showEmptyNote(m_topicModel->topicArray().isEmpty() ? m_browseFailure : QString());
    // The reason belongs to one refresh only; left in place it would label a later, truly empty
    // feed as failed.
    m_browseFailure.clear();
}

void QEVTopicListViewController::loadedMore(const QList<std::shared_ptr<QEVForumTopic>>& page)
{
    logEvent("event_forum_page_more");
    m_browseFailure.clear();
    endLoadMore();
    // Here the size of the new page decides, not that of the whole list: 10 topics followed by a
    // page of 7 ends paging, although 17 are shown.
    if (offersMoreAfter(page.size()))
        useLoadMore();
    else
        loadMoreCompleted();
    rebuild();
}

void QEVTopicListViewController::rebuild()
{
    // The data source goes first, since the table reads its rows from it.
    m_dataSource->reloadDataSource();
    if (m_table)
        m_table->reloadData();
}

void QEVTopicListViewController::updateNotices()
{
    // The handler's signal also arrives while another screen is in front. Such a change is skipped
    // here and taken up by viewDidAppear(), which calls this method again.
    if (!isViewLoaded() || !m_forum || UtilsUI::currentViewController() != this)
        return;
    QEVNoticeDataHandler* notices = QEVNoticeDataHandler::handler();
    // The count is set before the header is handed over, because the header's height is worked out
    // from it.
    noticeView()->setUnReadCount(notices->unReadCommentNoticeCountFrom(m_forum->forumId));
    handHeaderToTable();
    m_topicModel->fetchRefreshTopics();
    noticeView()->setAvatarURL(notices->latestCommentAvatarURLWithForumId(m_forum->forumId));
    handHeaderToTable();
}

// ---- Cover

void QEVTopicListViewController::changeCover()
{
    if (!m_forum || m_forum->role != qint32(ForumRole::Manager))
        return;
    QEVTopicActionsController::chooseCoverPicture(
        this, QStringLiteral("选择图片"), [this](const QImage& picture) { setNewCover(picture); });
}

void QEVTopicListViewController::setNewCover(const QImage& picture)
{
    if (!m_forum || picture.isNull())
        return;
    // The callback runs once the picture is encoded. If the server's cover is A and the manager
    // picks B and then C before any answer, m_previousCover stays A, so a refusal never goes back
    // to the unconfirmed B.
    encodeNewCover(picture, &encodeCover,
                   [this](const QImage&, const QString& path, const QByteArray& webp) {
                       // Only the cover the server last had is put back after a refusal.
                       if (!m_previousCover)
                           m_previousCover = m_forum->backgroundImage;
                       m_forum->backgroundImage = path;
                       // The path is stored as well, so the board's record agrees with what is in
                       // memory; coverRefused() undoes both.
                       QEVSQLiteHandler::handler().updateForum(m_forum->forumId, path);
                       // Last: a change that cannot be sent is refused at once.
                       m_topicModel->changeForumBgImage(webp);
                   });
}

void QEVTopicListViewController::coverRefused(const QString& text)
{
    // The reason is shown even when there is no earlier cover to put back.
    UtilsUI::showFailedWithMessage(text);
    if (!m_forum || !m_previousCover)
        return;
    m_forum->backgroundImage = *m_previousCover;
    m_previousCover.reset();
    QEVSQLiteHandler::handler().updateForum(m_forum->forumId, m_forum->backgroundImage);
    showCover();
}

// ---- Posting

void QEVTopicListViewController::postTopic()
{
    // Further taps on "发送" land here while the composer slides away and once it has gone: the
    // post is on its way, or its reply came first. Until a double tap's interval has passed
    // after the composer went, a tap here is one of them.
    if (!m_forum || m_postWait || m_checkingPost || m_sentComposer)
        return;
    // With a double-click interval of 400 ms and a composer gone at 10000, a tap at 10250 is
    // dropped and one at 10400 goes through. The steady clock keeps changes of the system time out
    // of this.
    if (m_sentComposerGoneAt
        && QEVClock::steadyMSecs() - *m_sentComposerGoneAt
            < QGuiApplication::styleHints()->mouseDoubleClickInterval())
        return;
    if (m_unsentPost && m_unsentPost->unconfirmed) {
        // Without a connection nothing is changed, so the post stays unconfirmed and a later tap
        // tries again.
        if (!QEVMessageHandler::handler()->isConnected()) {
            UtilsUI::showFailedWithMessage(QString::fromUtf8(kPostUncheckedText));
            return;
        }
        // Set before the fetch, so that the end of this refresh is seen by settlePost() as the
        // answer to the tap. From there the composer opens, a success message shows, or the user
        // is asked to try later.
        m_checkingPost = true;
        showWaitMessage(QStringLiteral("加载中..."));
        m_topicModel->fetchRefreshTopics();
        return;
    }
    openComposer();
}

// Needs a board. postTopic() checks for one, and settlePost() gets here only after a tap that
// passed that check.
void QEVTopicListViewController::openComposer()
{
    logEvent("event_forum_send_picture_camera");
    auto* post = new QEVPostTopicViewController();
    post->setForumId(m_forum->forumId);
    post->setTitle(QStringLiteral("写话题"));
    if (m_unsentPost) {
        post->contentTextView()->setPlainText(m_unsentPost->text);
        post->addImages(m_unsentPost->images);
    }
    // The block may run after either screen has been destroyed; these pointers then read as null,
    // where a captured raw pointer would dangle.
    QPointer<QEVTopicListViewController> self(this);
    QPointer<QEVPostTopicViewController> sent(post);
    post->setPostBlock([self, sent] {
        if (!self)
            return;
        self->guardAfterSentComposer(sent);
        if (sent) {
            // The newest stored id before the post marks the line that postLanded() searches
            // above. An empty store gives 0, so any positive id counts as newer.
            const auto newest = QEVSQLiteHandler::handler().queryTopics(
                QEVSQLiteHandler::TopicsOf::Forum, self->m_forum->forumId,
                QEVSQLiteHandler::TopicRange::newest(1));
            // Text and pictures are copied now, because the composer closes after the send. The
            // text is kept as typed, so that it can be put back into the editor unchanged.
            self->m_unsentPost =
                UnsentPost{sent->contentTextView()->toPlainText(), *sent->images(), false,
                           newest.isEmpty() || !newest.first() ? 0 : newest.first()->aId};
        }
        self->showWaitMessage(QStringLiteral("加载中..."));
        // A reply that never comes ends the wait all the same.
        self->m_postWait = std::make_unique<QEVTimer>();
        self->m_postWait->setSingleShot(true);
        connect(self->m_postWait.get(), &QEVTimer::timeout, self.data(),
                [self] { self->postTimedOut(); });
        self->m_postWait->start(publishWaitMs());
    });
    presentViewController(new QEVNavigationViewController(post), true);
}

void QEVTopicListViewController::guardAfterSentComposer(QEVPostTopicViewController* composer)
{
    // While the composer exists this pointer blocks postTopic(); when it is destroyed the pointer
    // clears itself and the recorded time takes over for one double-click interval.
    m_sentComposer = composer;
    if (!composer)
        return;
    connect(composer, &QObject::destroyed, this,
            [this] { m_sentComposerGoneAt = QEVClock::steadyMSecs(); });
}

void QEVTopicListViewController::endPostWait()
{
    // Does nothing unless a post is waiting, so a loading message shown for another reason is not
    // taken down. m_unsentPost is left to the caller.
    if (!m_postWait)
        return;
    m_postWait.reset();
    hideWait();
}

void QEVTopicListViewController::postTimedOut()
{
    // The post is kept and marked, not dropped: later refreshes look for it in settlePost(), and
    // the next tap on "写话题" asks the feed before offering it again.
    endPostWait();
    if (m_unsentPost)
        m_unsentPost->unconfirmed = true;
    UtilsUI::showFailedWithMessage(QString::fromUtf8(kPostUnconfirmedText));
}

bool QEVTopicListViewController::postLanded() const
{
    if (!m_unsentPost || !m_forum)
        return false;
    QString sentText;
    // Called only for the text it writes to sentText; the returned refusal is ignored. The
    // comparison below needs the text in the form it was sent, not as typed.
    QEVPostTopicViewController::sendRefusal(m_unsentPost->text, int(m_unsentPost->images.size()),
                                            &sentText);
    const qint64 me = QEVSetting::sharedSetting()->userId();
    const auto topics = QEVSQLiteHandler::handler().queryTopics(
        QEVSQLiteHandler::TopicsOf::Forum, m_forum->forumId,
        QEVSQLiteHandler::TopicRange::newest(kPostLookBack));
    // All conditions must hold together. If the newest id was 120 at sending, the user's topic 118
    // with the same words is an older one and does not match, while 121 does. Pictures are
    // compared by number only, not by content.
    return std::any_of(topics.cbegin(), topics.cend(), [&](const auto& topic) {
        return topic && topic->aId > m_unsentPost->newestBefore && topic->author == me
            && topic->content() == sentText
            && topic->imgUrl.size() == m_unsentPost->images.size();
    });
}

void QEVTopicListViewController::settlePost(bool reachedServer)
{
    // A draft that was refused outright has no wait, no check and no unconfirmed mark. It is left
    // alone here and offered again at the next tap.
    if (!m_unsentPost || !(m_postWait || m_unsentPost->unconfirmed || m_checkingPost))
        return;
    // The flag is cleared before the outcome is known, so the next tap can ask again; the local
    // copy remembers whether a tap is waiting for an answer.
    const bool checking = std::exchange(m_checkingPost, false);
    if (postLanded()) {
        // The server holds it, and the feed shows it: it is never offered again.
        m_unsentPost.reset();
        endPostWait();
        // A success message is shown only to a user who tapped and waited; found by an ordinary
        // refresh, the post is settled silently.
        if (checking) {
            hideWait();
            UtilsUI::showSucessWithMessage(QStringLiteral("话题已发出"));
        }
        return;
    }
    // When nobody asked, a feed without the post changes nothing: a running wait goes on and an
    // unconfirmed post stays so.
    if (!checking)
        return;
    hideWait();
    // A stored list cannot show that the server lacks the post, so it stays unconfirmed and is not
    // offered again yet.
    if (!reachedServer) {
        UtilsUI::showFailedWithMessage(QString::fromUtf8(kPostUncheckedText));
        return;
    }
    // The server does not hold it: it is offered again.
    m_unsentPost->unconfirmed = false;
    // m_unsentPost is still set, so the composer opens with its text and pictures.
    openComposer();
}

QPushButton* QEVTopicListViewController::coverButton() const
{
    // Null until headerView() has built the header.
    return m_coverButton;
}

QEVImageView* QEVTopicListViewController::coverView() const
{
    // Unlike headBgImageView(), this does not create the view, so it can return null.
    return m_headBgImageView;
}
