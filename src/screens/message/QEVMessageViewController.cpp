#include "screens/message/QEVMessageViewController.h"

#include "connection/QEVMessageHandler.h"
#include "connection/QEVSchoolRequests.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "model/models/QEVConversationListBuilder.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVPushMessageProtocol.h"
#include "screens/app/QEVMainViewController.h"
#include "screens/contacts/QEVContactHeaderView.h"
#include "screens/contacts/QEVContactsViewController.h"
#include "screens/master/QEVMasterMessageListViewController.h"
#include "screens/master/QEVMasterReceivedMsgCell.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVTopicCell.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/tips/QEVCourseTableViewController.h"
#include "screens/tips/QEVHomeWorkViewController.h"
#include "screens/tips/QEVPerformanceViewController.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLayoutView.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRedPointView.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QGuiApplication>
#include <QLabel>

#include <algorithm>
#include <limits>

namespace {

QString name(const char* notification)
{
    return QString::fromLatin1(notification);
}

// The tips counter's "is that screen in front" question, answered from the window.
bool currentScreenIs(const char* screenClassName)
{
    const QEVViewController* current = UtilsUI::currentViewController();
    return current && current->inherits(screenClassName);
}

// The row asking for an avatar; shown at most once, so it is made afresh each time.
class AvatarPromptCell : public QEVTableViewCell {
public:
    AvatarPromptCell()
        : m_image(new QEVImageView(contentView()))
        , m_label(new QLabel(QStringLiteral("设置一下头像，让教师和好友更容易认出您！"),
                             contentView()))
    {
        setBackgroundColor(Qt::white);
        m_image->setCornerRadius(4);
        m_image->setImage(QEVImages::named(QStringLiteral("Avatar_default_medium.png")));
        m_label->setFont(QEVAppStyle::boldSystemFont(15));
        m_label->setWordWrap(true); // at most two lines fit the row
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_label->setAttribute(Qt::WA_TranslucentBackground);
    }
    QLabel* label() const { return m_label; }

protected:
    void layoutSubviews() override
    {
        QEVTableViewCell::layoutSubviews();
        const int h = contentView()->height();
        m_image->setGeometry(15, (h - 45) / 2, 45, 45);
        m_label->setGeometry(70, 0, std::max(0, contentView()->width() - 80), h);
    }

private:
    QEVImageView* m_image;
    QLabel* m_label;
};

} // namespace

QEVMessageViewController::QEVMessageViewController(QWidget* parent)
    : QEVTableViewController(parent)
    , m_builder(new QEVConversationListBuilder(
          [this]() {
              const std::optional<QEVMasterMessage> notice =
                  m_pushedMasterMessages.isEmpty()
                      ? std::nullopt
                      : std::optional<QEVMasterMessage>(m_pushedMasterMessages.first());
              const QFont font = QEVAppStyle::boldSystemFont(15);
              return QEVConversationListBuilder::inputFromModel(
                  notice, QEVConversationSnapshot::fontTitleWidth(font.family(), font.pixelSize(),
                                                                  true));
          },
          this))
{
    setTitle(QStringLiteral("校园"));
    connect(m_builder, &QEVConversationListBuilder::sectionsReady, this,
            &QEVMessageViewController::installSections);
    QEVTipsUnReadHandler::handler()->setCurrentScreenProbe(&currentScreenIs);
    addKVO();
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNoticeMessagePushedNotify), this, [this](const QVariant& object) {
        updateUIWithPushedMasterNoticeNotify(object);
    });
    center->observe(name(QEVMasterNoticeListNotify), this,
                    [this](const QVariant& object) { masterNoticeListNotify(object); });
}

QEVMessageViewController::~QEVMessageViewController()
{
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    QEVNotificationCenter::defaultCenter()->removeObserver(this);
}

void QEVMessageViewController::addKVO()
{
    // Every connection ends with this screen (context `this`).
    connect(QEVContactDataHandler::handler(), &QEVContactDataHandler::applyContactsCountChanged,
            this, [this]() {
                if (isAppeared())
                    showRedPointForApplyCount();
            });
    const auto counterChanged = [this]() {
        updateTabdgeValue();
        updateShortcutBarView();
    };
    connect(QEVMessageDataHandler::handler(), &QEVMessageDataHandler::unReadMessageCountChanged,
            this, counterChanged);
    QEVTipsUnReadHandler* tips = QEVTipsUnReadHandler::handler();
    connect(tips, &QEVTipsUnReadHandler::unReadNoticeCountChanged, this, counterChanged);
    connect(tips, &QEVTipsUnReadHandler::unReadHomeWorkCountChanged, this, counterChanged);
    connect(tips, &QEVTipsUnReadHandler::unReadPerformanceCountChanged, this, counterChanged);
}

QEVBarButtonItem* QEVMessageViewController::rightBarButtonItem()
{
    QPointer<QEVMessageViewController> self = this;
    return UtilsUI::buttonItemWithTitle(QStringLiteral("通讯录"), this, [self]() {
        if (self)
            self->goContactsView();
    });
}

QEVTableView* QEVMessageViewController::table()
{
    if (!m_table) {
        m_table = makePlainTable(kRowHeight);
        QPointer<QEVMessageViewController> self = this;
        m_table->registerClass(QString::fromLatin1(kMessageCellId), [self](const QString& id) {
            auto* cell = new QEVTopicCell(id);
            if (self)
                connect(cell, &QEVTopicCell::longPressCellWith, self,
                        &QEVMessageViewController::longPressCellWith);
            return cell;
        });
        m_table->registerClass(QString::fromLatin1(kMasterNoticeCellId), [](const QString& id) {
            return new QEVMasterReceivedMsgCell(id);
        });
        QEVContactHeaderView::registerIn(m_table);
    }
    return m_table;
}

void QEVMessageViewController::resizeEvent(QResizeEvent* event)
{
    QEVTableViewController::resizeEvent(event);
    if (m_table)
        m_table->setGeometry(rect());
}

QWidget* QEVMessageViewController::netErrorView()
{
    if (!m_netErrorView) {
        auto* bar = new QEVLayoutView(tableHeaderContainer());
        auto* background = new QEVImageView(bar);
        background->setContentMode(QEVImageView::ContentMode::ScaleToFill);
        background->setImage(QEVImages::named(QStringLiteral("Errorbar_bg.png")));
        auto* icon = new QEVImageView(bar);
        icon->setImage(QEVImages::named(QStringLiteral("Error_icon.png")));
        icon->setGeometry(20, 15, 15, 15); // 14.5 from the top, on the nearest pixel
        auto* label = new QLabel(QStringLiteral("无法连接，请检查网络"), bar);
        label->setFont(QEVAppStyle::boldSystemFont(14));
        label->setAttribute(Qt::WA_TranslucentBackground);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        label->setGeometry(40, 0, 250, kNetErrorBarHeight);
        // The background stretches with the bar.
        bar->resize(width(), kNetErrorBarHeight);
        bar->setLayoutSubviews([background](const QSize& size) {
            background->setGeometry(0, 0, size.width(), kNetErrorBarHeight);
        });
        m_netErrorView = bar;
    }
    return m_netErrorView;
}

QEVShortcutBarView* QEVMessageViewController::shortcutBarView()
{
    if (!m_shortcutBarView) {
        m_shortcutBarView = new QEVShortcutBarView(
            QRect(0, 0, width(), QEVShortcutBarView::kHeight), this);
        QPointer<QEVMessageViewController> self = this;
        m_shortcutBarView->setActionBlock([self](int index) {
            if (!self)
                return;
            switch (index) {
            case 0:
                self->sendNotice();
                break;
            case 1:
                self->sendHomeWork();
                break;
            case 2:
                self->goPerformanceView();
                break;
            case 3:
                self->goCourseTableView();
                break;
            default:
                break;
            }
        });
    }
    return m_shortcutBarView;
}

QWidget* QEVMessageViewController::tableHeaderContainer()
{
    if (!m_headerView) {
        // A plain widget clips its children, so the folded error bar shows nothing. The table
        // gives the header its width; both bars span it.
        auto* header = new QEVLayoutView(this);
        m_headerView = header;
        shortcutBarView()->setParent(header);
        // The error bar is made the first time the network is missing.
        header->setLayoutSubviews([this](const QSize& size) {
            const int errorHeight =
                m_netErrorView && !m_netErrorView->isHidden() ? kNetErrorBarHeight : 0;
            if (m_netErrorView)
                m_netErrorView->setGeometry(0, 0, size.width(), errorHeight);
            shortcutBarView()->setGeometry(0, errorHeight, size.width(),
                                           QEVShortcutBarView::kHeight);
        });
    }
    return m_headerView;
}

void QEVMessageViewController::installTableHeader()
{
    auto* header = static_cast<QEVLayoutView*>(tableHeaderContainer());
    const int errorHeight = QEVNetworkMonitor::isReachable() ? 0 : kNetErrorBarHeight;
    const QSize size(width(), QEVShortcutBarView::kHeight + errorHeight);
    // The connection tells its state at every attempt, once a second while the server cannot be
    // reached: only a header that changes is laid out and reloaded.
    if (table()->tableHeaderView() == header && header->size() == size
        && (m_netErrorView ? !m_netErrorView->isHidden() : false) == (errorHeight > 0))
        return;
    if (errorHeight > 0 || m_netErrorView)
        netErrorView()->setVisible(errorHeight > 0);
    shortcutBarView()->show();
    header->resize(size);
    header->layoutSubviews();
    table()->setTableHeaderView(header);
    table()->reloadData(); // the header's height may have changed
}

void QEVMessageViewController::viewWillLayoutSubviews()
{
    // Over the "通讯录" button: 15 points from the bar's right end and from its top.
    if (m_redPointView && m_redPointView->parentWidget())
        m_redPointView->move(m_redPointView->parentWidget()->width() - 15
                                 - QEVRedPointView::kDotSize / 2,
                             QEVNavigationBar::kStatusHeight + 15 - QEVRedPointView::kDotSize / 2);
}

void QEVMessageViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    m_pushedMasterMessages.clear();
    for (const auto& notice :
         QEVSQLiteHandler::handler().queryReceivedMasterMessagesWithLimit(kStoredNoticeLimit)) {
        if (notice)
            m_pushedMasterMessages.append(*notice);
    }
    m_isShowRedPoint = false;
    // A screenful and more of the list comes first; the other conversations follow once the
    // shell is on screen (or as soon as anything needs them).
    QEVMessageDataHandler::handler()->loadTopicsShownFirst(kConversationsShownFirst);
    updateUI();
    if (QEVNavigationViewController* nav = navigationController()) {
        m_redPointView = QEVRedPointView::initForTabBar(nav->navigationBar());
        viewWillLayoutSubviews();
        m_redPointView->raise();
    }
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(name(QEVNotifySocketConnectStatusChange), this,
                    [this](const QVariant&) { socketConnectStatusChange(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        appActive();
                });
    }
    center->observe(name(QEVNotifyUserInfoHasUpdated), this,
                    [this](const QVariant&) { updateUI(); });
    center->observe(name(QEVNotifyMessageUpdate), this, [this](const QVariant&) { updateUI(); });
    installTableHeader();
    updateTabdgeValue();
    useRefresh();
}

void QEVMessageViewController::didStartRefresh()
{
    // A pull asks again for every conversation whose newest messages have not come yet; the
    // list takes them in as they come.
    QEVMessageHandler* connection = QEVMessageHandler::handler();
    if (!connection->isConnected()) {
        endRefresh();
        showErrorMessage(QStringLiteral("没有连接网络"));
        return;
    }
    const QPointer<QEVMessageViewController> self(this);
    const bool asked = connection->askPendingHistory([self](const QEVHistoryPageEnd& end) {
        if (!self)
            return;
        self->endRefresh();
        if (end.result == QEVHistoryPageEnd::Lost)
            self->showErrorMessage(QStringLiteral("网络连接已断开"));
        else if (end.result != QEVHistoryPageEnd::Answered)
            self->showErrorMessage(QStringLiteral("网络请求超时"));
    });
    if (!asked)
        endRefresh();
}

void QEVMessageViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    QEVNoticeMessageListProtocol page;
    page.count = 10;
    page.mode = 1;
    page.msgId = 0;
    QEVMessageHandler::handler()->schoolRequests().getMasterNoticeMessageList(page);
}

void QEVMessageViewController::viewDidAppear(bool animated)
{
    QEVTableViewController::viewDidAppear(animated);
    installTableHeader();
    showRedPointForApplyCount();
}

void QEVMessageViewController::viewWillDisappear(bool animated)
{
    QEVTableViewController::viewWillDisappear(animated);
    if (m_redPointView)
        m_redPointView->hide();
}

QEVRedPointView* QEVMessageViewController::redPointView() const
{
    return m_redPointView;
}

void QEVMessageViewController::showRedPointForApplyCount()
{
    if (m_redPointView)
        m_redPointView->setVisible(QEVContactDataHandler::handler()->applyContactsCount() >= 1);
}

void QEVMessageViewController::updateUI()
{
    m_builder->requestBuild();
}

void QEVMessageViewController::installSections(const QList<QEVConversationSection>& sections)
{
    if (!isViewLoaded()) {
        m_sections = sections;
        return;
    }
    // A message arriving while she presses, swipes or holds a row does not move the rows under
    // her finger: the new order shows when she lets go.
    table()->changeRowsWhenFree(this, [this, sections] {
        m_sections = sections;
        table()->reloadData();
    });
}

void QEVMessageViewController::updateTabdgeValue()
{
    QEVTipsUnReadHandler* tips = QEVTipsUnReadHandler::handler();
    const qint64 sum = QEVMessageDataHandler::handler()->unReadMessageCount()
        + tips->unReadHomeWorkCount() + tips->unReadNoticeCount()
        + tips->unReadPerformanceCount();
    // The shell this list is in, also while it is still being put on the window.
    auto* shell = qobject_cast<QEVMainViewController*>(tabBarController());
    if (!shell)
        shell = qobject_cast<QEVMainViewController*>(UtilsUI::mainViewController());
    if (shell)
        shell->setBadgeValue(int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max())),
                             false, 0);
}

void QEVMessageViewController::updateShortcutBarView()
{
    QEVTipsUnReadHandler* tips = QEVTipsUnReadHandler::handler();
    shortcutBarView()->setBadgeValue(tips->unReadNoticeCount(), 0);
    shortcutBarView()->setBadgeValue(tips->unReadHomeWorkCount(), 1);
    shortcutBarView()->setBadgeValue(tips->unReadPerformanceCount(), 2);
}

void QEVMessageViewController::socketConnectStatusChange()
{
    if (isViewLoaded())
        installTableHeader();
}

void QEVMessageViewController::appActive()
{
    if (isViewLoaded())
        installTableHeader();
}

void QEVMessageViewController::updateUIWithPushedMasterNoticeNotify(const QVariant& object)
{
    const auto push = object.value<std::shared_ptr<QEVPushMessageProtocol>>();
    if (!push)
        return;
    // A record's receive time is its notice's time: the row shows it and files it by it.
    m_pushedMasterMessages = push->masterMessages();
    m_isShowRedPoint = true;
    updateUI();
}

void QEVMessageViewController::masterNoticeListNotify(const QVariant& object)
{
    // Any screen's page comes here, the notice list's older ones too: the row keeps the newest
    // notice it knows, whichever page came last.
    const auto page = object.value<QEVClaimedReply>().replyAs<QEVNoticeMessageListProtocol>();
    if (!page)
        return;
    QList<QEVMasterMessage> notices;
    for (const auto& notice : page->messages.value_or(QList<std::shared_ptr<QEVMasterMessage>>())) {
        if (notice)
            notices.append(*notice);
    }
    if (!isNewerNoticePage(notices, m_pushedMasterMessages))
        return;
    m_pushedMasterMessages = notices;
    m_isShowRedPoint = false;
    updateUI();
}

bool QEVMessageViewController::isNewerNoticePage(const QList<QEVMasterMessage>& page,
                                                 const QList<QEVMasterMessage>& shown)
{
    if (page.isEmpty())
        return false;
    if (shown.isEmpty())
        return true;
    // Pages and pushes number their notices as the server does: notices of one second are told
    // apart so. A notice without its id (a record that names none) is compared by its time.
    const QEVMasterMessage& newest = page.first();
    if (newest.messageId > 0 && shown.first().messageId > 0)
        return newest.messageId >= shown.first().messageId;
    if (!shown.first().time.isValid())
        return true;
    // A page's times hold whole seconds; a pushed notice's its milliseconds.
    return newest.time.isValid()
        && newest.time.toSecsSinceEpoch() >= shown.first().time.toSecsSinceEpoch();
}

void QEVMessageViewController::sendNotice()
{
    QEVSetting::sharedSetting()->setIsNoticeText(true);
    QEVPlatform::analytics()->event(QStringLiteral("event_receive_notification"));
    pushWithBottomBarHidden(new QEVTeacherNoticeViewController());
}

void QEVMessageViewController::sendHomeWork()
{
    QEVSetting::sharedSetting()->setIsNoticeText(false);
    QEVPlatform::analytics()->event(QStringLiteral("event_receive_homework"));
    pushWithBottomBarHidden(new QEVHomeWorkViewController());
}

void QEVMessageViewController::goPerformanceView()
{
    QEVPlatform::analytics()->event(QStringLiteral("event_receive_performance"));
    pushWithBottomBarHidden(new QEVPerformanceViewController());
}

void QEVMessageViewController::goCourseTableView()
{
    QEVPlatform::analytics()->event(QStringLiteral("event_curriculum"));
    pushWithBottomBarHidden(new QEVCourseTableViewController());
}

void QEVMessageViewController::goContactsView()
{
    pushWithBottomBarHidden(new QEVContactsViewController());
}

void QEVMessageViewController::longPressCellWith(const std::shared_ptr<QEVTopic>& topic)
{
    if (!topic || !QEVMessageHandler::handler()->isConnected())
        return;
    auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"), QStringLiteral("删除"),
                                     {topic->isTop ? QStringLiteral("取消置顶")
                                                   : QStringLiteral("置顶")});
    QPointer<QEVMessageViewController> self = this;
    QWidget* host = QEVWindow::keyWindow() ? static_cast<QWidget*>(QEVWindow::keyWindow())
                                           : static_cast<QWidget*>(this);
    sheet->showInView(host, [self, topic](int index) {
        if (!self)
            return;
        QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
        if (index == 0) {
            auto* alert = new QEVAlertView(
                QStringLiteral("提示"),
                QStringLiteral("删除选中对话，并清空对话中的所有消息，确定删除？"),
                QStringLiteral("取消"), {QStringLiteral("确定")});
            alert->showWithCompletion([topic](int button) {
                if (button == 1)
                    QEVMessageDataHandler::handler()->deleteTopic(topic);
            });
        } else if (index == 1) {
            if (topic->isTop)
                messages->removeTopTopic(topic);
            else if (!messages->setTopicTop(topic))
                self->showInfoMessage(QStringLiteral("最多只能置顶三个会话"));
        }
    });
}

const QEVConversationRow* QEVMessageViewController::rowAt(const QEVIndexPath& indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    const QList<QEVConversationRow>& rows = m_sections.at(indexPath.section).rows;
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return nullptr;
    return &rows.at(indexPath.row);
}

int QEVMessageViewController::numberOfSectionsInTableView(QEVTableView*)
{
    return int(m_sections.size());
}

int QEVMessageViewController::numberOfRowsInSection(QEVTableView*, int section)
{
    return section >= 0 && section < m_sections.size() ? int(m_sections.at(section).rows.size())
                                                       : 0;
}

QEVTableViewCell* QEVMessageViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                                 const QEVIndexPath& indexPath)
{
    const QEVConversationRow* row = rowAt(indexPath);
    if (!row || row->kind == QEVConversationRow::Kind::AvatarPrompt)
        return new AvatarPromptCell();
    if (row->kind == QEVConversationRow::Kind::Notice) {
        auto* cell = static_cast<QEVMasterReceivedMsgCell*>(tableView->dequeueReusableCellWithIdentifier(
            QString::fromLatin1(kMasterNoticeCellId), indexPath));
        cell->updateCellWithMasterMessage(
            m_pushedMasterMessages.isEmpty() ? nullptr : &m_pushedMasterMessages.first(),
            m_isShowRedPoint);
        return cell;
    }
    auto* cell = static_cast<QEVTopicCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(kMessageCellId), indexPath));
    cell->updateCellWithTopic(row->topic, row->shownTitle, row->titleIncomplete);
    return cell;
}

bool QEVMessageViewController::canEditRowAtIndexPath(QEVTableView*, const QEVIndexPath& indexPath)
{
    const QEVConversationRow* row = rowAt(indexPath);
    return row && row->kind == QEVConversationRow::Kind::Conversation && row->topic
        && QEVMessageHandler::handler()->isConnected();
}

void QEVMessageViewController::commitEditingStyle(QEVTableView*,
                                                  QEVTableViewCellEditingStyle style,
                                                  const QEVIndexPath& indexPath)
{
    const QEVConversationRow* row = rowAt(indexPath);
    if (style != QEVTableViewCellEditingStyle::Delete || !row || !row->topic)
        return;
    const QEVTopicPtr topic = row->topic; // the deletion rebuilds the rows
    QEVMessageDataHandler::handler()->deleteTopic(topic);
}

qreal QEVMessageViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    return kRowHeight;
}

qreal QEVMessageViewController::heightForHeaderInSection(QEVTableView*, int)
{
    return QEVContactHeaderView::heightForHeader();
}

QWidget* QEVMessageViewController::viewForHeaderInSection(QEVTableView* tableView, int section)
{
    return QEVContactHeaderView::dequeue(
        tableView, section < m_sections.size() ? m_sections.at(section).title : QString());
}

void QEVMessageViewController::didSelectRowAtIndexPath(QEVTableView* tableView,
                                                       const QEVIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const QEVConversationRow* row = rowAt(indexPath);
    if (!row)
        return;
    switch (row->kind) {
    case QEVConversationRow::Kind::Notice:
        // No rebuild: the row keeps its point until the next one.
        m_isShowRedPoint = false;
        pushWithBottomBarHidden(new QEVMasterMessageListViewController());
        break;
    case QEVConversationRow::Kind::Conversation:
        if (!row->topic)
            return;
        QEVMessageDataHandler::handler()->setTopic(row->topic);
        pushWithBottomBarHidden(new QEVChatViewController());
        break;
    case QEVConversationRow::Kind::AvatarPrompt:
        pushWithBottomBarHidden(new QEVUserChildViewController());
        break;
    }
}
