/*
 * Runs one user's page: a table of topics under a header with cover, avatar and name. The
 * constructor wires the model, data source and actions together; viewDidLoad builds the views,
 * then asks for the profile and the topics, whose answers come back as model signals. Changes to
 * topics, comments and likes end in rebuild, which renews the rows before the table reads them. A
 * new cover waits in a queue until it is accepted or refused, and a refusal with nothing else
 * waiting brings back the last accepted picture or the profile's cover.
 */
#include "screens/forum/QEVUserPageViewController.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVUserInfo.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVTopicModel.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicMsgListViewController.h"
#include "screens/forum/QEVUserPageDataSource.h"
#include "screens/forum/QEVUserPageListCell.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLayoutView.h"
#include "ui/QEVTableView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>

namespace {

QLabel* shadowedLabel(QWidget* parent, const QFont& font, const QPoint& shadowOffset)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    auto* shadow = new QGraphicsDropShadowEffect(label);
    // With no blur the effect draws a sharp grey copy of the text, moved by the offset, which
    // keeps white letters readable on a bright cover.
    shadow->setBlurRadius(0);
    shadow->setColor(Qt::darkGray);
    shadow->setOffset(shadowOffset);
    label->setGraphicsEffect(shadow);
    return label;
}

QPushButton* clearButton(QWidget* parent, const QRect& frame)
{
    // Draws nothing and only catches taps. It must be made after the picture it covers, because
    // later siblings stack above earlier ones.
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    button->setGeometry(frame);
    return button;
}

// The cover's bytes for the server, also written to a new file of the media cache.
std::optional<QByteArray> encodeCover(const QImage& picture, const QString& path)
{
    // Runs on a worker thread, so it must work from its arguments alone and touch no widget or
    // page member. An empty result means the picture could not be used.
    if (picture.isNull())
        return std::nullopt;
    std::optional<QByteArray> webp = Utils::dataInWebPWithImage(picture);
    if (!webp)
        return std::nullopt;
    // Written only after the encoding has worked, so an unusable picture leaves no file behind.
    Utils::writePrivateFile(path, *webp);
    return webp;
}

} // namespace

QString QEVUserPageViewController::emptyMessage(bool isLoginUser)
{
    return isLoginUser ? QStringLiteral("你还没有发布过内容")
                       : QStringLiteral("他／她还没有发布过内容");
}

QEVUserPageViewController::QEVUserPageViewController(qint64 userId, QWidget* parent)
    : QEVTopicRowsViewController(parent)
    , m_userId(userId)
    , m_isLoginUser(userId == QEVSetting::sharedSetting()->userId())
{
    // The model comes first because the data source and the actions are both built on a pointer to
    // it, and connectModel needs it too.
    m_topicModel = QEVTopicModel::withUserId(userId);
    m_dataSource = std::make_unique<QEVUserPageDataSource>(m_topicModel.get());
    connect(m_dataSource.get(), &QEVUserPageDataSource::cellCreated, this,
            &QEVUserPageViewController::connectCell);
    QEVTopicActionsController::Options options;
    // The same role the data source puts in its layout context, so rows and actions go by one
    // role.
    options.role = 1;
    options.boardFromStore = true;
    options.linkActionButton = false;
    setRows(m_dataSource.get(), new QEVTopicActionsController(this, m_topicModel.get(), options));
    if (m_isLoginUser)
        setTitle(QStringLiteral("我的空间"));
    connectModel();
}

QEVUserPageViewController::~QEVUserPageViewController()
{
    m_actions->setObserving(false);
    hideWait();
    // The data source is a member and dies right after this body, while the table can live on
    // until the base classes are torn down. Cutting the link keeps the table from asking a
    // destroyed object for rows. The pointer is checked because the table may be gone already.
    if (m_table)
        m_table->setDataSource(nullptr);
}

void QEVUserPageViewController::connectModel()
{
    QEVTopicModel* model = m_topicModel.get();
    connect(model, &QEVTopicModel::didRefreshWithTopicArray, this, [this] { refreshed(); });
    connect(model, &QEVTopicModel::didLoadMoreWithTopicArray, this,
            [this](QEVTopicModel*, const QEVTopicModel::TopicList& page) {
                loadedMore(page.size());
            });
    connect(model, &QEVTopicModel::didGetUserInfo, this,
            &QEVUserPageViewController::profileArrived);
    // One list can hold these signals only while they share a signature; a signal whose arguments
    // change needs its own connect. rebuild takes no arguments, so Qt drops whatever the signals
    // carry.
    for (auto signal : {&QEVTopicModel::didDeleteTopic, &QEVTopicModel::didDeleteComment,
                        &QEVTopicModel::didPublishTopic, &QEVTopicModel::didPublishComment,
                        &QEVTopicModel::didPublishLike, &QEVTopicModel::didDeleteLike})
        connect(model, signal, this, &QEVUserPageViewController::rebuild);
    connect(model, &QEVTopicModel::didCheckTopic, this, &QEVUserPageViewController::rebuild);
    connect(model, &QEVTopicModel::browseFailed, this,
            [this](QEVTopicModel*, const QString& text) { browseFailed(text); });
    // An accepted cover is reported by this notification, a refused one by the model's
    // operationFailed below. Each answer takes one entry off m_pendingCovers, or the queue would
    // fall out of step with the requests.
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyChangeHomePageBgImage), this,
        [this](const QVariant&) { coverAccepted(); });
    connect(model, &QEVTopicModel::operationFailed, this,
            [this](QEVTopicModel*, QEVTopicModel::Operation operation, const QString& text) {
                // Failures of other operations must not get through, or they would remove a cover
                // that is still waiting for its answer.
                if (operation == QEVTopicModel::Operation::HomepageCover)
                    coverRefused(text);
            });
}

void QEVUserPageViewController::connectCell(QEVUserPageListCell* cell)
{
    m_actions->connectCell(cell);
    // A fold changes the row's height, which the data source holds, so the rows are rebuilt rather
    // than the one cell adjusted.
    connect(cell, &QEVUserPageListCell::didClickedFoldTopic, this,
            &QEVUserPageViewController::rebuild);
    connect(cell, &QEVUserPageListCell::didLongPressView, this,
            [this](QWidget* pressed, QWidget*, const QString& text) {
                m_actions->showCopyMenu(pressed, text);
            });
}

QEVBarButtonItem* QEVUserPageViewController::rightBarButtonItem()
{
    if (!m_isLoginUser)
        return nullptr;
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonMore"),
                                            QStringLiteral("NavigationButtonMoreHL"), this,
                                            [this] { goMsgListPage(); });
}

// ---- Layout

QEVTableView* QEVUserPageViewController::table()
{
    // m_table is a QPointer and reads null once the table is destroyed, so a table is made in that
    // case as well as the first time.
    return m_table ? m_table.data() : makeTopicTable(Qt::transparent);
}

QWidget* QEVUserPageViewController::headerView()
{
    // The header is built once and handed out again after that. Building it twice would leave the
    // member pointers on the newer views only.
    if (m_header)
        return m_header;
    auto* header = new QEVLayoutView();
    m_header = header;
    header->resize(QEVWindow::screenSize().width(), kHeaderHeight);

    m_headBgImageView = new QEVImageView(m_header);
    m_headBgImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_headBgImageView->setImage(QEVImages::named(QStringLiteral("ForumHeaderDefault")));
    // Made after the cover but before the avatar, so the avatar's button lies above this one and
    // its taps don't change the cover. The empty rectangle is replaced by the layout function
    // below.
    m_coverButton = clearButton(m_header, QRect());
    connect(m_coverButton, &QPushButton::clicked, this,
            &QEVUserPageViewController::changeHeaderBg);

    m_avatarBgImageView = new QEVImageView(m_header);
    m_avatarBgImageView->setImage(QEVImages::named(QStringLiteral("Class_homepage_avatar_bg.png")));
    m_avatarImageView = new QEVImageView(m_header);
    m_avatarImageView->setContentMode(QEVImageView::ContentMode::AspectFill);
    m_avatarImageView->setImage(QEVImages::named(QStringLiteral("Avatar_default_medium.png")));
    m_avatarButton = clearButton(m_header, QRect());
    connect(m_avatarButton, &QPushButton::clicked, this,
            &QEVUserPageViewController::goUserContact);

    m_userNameLabel = shadowedLabel(m_header, QEVAppStyle::boldSystemFont(18), QPoint(1, 1));
    m_meLabel = shadowedLabel(m_header, QEVAppStyle::boldSystemFont(26), QPoint(2, 2));
    m_meLabel->setText(QStringLiteral("我"));
    // profileArrived shows this label, and only on the user's own page.
    m_meLabel->hide();
    if (m_isLoginUser) {
        // Her own name and avatar are stored: they show before the profile comes, and offline,
        // where it never comes.
        QEVSetting* setting = QEVSetting::sharedSetting();
        m_userNameLabel->setText(setting->shownName());
        QEVImageLoader::shared()->setImage(
            m_avatarImageView, Utils::smallAvatarURLFromURLString(setting->avatarURL()),
            QEVImages::named(QStringLiteral("Avatar_default_medium.png")));
    }
    // The cover spans the table; the avatar, the name and "我" keep to its right end.
    header->setLayoutSubviews([this](const QSize& size) {
        const int w = size.width();
        m_headBgImageView->setGeometry(0, 0, w, kHeaderHeight);
        m_coverButton->setGeometry(0, 0, w, kHeaderHeight);
        // At a width of 375 the backing starts at x 303 and the 50 pixel picture at 305, which
        // leaves a border of 2 at the left and top and 3 at the right and bottom.
        const QRect avatarFrame(w - 72, 123, 55, 55);
        m_avatarBgImageView->setGeometry(avatarFrame);
        m_avatarImageView->setGeometry(w - 70, 125, 50, 50);
        m_avatarButton->setGeometry(m_avatarImageView->geometry());
        // QRect::bottom() is the last row inside, here 177, so 1 is added to get the edge at 178.
        // The name then spans y 158 to 178 and, at a width of 375, x 10 to 300, just short of the
        // avatar at 303.
        const int avatarBottom = avatarFrame.bottom() + 1;
        m_userNameLabel->setGeometry(10, avatarBottom - 20, w - avatarFrame.width() - 30, 20);
        m_meLabel->setGeometry(w - 110, avatarBottom - 50, 30, 26);
    });
    return m_header;
}

// ---- Loading

void QEVUserPageViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    // Called for what it builds, not for its result. It comes before the requests because
    // profileArrived drops a profile that finds no header.
    table();
    useRefresh();
    m_actions->inputBarView();
    m_actions->commentLikeView();
    showWaitMessage(QStringLiteral("加载中..."));
    // Profile and topics are separate requests whose answers may come in either order: one handler
    // fills the header, the other the rows, and neither waits for the other.
    m_topicModel->getUserInfo(m_userId);
    m_topicModel->fetchRefreshTopics();
}

void QEVUserPageViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    // The actions observe only between appearing and disappearing, so a page covered by another
    // one doesn't react in its place.
    m_actions->setObserving(true);
}

void QEVUserPageViewController::viewDidDisappear(bool animated)
{
    QEVTableViewController::viewDidDisappear(animated);
    m_actions->setObserving(false);
}

void QEVUserPageViewController::profileArrived()
{
    const std::optional<QEVUserInfo>& info = m_topicModel->userInfo();
    if (!info || !m_header)
        return;
    // The own page names the user as everyone else's page of her does.
    m_userNameLabel->setText(m_isLoginUser ? QEVSetting::sharedSetting()->shownName()
                                           : info->userName);
    m_shownCover = info->homepageBackgroundURL;
    // The profile brings the server's current cover address, so the picture kept from an earlier
    // change is dropped. A later refusal then falls back to this address and not to an older
    // picture.
    m_acceptedCover = QPixmap();
    QEVImageLoader::shared()->setImage(m_headBgImageView, QUrl(m_shownCover),
                                       QEVImages::named(QStringLiteral("ForumHeaderDefault")));
    QEVImageLoader::shared()->setImage(m_avatarImageView, QUrl(info->avatarURL),
                                       QEVImages::named(QStringLiteral("Avatar_default_medium.png")));
    if (m_isLoginUser)
        m_meLabel->show();
    else
        setTitle(info->userName);
}

void QEVUserPageViewController::refreshed()
{
    // Takes the failure's text and clears it in one step, so it explains this refresh and not the
    // next one.
    const QString failure = std::exchange(m_browseFailure, QString());
    hideWait();
    endRefresh();
    // After a failure the failure's text stands; the stored list may be empty for that reason,
    // and then says so rather than that there is nothing.
    const bool empty = m_topicModel->topicArray().isEmpty();
    if (empty && failure.isEmpty())
        showErrorMessage(emptyMessage(m_isLoginUser));
    // Only an empty list after a failure puts the failure's text in the table. An empty list
    // without one has had its message above, and a list with rows needs no note.
    showEmptyNote(empty ? failure : QString());
    // After a refresh the whole list counts as the first page. loadedMore passes the size of the
    // new page instead, since the total says nothing about whether the last page was full.
    if (offersMoreAfter(m_topicModel->topicArray().size()))
        useLoadMore();
    else
        loadMoreCompleted();
    rebuild();
}

void QEVUserPageViewController::loadedMore(qsizetype pageSize)
{
    // A page has arrived, so an earlier failure must not explain an empty list later.
    m_browseFailure.clear();
    endLoadMore();
    if (offersMoreAfter(pageSize))
        useLoadMore();
    else
        loadMoreCompleted();
    rebuild();
}

void QEVUserPageViewController::browseFailed(const QString& text)
{
    // Kept as well as shown, because refreshed needs the text if it finds the list empty.
    m_browseFailure = text;
    hideWait();
    endRefresh();
    UtilsUI::showFailedWithMessage(text);
}

void QEVUserPageViewController::rebuild()
{
    // The data source must be renewed first, because the table asks it for row counts, heights and
    // cells and would otherwise show the old topics.
    m_dataSource->reloadDataSource();
    if (m_table)
        m_table->reloadData();
}

// ---- Header actions

void QEVUserPageViewController::changeHeaderBg()
{
    // The cover button exists on other users' pages too, so the tap is turned away here.
    if (!m_isLoginUser)
        return;
    QEVTopicActionsController::chooseCoverPicture(
        this, QStringLiteral("更换空间封面"), [this](const QImage& picture) { setNewCover(picture); });
}

void QEVUserPageViewController::setNewCover(const QImage& picture)
{
    if (!m_isLoginUser || picture.isNull())
        return;
    encodeNewCover(picture, &encodeCover,
                   [this](const QImage& shown, const QString&, const QByteArray& webp) {
                       // Pictures queue in the order they are sent, and answers take them from the
                       // front. Two quick changes leave two entries, and the first answer is taken
                       // to belong to the first picture, so both lines must stay in this order.
                       m_pendingCovers.append(QPixmap::fromImage(shown));
                       // Last: a change that cannot be sent is refused at once.
                       m_topicModel->changeHomepageBGImage(webp);
                   });
}

void QEVUserPageViewController::coverAccepted()
{
    // The oldest waiting picture becomes the one to return to. The check is needed because the
    // notification can come with nothing waiting, and takeFirst requires a non-empty list.
    if (!m_pendingCovers.isEmpty())
        m_acceptedCover = m_pendingCovers.takeFirst();
}

void QEVUserPageViewController::coverRefused(const QString& text)
{
    UtilsUI::showFailedWithMessage(text);
    if (!m_pendingCovers.isEmpty())
        m_pendingCovers.removeFirst();
    // Another change still under way keeps showing; otherwise the server's cover comes back.
    if (!m_pendingCovers.isEmpty() || !m_headBgImageView)
        return;
    // If A was accepted and B is then refused, A comes back from memory. The loader is cancelled
    // first, so a download still running for this view can't replace A when it ends.
    if (!m_acceptedCover.isNull()) {
        QEVImageLoader::shared()->cancel(m_headBgImageView);
        m_headBgImageView->setImage(m_acceptedCover);
        return;
    }
    // No change has been accepted since the last profile, so the cover is loaded again from the
    // profile's address, with the default picture as the fallback.
    QEVImageLoader::shared()->setImage(m_headBgImageView, QUrl(m_shownCover),
                                       QEVImages::named(QStringLiteral("ForumHeaderDefault")));
}

void QEVUserPageViewController::goUserContact()
{
    if (m_userId == QEVSetting::sharedSetting()->userId()) {
        pushWithBottomBarHidden(new QEVUserChildViewController());
        return;
    }
    // Another user's details open only when she is among the stored contacts; otherwise the tap
    // does nothing.
    if (QEVContactDataHandler::handler()->getContact(m_userId))
        pushWithBottomBarHidden(new QEVContactDetailViewController(m_userId));
}

void QEVUserPageViewController::goMsgListPage()
{
    pushWithBottomBarHidden(new QEVTopicMsgListViewController());
}

QEVImageView* QEVUserPageViewController::coverView() const
{
    return m_headBgImageView;
}
