#include "screens/message/QEVChatViewController.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVFavorite.h"
#include "model/handler/QEVFavoriteConnection.h"
#include "model/models/QEVFavoriteModel.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVForumModel.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "screens/contacts/QEVContactDetailViewController.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/media/QEVPhoto.h"
#include "screens/media/QEVPhotoBrowserController.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatDetailViewController.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "screens/message/QEVVoiceView.h"
#include "screens/settings/QEVUserChildViewController.h"
#include "screens/forum/QEVShowContentViewController.h"
#include "screens/web/QEVShareWebViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAlertView.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVStretchImageView.h"
#include "ui/QEVTabBarController.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"
#include "ui/UtilsUI.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QThreadPool>
#include <utility>

namespace {

using namespace QEVChatInputGeometry;

constexpr qint64 kPillGapSeconds = 300;
constexpr qint64 kFullPage = 10;
constexpr qint16 kPersonalTopic = TopicReceiverType::Contact;

const QString kReleaseToListen = QStringLiteral("松开 试听");
const QString kHoldToRecord = QStringLiteral("按住 录音");

// Chat screens alive now: the conversation model asks whether one is on screen in the shell.
QList<QPointer<QEVChatViewController>>& liveChats()
{
    static QList<QPointer<QEVChatViewController>> chats;
    return chats;
}

// A chat in the stack of the first or second tab (or in a stack of its own, as before the shell
// exists) follows every update of the open conversation; one elsewhere only its own actions.
bool chatScreenInShell()
{
    for (const QPointer<QEVChatViewController>& chat : std::as_const(liveChats())) {
        if (!chat)
            continue;
        QEVNavigationViewController* stack = chat->navigationController();
        if (!stack)
            continue;
        QEVTabBarController* tabs = stack->tabBarController();
        if (!tabs)
            return true;
        const int index = int(tabs->viewControllers().indexOf(stack));
        if (index == 0 || index == 1)
            return true;
    }
    return false;
}

// Pictures are encoded one after another on one thread, so they reach the conversation in the
// order they were given.
QThreadPool& pictureEncoder()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(qApp);
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

// Picture names are times in milliseconds: a second picture within the same one takes the next
// free millisecond rather than overwrite the first. Only the one encoder thread calls this.
QString freshPicturePath()
{
    QString path = Utils::createImagePathForWebP();
    for (qint64 step = 1; QFile::exists(path); ++step) {
        const double seconds = double(QEVClock::currentMSecsSinceEpoch() + step) / 1000.0;
        path = Utils::cachePathForMedia(QString::asprintf("%f.webp", seconds));
    }
    return path;
}

} // namespace

// ---- Creation

QEVChatViewController::QEVChatViewController(QWidget* parent)
    : QEVTableViewController(parent)
{
    commonInit();
    const QEVTopicPtr topic = openTopic();
    if (!topic)
        return;
    const qsizetype receivers = topic->getContactIds().size();
    setTitle(receivers < 2 ? topic->mTopicTilte : groupTitle());
}

QEVChatViewController::QEVChatViewController(std::shared_ptr<QEVContactUser> user, QWidget* parent)
    : QEVTableViewController(parent)
{
    commonInit();
    m_contactUser = std::move(user);
    auto* chats = QEVMessageDataHandler::handler();
    const QEVTopicPtr topic =
        m_contactUser ? chats->getTopicWithContactId(m_contactUser->contactID, kPersonalTopic)
                      : nullptr;
    chats->setTopic(topic);
    if (topic)
        setTitle(topic->mTopicTilte);
    else if (m_contactUser)
        setTitle(m_contactUser->alias);
}

QEVChatViewController::~QEVChatViewController()
{
    // The table must not call back into this half-destroyed screen.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    FLAudioRecorder::shareRecorder()->clearDeleateAndCanceRecorder();
    FLAudioPlayer::sharePlayer()->clearDeleateAndCancePlay();
    liveChats().removeAll(this);
    liveChats().removeAll(nullptr);
}

void QEVChatViewController::commonInit()
{
    m_layoutCache = std::make_unique<QEVChatMessageLayoutCache>();
    m_messageItems.reserve(10);
    m_editType = ChatEditType::Text;
    setHidesBottomBarWhenPushed(true);
    liveChats().append(this);
    QEVMessageDataHandler::handler()->setChatScreenOpenProbe(&chatScreenInShell);

    QEVKeyboardEvents* keyboard = QEVKeyboardEvents::instance();
    connect(keyboard, &QEVKeyboardEvents::keyboardWillShow, this,
            &QEVChatViewController::showKeyboardNotify);
    connect(keyboard, &QEVKeyboardEvents::keyboardWillHide, this,
            &QEVChatViewController::hideKeyboardNotify);
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    center->observe(QString::fromLatin1(QEVNotifyDeleteContact), this,
                    [this](const QVariant&) { updateView(true); });
    center->observe(QString::fromLatin1(QEVNotifyContactUpdate), this,
                    [this](const QVariant&) { updateView(false); });
    center->observe(QString::fromLatin1(QEVNotifyModifyContactAlias), this,
                    [this](const QVariant&) { updateChatViewTitle(); });
    center->observe(QString::fromLatin1(QEVNotifyModifyTopicTitle), this,
                    [this](const QVariant&) { updateChatViewTitle(); });
    center->observe(QString::fromLatin1(QEVChatMessageRefreshNotify), this,
                    [this](const QVariant&) { refreshMessageNotify(); });
    center->observe(QString::fromLatin1(QEVChatMessageLoadMoreNotify), this,
                    [this](const QVariant& object) { loadMoreMessageNotify(object); });
    center->observe(QString::fromLatin1(QEVAddFavoriteNotification), this,
                    [this](const QVariant& object) { addFavoriteNotify(object); });
    center->observe(QString::fromLatin1(QEVAddFavoriteFaildNotification), this,
                    [this](const QVariant&) { showErrorMessage(QStringLiteral("收藏失败")); });
    center->observe(QString::fromLatin1(QEVErrorSensitiveWordNotify), this,
                    [this](const QVariant& object) { errorSensitiveWordNotify(object); });
    // The service is back: pictures shown that failed for want of a connection load again.
    center->observe(QString::fromLatin1(QEVNotifySocketConnectStatusChange), this,
                    [this](const QVariant&) {
                        if (m_table && QEVMessageHandler::handler()->isConnected())
                            retryShownPictures();
                    });
    FLAudioRecorder::shareRecorder()->setDelegate(this);
}

QEVTopicPtr QEVChatViewController::openTopic() const
{
    return QEVMessageDataHandler::handler()->topic();
}

// ---- Views

QEVTableView* QEVChatViewController::table()
{
    if (!m_table) {
        m_table = new QEVTableView(QEVTableViewStyle::Plain, this);
        m_table->setSeparatorStyle(QEVTableViewSeparatorStyle::None);
        m_table->setBackgroundColor(Qt::transparent);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_table->setGeometry(0, 0, width(), std::max(0, height() - int(kBarHeight)));
    }
    return m_table;
}

QWidget* QEVChatViewController::footerView()
{
    if (!m_footerView) {
        m_footerView = new QWidget(this);
        m_footerView->setAttribute(Qt::WA_NoSystemBackground);
        m_footerView->setGeometry(0, table()->geometry().bottom() + 1, width(),
                                  int(kInputAreaHeight));
        inputBarView()->setParent(m_footerView);
        inputBarView()->setGeometry(0, 0, width(), int(kBarHeight));
        otherInputPad()->setParent(m_footerView);
        otherInputPad()->setGeometry(0, int(kBarHeight), width(), int(otherInputPad()->padHeight()));
        inputBarView()->show();
        // Shown only in its mode: no keyboard covers the area under the bar on a desktop.
        otherInputPad()->hide();
    }
    return m_footerView;
}

QEVInputBarView* QEVChatViewController::inputBarView()
{
    if (!m_inputBarView) {
        m_inputBarView = new QEVInputBarView(QEVInputBarView::Chat, this);
        QEVButton* left = m_inputBarView->leftOperButton();
        QEVButton* right = m_inputBarView->rightOperButton();
        QEVButton* voice = m_inputBarView->voiceInputButton();
        connect(left, &QEVButton::clicked, this, &QEVChatViewController::toggleLeft);
        connect(right, &QEVButton::clicked, this, &QEVChatViewController::toggleRight);
        connect(voice, &QEVButton::touchDown, this, &QEVChatViewController::buttonEventDown);
        connect(voice, &QEVButton::clicked, this, &QEVChatViewController::buttonEventUp);
        connect(voice, &QEVButton::touchDragOutside, this,
                &QEVChatViewController::buttonEventLeave);
        connect(voice, &QEVButton::touchUpOutside, this,
                &QEVChatViewController::buttonEventLeaveUp);
        connect(voice, &QEVButton::touchDragInside, this,
                &QEVChatViewController::buttonEventDragInside);
        QEVGrowingTextView* text = m_inputBarView->textView();
        connect(text, &QEVGrowingTextView::willChangeHeight, this,
                &QEVChatViewController::textViewWillChangeHeight);
        connect(text, &QEVGrowingTextView::returnKeyPressed, this,
                &QEVChatViewController::textViewReturn);
        connect(text, &QEVGrowingTextView::didEndEditing, this, [] {
            if (const auto analytics = QEVPlatform::analytics())
                analytics->event(QStringLiteral("event_message_input"));
        });
    }
    return m_inputBarView;
}

QEVAddInputPadView* QEVChatViewController::otherInputPad()
{
    if (!m_otherInputPad) {
        m_otherInputPad = new QEVAddInputPadView(this);
        m_otherInputPad->addItemWithImageName(QStringLiteral("InputPadAlbum"),
                                              QStringLiteral("相册"), this,
                                              [this] { goPhotoLibrary(); });
        m_otherInputPad->addItemWithImageName(QStringLiteral("InputPadCamera"),
                                              QStringLiteral("拍照"), this,
                                              [this] { goCapture(); });
    }
    return m_otherInputPad;
}

QEVVoiceStatusView* QEVChatViewController::voiceStatusView()
{
    if (!m_voiceStatusView) {
        m_voiceStatusView = new QEVVoiceStatusView(rect(), this);
        m_voiceStatusView->hide();
        m_voiceStatusView->raise();
        connect(m_voiceStatusView, &QEVVoiceStatusView::doPlay, this,
                &QEVChatViewController::doPlay);
        connect(m_voiceStatusView, &QEVVoiceStatusView::doStopPlay, this,
                &QEVChatViewController::doStopPlay);
        connect(m_voiceStatusView, &QEVVoiceStatusView::doCancel, this,
                &QEVChatViewController::doCancel);
        connect(m_voiceStatusView, &QEVVoiceStatusView::doSend, this,
                &QEVChatViewController::doSend);
    }
    return m_voiceStatusView;
}

void QEVChatViewController::viewDidLoad()
{
    QEVTableViewController::viewDidLoad();
    footerView()->show();
    footerView()->raise();
    // The recording overlay is made when a recording starts, over everything then: most chats
    // never record.
    QEVMessageDataHandler::handler()->fetchRefreshMessages();
}

void QEVChatViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    footerView()->setGeometry(0, int(table()->geometry().y() + table()->height()), width(),
                              footerView()->height());
}

void QEVChatViewController::showEvent(QShowEvent* event)
{
    QEVTableViewController::showEvent(event);
    // Keys typed while nothing has the focus reach the window: the chat takes the printable ones.
    window()->installEventFilter(this);
}

void QEVChatViewController::hideEvent(QHideEvent* event)
{
    window()->removeEventFilter(this);
    QEVTableViewController::hideEvent(event);
}

bool QEVChatViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::KeyPress
        && typeIntoField(static_cast<QKeyEvent*>(event)))
        return true;
    return QEVTableViewController::eventFilter(watched, event);
}

void QEVChatViewController::keyPressEvent(QKeyEvent* event)
{
    if (!typeIntoField(event))
        QEVTableViewController::keyPressEvent(event);
}

bool QEVChatViewController::typeIntoField(QKeyEvent* event)
{
    if (m_editType != ChatEditType::Text || !isVisible())
        return false;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint()
        || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    QEVGrowingTextView* field = inputBarView()->textView();
    if (field->isFirstResponder() || !field->isVisible())
        return false;
    // A printable key typed in Text mode belongs to the field, focused or not.
    field->becomeFirstResponder();
    QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), text,
                        event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(field->internalTextView(), &forwarded);
    return true;
}

void QEVChatViewController::resizeEvent(QResizeEvent* event)
{
    QEVViewController::resizeEvent(event);
    // The overlay lays its panel out for the frame it is made with: a hidden one is made anew
    // for the new size.
    if (m_voiceStatusView && m_voiceStatusView->size() != size()
        && m_voiceStatusView->state() <= VoiceStatusViewState::Hidden) {
        m_voiceStatusView->deleteLater();
        m_voiceStatusView = nullptr;
        voiceStatusView();
    }
    if (m_footerView) {
        m_footerView->resize(width(), m_footerView->height());
        inputBarView()->resize(width(), inputBarView()->height());
        otherInputPad()->resize(width(), otherInputPad()->height());
    }
    // A chat read at its newest message stays there; one scrolled back keeps the message read.
    // The table takes the new width first, so the rows are measured for it before the frames
    // are worked out from their height.
    bool readingNewest = true;
    if (m_table) {
        readingNewest = m_table->contentOffset().y() >= m_table->maxOffsetY() - 0.5;
        // Message rows are built for the width they show at.
        m_table->setFrameReloadingShownRows(
            QRect(m_table->pos(), QSize(width(), m_table->height())));
    }
    if (m_editType == ChatEditType::MorePad) {
        const Frames frames = morePad(height(), otherInputPad()->padHeight(), contentHeight());
        moveInput(frames.inputTop, frames.tableHeight,
                  readingNewest ? frames.contentOffsetY : table()->contentOffset().y(), 0, false);
    } else if (!m_keyboardUp) {
        const qreal inputHeight = footerView()->height();
        const Frames frames = keyboardHidden(height(), inputHeight, table()->y(), contentHeight());
        moveInput(frames.inputTop, frames.tableHeight,
                  readingNewest ? frames.contentOffsetY : table()->contentOffset().y(), 0, false);
    }
}

void QEVChatViewController::placeAtRest()
{
    const qreal inputHeight = footerView()->height();
    const Frames frames = keyboardHidden(height(), inputHeight, table()->y(), contentHeight());
    // Already at rest, nothing moves: a drag that starts the table scrolling (a pull for older
    // messages) keeps its offset.
    if (qRound(frames.inputTop) == footerView()->y()
        && qRound(frames.tableHeight) == table()->height())
        return;
    moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY, 0, false);
}

qreal QEVChatViewController::contentHeight()
{
    return table()->contentSize().height();
}

void QEVChatViewController::moveInput(qreal inputTop, qreal tableHeight, qreal contentOffsetY,
                                      int msec, bool offsetAfter)
{
    QWidget* input = footerView();
    QEVTableView* tableView = table();
    const qreal fromTop = input->y();
    const qreal fromHeight = tableView->height();
    const qreal fromOffset = tableView->contentOffset().y();
    const auto apply = [=, this](qreal p) {
        if (!m_footerView || !m_table)
            return;
        const qreal top = fromTop + (inputTop - fromTop) * p;
        m_footerView->setGeometry(0, qRound(top), width(), m_footerView->height());
        m_table->setGeometry(0, m_table->y(), width(),
                             qRound(fromHeight + (tableHeight - fromHeight) * p));
        if (!offsetAfter)
            m_table->setContentOffset(QPointF(0, fromOffset + (contentOffsetY - fromOffset) * p));
    };
    const auto done = [=, this] {
        if (offsetAfter && m_table)
            m_table->setContentOffset(QPointF(0, contentOffsetY));
    };
    if (msec <= 0) {
        apply(1);
        done();
        return;
    }
    QEVAnimator::animate(this, msec, apply, done);
}

QEVBarButtonItem* QEVChatViewController::rightBarButtonItem()
{
    return UtilsUI::buttonItemWithImageName(QStringLiteral("NavigationButtonDetail"),
                                          QStringLiteral("NavigationButtonDetailHL"), this,
                                          [this] { clickChatDetail(); });
}

void QEVChatViewController::goBack()
{
    if (QEVNavigationViewController* stack = navigationController())
        stack->popToRootViewController(true);
}

void QEVChatViewController::didStartRefresh()
{
    m_newestAfterDrag = false;
    QEVMessageDataHandler::handler()->fetchLoadMoreMessages();
}

void QEVChatViewController::refreshCompleted()
{
    // The table is this screen's own, not the base screen's: take the control off it here.
    if (m_table && m_table->refreshControl() == refreshView()) {
        QEVRefreshControl* control = m_table->takeRefreshControl();
        control->setParent(this);
        control->endRefreshing();
        control->hide();
    }
    QEVTableViewController::refreshCompleted();
}

// ---- Rows

QEVChatViewController::LayoutInputs QEVChatViewController::layoutInputs(const QEVMessage& message)
{
    LayoutInputs inputs{message.mContent, message.length, message.reply, message.replyContent, {}};
    inputs.states.reserve(message.mReceivers.size());
    for (const QEVMessageRecevier& receiver : message.mReceivers)
        inputs.states << receiver.msgState;
    return inputs;
}

bool QEVChatViewController::LayoutInputs::sameAs(const QEVMessage& message) const
{
    if (content != message.mContent || length != message.length || reply != message.reply
        || replyContent != message.replyContent || states.size() != message.mReceivers.size())
        return false;
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (states.at(i) != message.mReceivers.at(i).msgState)
            return false;
    }
    return true;
}

QEVChatViewController::MessageItem QEVChatViewController::makeItem(
    const QList<QEVMessagePtr>& messages, qsizetype index, const QDateTime& now, bool isMulTopic,
    const QEVChatMessageLayoutEnvironment& environment, bool relayout)
{
    const QEVMessagePtr& message = messages.at(index);
    // The oldest row loaded compares with now: what lies before it is not known yet.
    const QDateTime& before = index == 0 ? now : messages.at(index - 1)->mRecvTime;
    const bool showTime = std::llabs(message->mRecvTime.secsTo(before)) > kPillGapSeconds;
    if (relayout)
        m_layoutCache->invalidate(message.get());
    const int known = m_layoutCache->size();
    auto layout = m_layoutCache->layout(message, isMulTopic, showTime, environment);
    if (relayout || m_layoutCache->size() != known)
        ++m_layoutsMade;
    const qreal height = layout ? layout->height : 0;
    return {message, showTime, std::move(layout), height};
}

QEVChatViewController::ItemsChange QEVChatViewController::buildMessageItems()
{
    ItemsChange change;
    const QEVTopicPtr topic = openTopic();
    // Without an open conversation there is nothing of this chat to show (the model's list may
    // still hold the conversation opened before).
    if (!topic) {
        m_messageItems.clear();
        m_itemInputs.clear();
        m_itemsTopic = nullptr;
        return change;
    }
    const QList<QEVMessagePtr> messages = QEVMessageDataHandler::handler()->messageArray();
    const bool isMulTopic = topic->mReceiverType != kPersonalTopic;
    const QEVChatMessageLayoutEnvironment environment = QEVChatMessageLayoutEnvironment::current();
    const QDateTime now = QEVClock::now();
    const qsizetype kept = m_messageItems.size();

    // Where the rows kept so far stand in the new list: behind a page of older messages, before
    // newly received ones, or nowhere (a deletion, another conversation: everything anew).
    qsizetype at = -1;
    // Rows laid out for another width are kept: the table asks for them again at the new width
    // as it shows them.
    if (kept > 0 && m_itemsTopic == topic.get() && m_itemsMulTopic == isMulTopic
        && m_itemsEnvironment && m_itemsEnvironment->sameButWidth(environment)
        && messages.size() >= kept) {
        const QEVMessage* first = m_messageItems.constFirst().message.get();
        for (qsizetype i = 0; i + kept <= messages.size(); ++i) {
            if (messages.at(i).get() == first) {
                at = i;
                break;
            }
        }
        for (qsizetype i = 0; at >= 0 && i < kept; ++i) {
            if (messages.at(at + i) != m_messageItems.at(i).message)
                at = -1;
        }
    }

    if (at < 0) {
        QHash<const QEVMessage*, LayoutInputs> before;
        before.reserve(kept);
        for (qsizetype i = 0; i < kept; ++i)
            before.insert(m_messageItems.at(i).message.get(), m_itemInputs.at(i));
        m_messageItems.clear();
        m_itemInputs.clear();
        m_messageItems.reserve(messages.size());
        m_itemInputs.reserve(messages.size());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            LayoutInputs inputs = layoutInputs(*messages.at(i));
            // A message not shown before, or shown under other inputs (its content became the
            // server's address, a receiver's state moved on), is laid out again.
            const auto known = before.constFind(messages.at(i).get());
            const bool relayout = known == before.cend() || !known->sameAs(*messages.at(i));
            m_messageItems.append(makeItem(messages, i, now, isMulTopic, environment, relayout));
            m_itemInputs.append(std::move(inputs));
        }
    } else {
        change.all = false;
        change.prepended = int(at);
        change.appended = int(messages.size() - at - kept);
        // Rows kept: a changed message is laid out again, and the first kept row again when
        // its pill now depends on a new neighbour above.
        for (qsizetype i = 0; i < kept; ++i) {
            const QEVMessage& message = *m_messageItems.at(i).message;
            const bool changed = !m_itemInputs.at(i).sameAs(message);
            if (changed || i == 0) {
                MessageItem item = makeItem(messages, at + i, now, isMulTopic, environment, changed);
                if (changed || item.showTime != m_messageItems.at(i).showTime
                    || item.layout != m_messageItems.at(i).layout)
                    change.changed << int(at + i);
                m_messageItems[i] = std::move(item);
                if (changed)
                    m_itemInputs[i] = layoutInputs(message);
            }
        }
        QList<MessageItem> older;
        QList<LayoutInputs> olderInputs;
        older.reserve(at);
        olderInputs.reserve(at);
        for (qsizetype i = 0; i < at; ++i) {
            older.append(makeItem(messages, i, now, isMulTopic, environment, false));
            olderInputs.append(layoutInputs(*messages.at(i)));
        }
        m_messageItems.reserve(messages.size());
        m_itemInputs.reserve(messages.size());
        m_messageItems.insert(0, older.size(), MessageItem());
        m_itemInputs.insert(0, olderInputs.size(), LayoutInputs());
        std::move(older.begin(), older.end(), m_messageItems.begin());
        std::move(olderInputs.begin(), olderInputs.end(), m_itemInputs.begin());
        for (qsizetype i = at + kept; i < messages.size(); ++i) {
            m_messageItems.append(makeItem(messages, i, now, isMulTopic, environment, false));
            m_itemInputs.append(layoutInputs(*messages.at(i)));
        }
    }
    m_itemsTopic = topic.get();
    m_itemsMulTopic = isMulTopic;
    m_itemsEnvironment = std::make_unique<QEVChatMessageLayoutEnvironment>(environment);
    return change;
}

void QEVChatViewController::applyItemsChange(const ItemsChange& change)
{
    QEVTableView* tableView = table();
    if (change.all) {
        tableView->reloadData();
        return;
    }
    if (change.prepended > 0) {
        // Rows on screen now stand further down the conversation.
        for (QEVTableViewCell* cell : tableView->visibleCells()) {
            if (auto* row = cell->contentView()->findChild<QEVChatMessageView*>())
                row->setIndex(row->index() + change.prepended);
        }
    }
    QList<QEVIndexPath> added;
    for (int i = 0; i < change.prepended; ++i)
        added << QEVIndexPath(0, i);
    const int rows = int(m_messageItems.size());
    for (int i = rows - change.appended; i < rows; ++i)
        added << QEVIndexPath(0, i);
    if (!added.isEmpty())
        tableView->insertRowsAtIndexPaths(added);
    QList<QEVIndexPath> changed;
    for (const int row : change.changed)
        changed << QEVIndexPath(0, row);
    if (!changed.isEmpty())
        tableView->reloadRowsAtIndexPaths(changed);
}

void QEVChatViewController::reloadMessageItemForIndex(int index)
{
    if (index < 0 || index >= m_messageItems.size())
        return;
    MessageItem& item = m_messageItems[index];
    if (QEVChatMessageView* row = rowViewAt(index))
        item.layout = row->layout();
    item.height = item.layout ? item.layout->height : 0;
}

void QEVChatViewController::retryShownPictures()
{
    for (QEVTableViewCell* cell : table()->visibleCells()) {
        if (auto* row = cell->contentView()->findChild<QEVChatMessageView*>())
            row->retryPicture();
    }
}

QEVChatMessageView* QEVChatViewController::rowViewAt(int index)
{
    QEVTableViewCell* cell = table()->cellForRowAtIndexPath(QEVIndexPath(0, index));
    return cell ? cell->contentView()->findChild<QEVChatMessageView*>() : nullptr;
}

int QEVChatViewController::numberOfRowsInSection(QEVTableView*, int)
{
    return int(m_messageItems.size());
}

const QEVChatViewController::MessageItem& QEVChatViewController::itemAtCurrentWidth(int index)
{
    MessageItem& item = m_messageItems[index];
    const qreal width = QEVWindow::screenSize().width();
    if (item.layout && item.layout->screenWidth != width) {
        item.layout = m_layoutCache->layout(item.message, m_itemsMulTopic, item.showTime,
                                            QEVChatMessageLayoutEnvironment::current());
        item.height = item.layout ? item.layout->height : 0;
        ++m_layoutsMade;
    }
    return item;
}

qreal QEVChatViewController::heightForRowAtIndexPath(QEVTableView*, const QEVIndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_messageItems.size())
        return 0;
    return itemAtCurrentWidth(indexPath.row).height;
}

qreal QEVChatViewController::estimatedHeightForRowAtIndexPath(QEVTableView*,
                                                              const QEVIndexPath& indexPath)
{
    // A row laid out for another width stands at its old height until it is shown.
    if (indexPath.row < 0 || indexPath.row >= m_messageItems.size())
        return -1;
    const MessageItem& item = m_messageItems.at(indexPath.row);
    if (item.layout && item.layout->screenWidth != QEVWindow::screenSize().width())
        return item.height;
    return -1;
}

QEVTableViewCell* QEVChatViewController::cellForRowAtIndexPath(QEVTableView* tableView,
                                                               const QEVIndexPath& indexPath)
{
    auto* cell = new QEVTableViewCell(QEVTableViewCell::Style::Default, QString(), tableView);
    cell->setSelectionStyle(QEVTableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSeparatorInset(-1);
    const int index = indexPath.row;
    if (index < 0 || index >= m_messageItems.size())
        return cell;
    const MessageItem& item = itemAtCurrentWidth(index);
    const QEVTopicPtr topic = openTopic();
    const bool isMulTopic = !topic || topic->mReceiverType != kPersonalTopic;
    auto* row = new QEVChatMessageView(item.message, isMulTopic, item.showTime, index,
                                       cell->contentView(), item.layout);
    row->setGeometry(0, 0, tableView->width(), qRound(item.height));
    connectRow(row);
    row->show();
    return cell;
}

void QEVChatViewController::didSelectRowAtIndexPath(QEVTableView*, const QEVIndexPath&)
{
    shrinkInputPad();
}

void QEVChatViewController::scrollViewWillBeginDragging(QEVScrollView*)
{
    shrinkInputPad();
}

void QEVChatViewController::connectRow(QEVChatMessageView* row)
{
    connect(row, &QEVChatMessageView::showMenuFormView, this,
            &QEVChatViewController::showMessageMenu);
    connect(row, &QEVChatMessageView::didRelayoutMessage, this,
            &QEVChatViewController::didRelayoutMessage);
    connect(row, &QEVChatMessageView::didReSendMessage, this,
            &QEVChatViewController::didReSendMessage);
    connect(row, &QEVChatMessageView::didQuickReplyMessageWithContent, this,
            [this](QEVChatMessageView* view, const QString& content) {
                if (const QEVMessagePtr message = messageOfRow(view))
                    QEVMessageDataHandler::handler()->quickReply(message, content);
            });
    connect(row, &QEVChatMessageView::didCheckMessageStatusGroupMessage, this,
            [this](QEVChatMessageView* view) {
                if (const QEVMessagePtr message = messageOfRow(view))
                    pushScreen(new QEVGroupMessageStatusViewController(message));
            });
    connect(row, &QEVChatMessageView::didGoUserPage, this, &QEVChatViewController::didGoUserPage);
    connect(row, &QEVChatMessageView::didClickdNewsURL, this,
            [this](QEVChatMessageView*, const QVariantMap& article) {
                didClickdNewsURL(article);
            });
    connect(row, &QEVChatMessageView::didclickedWithHttp, this,
            [this](QEVChatMessageView*, const QString& url) { didclickedWithHttp(url); });
    connect(row, &QEVChatMessageView::didclickedWithTel, this,
            [this](QEVChatMessageView*, const QString& number) { didclickedWithTel(number); });
    connect(row, &QEVChatMessageView::didClicekWithImageView, this,
            &QEVChatViewController::didClicekWithImageView);
    // A text longer than a row draws is read whole on the full-text screen.
    connect(row, &QEVChatMessageView::didClickLongText, this, [this](QEVChatMessageView* view) {
        if (const QEVMessagePtr message = messageOfRow(view))
            pushScreen(new QEVShowContentViewController(
                QEVMessageDataHandler::handler()->wholeContent(*message)));
    });
}

QEVMessagePtr QEVChatViewController::messageOfRow(const QEVChatMessageView* row) const
{
    if (!row)
        return nullptr;
    const QList<QEVMessagePtr> messages = QEVMessageDataHandler::handler()->messageArray();
    const qint64 index = row->index();
    if (index < 0 || index >= messages.size())
        return nullptr;
    return messages.at(index);
}

void QEVChatViewController::didRelayoutMessage(QEVChatMessageView* row)
{
    const int index = int(row->index());
    if (index < 0 || index >= m_messageItems.size())
        return;
    MessageItem& item = m_messageItems[index];
    item.layout = row->layout();
    item.height = item.layout ? item.layout->height : 0;
    const QEVTopicPtr topic = openTopic();
    m_layoutCache->store(item.message, !topic || topic->mReceiverType != kPersonalTopic,
                         item.layout);
    // The end the table was put at stays in view, unless the user has moved the table since:
    // then what the user reads stays where it is.
    QEVTableView* tableView = table();
    const qreal offsetY = tableView->contentOffset().y();
    const bool atTop = offsetY <= 0.5;
    const bool atBottom = offsetY >= contentHeight() - tableView->height() - 0.5;
    // The row keeps its cell: it shows its picture already, and a new row would load it again.
    tableView->reloadRowHeightsAtIndexPaths({QEVIndexPath(0, index)});
    if (tableView->isDragging())
        return;
    if (m_offsetType == -1 && atTop)
        scrollToTop();
    else if (m_offsetType == 1 && atBottom)
        scrollToBottom();
}

void QEVChatViewController::didReSendMessage(QEVChatMessageView* row)
{
    const QEVMessagePtr message = messageOfRow(row);
    if (!message)
        return;
    const int index = int(row->index());
    QEVMessageDataHandler::handler()->reSendMessage(message);
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            applyItemsChange(buildMessageItems());
            reloadMessageItemForIndex(index);
            table()->reloadRowsAtIndexPaths({QEVIndexPath(0, index)});
        },
        Qt::QueuedConnection);
}

void QEVChatViewController::scrollToTop()
{
    table()->setContentOffset(QPointF(0, 0));
    m_offsetType = -1;
}

void QEVChatViewController::scrollToBottom()
{
    QEVTableView* tableView = table();
    const qreal bottom = std::max<qreal>(0, contentHeight() - tableView->height());
    tableView->setContentOffset(QPointF(0, bottom));
    m_offsetType = 1;
}

void QEVChatViewController::refreshMessageNotify()
{
    applyItemsChange(buildMessageItems());
    // The newest message is not pulled under a finger on the table: it is scrolled to when the
    // finger lifts.
    m_newestAfterDrag = table()->isDragging();
    if (!m_newestAfterDrag)
        scrollToBottom();
    useRefresh();
}

void QEVChatViewController::scrollViewDidEndDragging(QEVScrollView* scrollView, bool decelerate)
{
    QEVTableViewController::scrollViewDidEndDragging(scrollView, decelerate);
    if (!m_newestAfterDrag)
        return;
    // After the release has been handled: a pull that asks for older messages keeps them in
    // view instead.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_newestAfterDrag, false) && !table()->isDragging())
                scrollToBottom();
        },
        Qt::QueuedConnection);
}

void QEVChatViewController::loadMoreMessageNotify(const QVariant& object)
{
    const qint64 added = object.toLongLong();
    m_newestAfterDrag = false;
    endRefresh();
    applyItemsChange(buildMessageItems());
    scrollToTop();
    if (added >= kFullPage)
        useRefresh();
    else
        refreshCompleted();
}

// ---- Sending

bool QEVChatViewController::canSend()
{
    const QEVTopicPtr topic = openTopic();
    if (!topic) {
        // Without a contact there is nobody to make the conversation with.
        if (!m_contactUser)
            return false;
        checkTopicisCreateOrNot();
        return true;
    }
    const QList<qint64> ids = topic->getContactIds();
    const auto* contacts = QEVContactDataHandler::handler();
    qsizetype unknown = 0;
    for (const qint64 id : ids) {
        if (!contacts->getContact(id))
            ++unknown;
    }
    if (unknown == ids.size()) {
        auto* alert = new QEVAlertView(QStringLiteral("对话没有接收者，您不能发送消息。"), QString(),
                                       QStringLiteral("取消"), {QStringLiteral("确定")});
        alert->show();
        return false;
    }
    return true;
}

void QEVChatViewController::checkTopicisCreateOrNot()
{
    if (openTopic() || !m_contactUser)
        return;
    auto topic = std::make_shared<QEVTopic>(m_contactUser->contactID, kPersonalTopic);
    topic->mTopicTilte = m_contactUser->alias;
    topic->mLatestRecTime = QEVClock::now();
    QEVMessageDataHandler::handler()->setTopic(topic);
}

void QEVChatViewController::sendComposed(const QEVMessagePtr& message)
{
    message->mSenderId = QEVSetting::sharedSetting()->userId();
    message->mRecvTime = QEVClock::now();
    message->msgtype = 2;
    QEVMessageDataHandler::handler()->sendMessage(message);
}

void QEVChatViewController::sendMessageWithText(const QString& text)
{
    if (!canSend())
        return;
    if (const auto analytics = QEVPlatform::analytics())
        analytics->event(QStringLiteral("event_message_send"));
    auto message = std::make_shared<QEVMessage>();
    message->mContent = text;
    message->mType = MessageContentType::Text;
    sendComposed(message);
}

void QEVChatViewController::sendMessageWithImage(const QImage& image)
{
    if (!canSend())
        return;
    QPointer<QEVChatViewController> self(this);
    pictureEncoder().start([self, image] {
        const QString path = freshPicturePath();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        const bool written = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG", 100)
                             && Utils::writePrivateFile(path, jpeg);
        const std::optional<QByteArray> webp = Utils::dataInWebPWithImage(image);
        if (!written || !webp) {
            qCWarning(lcFalen) << "a picture to send could not be encoded";
            return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, path, bytes = *webp] {
                if (self)
                    self->sendEncodedPicture(path, bytes);
            },
            Qt::QueuedConnection);
    });
}

void QEVChatViewController::sendEncodedPicture(const QString& path, const QByteArray& webp)
{
    auto message = std::make_shared<QEVMessage>();
    message->mContent = Utils::fileNameByPath(path);
    message->webPData = webp;
    message->mType = MessageContentType::Picture;
    sendComposed(message);
}

void QEVChatViewController::sendVoiceWithVoiceFileName(const QString& fileName, qint64 length)
{
    if (!canSend())
        return;
    auto message = std::make_shared<QEVMessage>();
    message->mContent = fileName;
    message->length = qint32(length);
    message->mType = MessageContentType::Voice;
    sendComposed(message);
}

void QEVChatViewController::goPhotoLibrary()
{
    pickPictures(0);
}

void QEVChatViewController::goCapture()
{
    pickPictures(2);
}

void QEVChatViewController::pickPictures(int sourceType)
{
    auto picker = std::make_unique<QEVImagePickerController>();
    picker->sourceType = sourceType;
    QPointer<QEVChatViewController> self(this);
    picker->selectedFinishBlock = [self](const QList<QImage>& images) {
        for (const QImage& image : images) {
            if (self)
                self->sendMessageWithImage(image);
        }
    };
    QEVImagePickerController::presentImagePickerInViewController(std::move(picker), this);
}

// ---- Message menu

void QEVChatViewController::showMessageMenu(QEVChatMessageView* row, QWidget* bubble,
                                            qint64 style)
{
    setFocus();
    QList<QEVMenuItem> items;
    const QEVMenuItem remove{QStringLiteral("删除"), [this] { goDelete(); }};
    const QEVMenuItem favorite{QStringLiteral("收藏"), [this] { goFavorite(); }};
    switch (style) {
    case MessageViewStyle::TextIn:
    case MessageViewStyle::TextOut:
        items = {{QStringLiteral("复制"), [this] { goCopy(); }}, remove, favorite};
        break;
    case MessageViewStyle::VoiceIn:
    case MessageViewStyle::VoiceOut:
        items = {{QEVSetting::sharedSetting()->isSpeakerMode() ? QStringLiteral("听筒播放")
                                                               : QStringLiteral("扬声器播放"),
                  [this] { goChagePlayMode(); }},
                 remove, favorite};
        break;
    default:
        if (style >= MessageViewStyle::NewsSingle1 && style <= MessageViewStyle::NewsMulti3)
            items = {remove};
        else
            items = {remove, favorite};
    }
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    menu->setMenuItems(items);
    menu->update();
    menu->setTargetRect(bubble->geometry(), row);
    menu->setMenuVisible(true, true);
    m_currentMessage = messageOfRow(row);
}

void QEVChatViewController::goCopy()
{
    if (const QEVMessagePtr message = currentMessage())
        QGuiApplication::clipboard()->setText(
            QEVMessageDataHandler::handler()->wholeContent(*message));
}

void QEVChatViewController::goDelete()
{
    if (const QEVMessagePtr message = currentMessage())
        QEVMessageDataHandler::handler()->deleteMessage(message, openTopic());
}

void QEVChatViewController::goChagePlayMode()
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setIsSpeakerMode(!setting->isSpeakerMode());
}

void QEVChatViewController::goFavorite()
{
    const QEVMessagePtr message = currentMessage();
    if (!message)
        return;
    QEVFavorite favorite;
    favorite.authorId = message->mSenderId;
    const QEVTopicPtr topic = openTopic();
    favorite.authorName = QEVFavoriteModel::authorNameForFavorite(
        message->mSenderId, topic ? topic->mTopicTilte : QString());
    switch (message->mType) {
    case MessageContentType::Text:
        favorite.type = qint8(FavoriteType::Text);
        favorite.content = FavoriteContent::make(
            FavoriteType::Text, QEVMessageDataHandler::handler()->wholeContent(*message));
        break;
    case MessageContentType::Picture:
        favorite.type = qint8(FavoriteType::Image);
        favorite.content =
            FavoriteContent::make(FavoriteType::Image, QStringLiteral("图片"), message->mContent);
        break;
    case MessageContentType::Voice:
        favorite.type = qint8(FavoriteType::Voice);
        favorite.content = FavoriteContent::make(FavoriteType::Voice, QStringLiteral("录音"),
                                                 message->mContent, message->length);
        break;
    default:
        favorite.type = qint8(FavoriteType::Text);
        favorite.content = QStringLiteral("{}");
    }
    QEVFavoriteConnection::current()->addFavoriteWithFavorite(favorite);
}

void QEVChatViewController::addFavoriteNotify(const QVariant& object)
{
    const auto reply = object.value<std::shared_ptr<QEVUserAddFavoriteProtocol>>();
    showSucessMessage(QEVFavoriteModel::addFavoriteAnswerText(reply ? reply->favoriteID : 0));
}

void QEVChatViewController::errorSensitiveWordNotify(const QVariant& object)
{
    const QString text = object.toString();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // A refusal that names no message shows the server's words whole and removes nothing.
    if (colon < 0) {
        UtilsUI::showAlert(QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(text));
        return;
    }
    bool ok = false;
    const qint64 msgId = text.left(colon).toLongLong(&ok);
    auto* chats = QEVMessageDataHandler::handler();
    if (ok && msgId != 0) {
        if (const QEVMessagePtr message = chats->getMessageWithMessageId(msgId))
            chats->deleteMessage(message, openTopic());
    }
    UtilsUI::showAlert(QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(text.mid(colon + 1)));
}

// ---- Taps on rows

void QEVChatViewController::pushScreen(QEVViewController* screen)
{
    screen->setHidesBottomBarWhenPushed(true);
    if (QEVNavigationViewController* stack = navigationController())
        stack->pushViewController(screen, true);
    else
        screen->deleteLater();
}

void QEVChatViewController::didGoUserPage(qint64 userId)
{
    if (userId == QEVSetting::sharedSetting()->userId()) {
        pushScreen(new QEVUserChildViewController());
        return;
    }
    // Only people of the address book have a profile to show.
    if (const auto contact = QEVContactDataHandler::handler()->getContact(userId))
        pushScreen(new QEVContactDetailViewController(contact));
}

void QEVChatViewController::didClickdNewsURL(const QVariantMap& article)
{
    const QString address = article.value(QStringLiteral("url")).toString();
    // Only web pages open in the browser: an article may carry any address.
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    QEVWebViewController* browser = nullptr;
    if (!QEVForumModel::shareForumModel()->forumArray().isEmpty())
        browser = new QEVShareWebViewController(
            address, article.value(QStringLiteral("title")).toString());
    else
        browser = new QEVWebViewController(address);
    browser->setShowActionButton(true);
    pushScreen(browser);
}

void QEVChatViewController::didclickedWithHttp(const QString& url)
{
    auto* browser = new QEVWebViewController(url);
    browser->setShowActionButton(true);
    pushScreen(browser);
}

void QEVChatViewController::didclickedWithTel(const QString& number)
{
    auto* sheet = new QEVActionSheet(QStringLiteral("拨打电话？"), QStringLiteral("取消"),
                                     QStringLiteral("呼叫%1").arg(number), {});
    sheet->showInView(this, [number](int index) {
        if (index == 0)
            UtilsUI::callPhone(number);
    });
}

void QEVChatViewController::didClicekWithImageView(QEVChatMessageView* row,
                                                   QEVImageView* imageView)
{
    const QEVMessagePtr message = messageOfRow(row);
    if (!message)
        return;
    const QStringList parts = message->mContent.split(QLatin1Char('#'));
    const QString address = parts.size() > 1 ? parts.last() : message->mContent;
    auto photo = std::make_shared<QEVPhoto>();
    photo->fromImageView = imageView;
    // The user's own picture before the server took it is a file of the media cache.
    const QUrl url(address);
    photo->imageURL =
        url.scheme().isEmpty() ? QUrl::fromLocalFile(Utils::cachePathForMedia(address)) : url;
    auto* browser = new QEVPhotoBrowserController(window());
    browser->setPhotos({photo});
    browser->show();
}

// ---- Title and contact checks

QString QEVChatViewController::groupTitle() const
{
    const QEVTopicPtr topic = openTopic();
    if (!topic)
        return title();
    return QStringLiteral("%1(%2人)").arg(topic->mTopicTilte).arg(topic->getContactIds().size());
}

bool QEVChatViewController::checkContactIsExistWithTopic(const QEVTopicPtr& topic) const
{
    if (!topic || topic->mReceiverType != kPersonalTopic)
        return false;
    return QEVContactDataHandler::handler()->getContact(topic->mReceiverId) != nullptr;
}

void QEVChatViewController::handlePersonalChat()
{
    if (m_contactUser && QEVContactDataHandler::handler()->isExistedContact(m_contactUser->contactID))
        setTitle(m_contactUser->alias);
    else
        goBack();
}

void QEVChatViewController::updateView(bool deleted)
{
    const QEVTopicPtr topic = openTopic();
    if (deleted) {
        if (!topic)
            return;
        if (checkContactIsExistWithTopic(topic) || topic->mReceiverType != kPersonalTopic)
            setTitle(groupTitle());
        else
            goBack();
        return;
    }
    if (!topic) {
        handlePersonalChat();
    } else if (topic->mReceiverType == kPersonalTopic) {
        if (checkContactIsExistWithTopic(topic))
            setTitle(topic->mTopicTilte);
        else
            goBack();
    } else {
        setTitle(groupTitle());
    }
}

void QEVChatViewController::updateChatViewTitle()
{
    const QEVTopicPtr topic = openTopic();
    if (!topic)
        return;
    if (topic->mReceiverType == kPersonalTopic) {
        if (const auto contact = QEVContactDataHandler::handler()->getContact(topic->mReceiverId))
            setTitle(contact->alias);
    } else {
        setTitle(groupTitle());
    }
}

void QEVChatViewController::clickChatDetail()
{
    inputBarView()->textView()->resignFirstResponder();
    const QEVTopicPtr topic = openTopic();
    if (topic && !topic->mMsgs.isEmpty()) {
        doCancel();
        pushScreen(new QEVChatDetailViewController());
    } else {
        UtilsUI::showDeafultWithMessage(QStringLiteral("您还没有发过消息"));
    }
}

// ---- Input modes

void QEVChatViewController::toggleLeft()
{
    setEditType(m_editType == ChatEditType::Voice ? ChatEditType::Text : ChatEditType::Voice);
}

void QEVChatViewController::toggleRight()
{
    if (m_editType != ChatEditType::MorePad)
        setEditType(ChatEditType::MorePad);
}

void QEVChatViewController::setEditType(qint64 editType)
{
    if (editType == m_editType)
        return;
    m_editType = editType;
    QEVInputBarView* bar = inputBarView();
    QEVGrowingTextView* text = bar->textView();
    const auto showField = [bar](bool shown) {
        bar->textView()->parentWidget()->setVisible(shown);
        bar->textView()->setVisible(shown);
        bar->entryImageView()->setVisible(shown);
        bar->voiceInputButton()->setVisible(!shown);
        bar->leftOperButton()->setImage(QEVImages::named(
            shown ? QStringLiteral("ToolViewInputVoice") : QStringLiteral("ToolViewKeyboard")));
    };
    otherInputPad()->setVisible(editType == ChatEditType::MorePad);
    switch (editType) {
    case ChatEditType::MorePad: {
        text->setText(QString());
        const bool hadKeyboard = text->isFirstResponder();
        if (hadKeyboard)
            text->resignFirstResponder();
        m_keyboardUp = false;
        showField(true);
        const Frames frames = morePad(height(), otherInputPad()->padHeight(), contentHeight());
        moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY, kModeAnimationMsec,
                  true);
        break;
    }
    case ChatEditType::Voice:
        text->setText(QString());
        if (text->isFirstResponder() && m_keyboardUp) {
            // The keyboard's will-hide moves the input area.
            text->resignFirstResponder();
        } else {
            if (text->isFirstResponder())
                text->resignFirstResponder();
            const Frames frames =
                voice(height(), table()->y(), contentHeight(), table()->height(), height(),
                      footerView()->y());
            moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY,
                      kModeAnimationMsec, false);
        }
        showField(false);
        break;
    default:
        text->becomeFirstResponder();
        showField(true);
        break;
    }
}

void QEVChatViewController::shrinkInputPad()
{
    if (m_editType == ChatEditType::Voice)
        return;
    if (m_editType == ChatEditType::MorePad)
        setEditType(ChatEditType::Text);
    inputBarView()->textView()->resignFirstResponder();
    // Without an on-screen keyboard to tell its leaving, the area returns to rest here.
    if (!m_keyboardUp)
        placeAtRest();
}

void QEVChatViewController::showKeyboardNotify(const QEVKeyboardInfo& info)
{
    if (!isVisible() && !isViewLoaded())
        return;
    m_editType = ChatEditType::Text;
    m_keyboardUp = true;
    otherInputPad()->hide();
    const QRect end = QRect(mapFromGlobal(info.endFrame.topLeft().toPoint()),
                            info.endFrame.size().toSize());
    const Frames frames = keyboardShown(height(), footerView()->height(), end.height(),
                                        table()->y(), contentHeight());
    moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY,
              int(info.animationDuration * 1000), false);
}

void QEVChatViewController::hideKeyboardNotify(const QEVKeyboardInfo& info)
{
    m_keyboardUp = false;
    if (m_editType == ChatEditType::MorePad)
        return;
    const Frames frames =
        keyboardHidden(height(), footerView()->height(), table()->y(), contentHeight());
    moveInput(frames.inputTop, frames.tableHeight, frames.contentOffsetY,
              int(info.animationDuration * 1000), false);
}

void QEVChatViewController::textViewWillChangeHeight(qreal height)
{
    const qreal delta = height - inputBarView()->textView()->height();
    QWidget* input = footerView();
    input->setGeometry(input->x(), qRound(input->y() - delta), input->width(),
                       qRound(input->height() + delta));
    inputBarView()->setGeometry(0, 0, input->width(), qRound(inputBarView()->height() + delta));
    otherInputPad()->move(0, qRound(otherInputPad()->y() + delta));
    QEVTableView* tableView = table();
    tableView->setGeometry(tableView->x(), tableView->y(), tableView->width(),
                           qRound(tableView->height() - delta));
    // The content ends at the table's new bottom edge, or rests at its top when it is shorter
    // (a field shrinking after a send must not leave the new message under the bar, nor pull a
    // short chat down past its top).
    tableView->setContentOffset(
        QPointF(0, std::max<qreal>(0, contentHeight() - tableView->height())));
}

void QEVChatViewController::textViewReturn()
{
    QEVGrowingTextView* field = inputBarView()->textView();
    const QString text = field->text();
    // An on-screen keyboard is put away; without one the field keeps the focus, so a parent at
    // a desktop types line after line.
    const bool keyboard = m_keyboardUp;
    if (keyboard)
        field->resignFirstResponder();
    if (text.isEmpty())
        return;
    const QString trimmed = Utils::trim(text);
    if (keyboard || m_editType == ChatEditType::MorePad || trimmed.isEmpty())
        shrinkInputPad();
    if (!trimmed.isEmpty()) {
        sendMessageWithText(trimmed);
        if (!keyboard)
            field->becomeFirstResponder();
    } else {
        auto* alert = new QEVAlertView(QStringLiteral("不能发送空白信息"), QString(), QString(),
                                       {QStringLiteral("确定")});
        alert->show();
    }
    field->setText(QString());
}

// ---- Hold-to-talk

void QEVChatViewController::startRecording()
{
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();
    recorder->setDelegate(this);
    recorder->setIsSpeakerMode(QEVSetting::sharedSetting()->isSpeakerMode());
    recorder->startRecord();
    inputBarView()->voiceInputButton()->setText(kReleaseToListen);
}

namespace {

const QString kNoMicrophone = QStringLiteral("这台设备没有可用的麦克风");

void showCannotRecordAlert(const QString& message)
{
    auto* alert = new QEVAlertView(QStringLiteral("无法录音"), message, QString(),
                                   {QStringLiteral("确定")});
    alert->show();
}

} // namespace

void QEVChatViewController::showDeniedAlert()
{
    // A machine without a microphone is denied by its devices, not by the user's choice.
    showCannotRecordAlert(QEVPlatform::audioSession()->hasRecordInput()
                              ? QStringLiteral("请在“设置-隐私-麦克风”选项中允许%1访问你的麦克风")
                                    .arg(QGuiApplication::applicationDisplayName())
                              : kNoMicrophone);
}

void QEVChatViewController::showRecordFailedAlert()
{
    // The microphone may have gone with the sound server since the press.
    showCannotRecordAlert(QEVPlatform::audioSession()->hasRecordInput()
                              ? QStringLiteral("录音没有成功，请稍后再试")
                              : kNoMicrophone);
}

void QEVChatViewController::buttonEventDown()
{
    if (voiceStatusView()->state() == VoiceStatusViewState::ReachedMax)
        return;
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();
    recorder->refreshRecordPermission();
    switch (recorder->recordPermission()) {
    case RecordPermissionStateGranted:
        startRecording();
        return;
    case RecordPermissionStateDenied:
        showDeniedAlert();
        return;
    default:
        break;
    }
    QPointer<QEVChatViewController> self(this);
    recorder->checkRecordAvailableBlock([self](bool granted) {
        // The press that raised the system's question records nothing, whatever the answer.
        if (!self
            || FLAudioRecorder::shareRecorder()->recordPermission()
                   == RecordPermissionStateUndetermined)
            return;
        if (granted)
            self->startRecording();
        else
            self->showDeniedAlert();
    });
}

void QEVChatViewController::buttonEventUp()
{
    if (FLAudioRecorder::shareRecorder()->recordPermission() != RecordPermissionStateGranted)
        return;
    inputBarView()->voiceInputButton()->setText(kHoldToRecord);
    shrinkInputPad();
    FLAudioRecorder::shareRecorder()->stopRecord();
}

void QEVChatViewController::buttonEventLeave()
{
    if (FLAudioRecorder::shareRecorder()->recordPermission() == RecordPermissionStateGranted
        && voiceStatusView()->state() != VoiceStatusViewState::ReachedMax)
        voiceStatusView()->setState(VoiceStatusViewState::CancelArmed);
}

void QEVChatViewController::buttonEventDragInside()
{
    if (FLAudioRecorder::shareRecorder()->recordPermission() == RecordPermissionStateGranted
        && voiceStatusView()->state() != VoiceStatusViewState::ReachedMax)
        voiceStatusView()->setState(VoiceStatusViewState::Recording);
}

void QEVChatViewController::buttonEventLeaveUp()
{
    if (voiceStatusView()->state() == VoiceStatusViewState::ReachedMax)
        return;
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
    inputBarView()->voiceInputButton()->setText(kHoldToRecord);
    shrinkInputPad();
    FLAudioRecorder::shareRecorder()->cancelRecord();
}

void QEVChatViewController::didStartRecord()
{
    voiceStatusView()->setState(VoiceStatusViewState::Recording);
}

void QEVChatViewController::didRecordFailedWithError(qint64 code)
{
    if (code == RecordFailureReachedMax) {
        voiceStatusView()->setState(VoiceStatusViewState::ReachedMax);
        return;
    }
    // Any other failure leaves no recording to offer: the overlay goes rather than stay at
    // "正在录音" with no way out, and the user learns why nothing was kept.
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
    inputBarView()->voiceInputButton()->setText(kHoldToRecord);
    if (code == RecordFailureTooShort)
        UtilsUI::showFailedWithMessage(QStringLiteral("录音时间太短"));
    else
        showRecordFailedAlert();
}

void QEVChatViewController::didRecordingWithMeters(float level)
{
    voiceStatusView()->setMeters(level);
}

void QEVChatViewController::didRecordingWithLength(qint64 seconds)
{
    voiceStatusView()->setLength(seconds);
}

void QEVChatViewController::didRecordFinishedWithFilePath(const QString& path, qint64 length)
{
    QEVVoiceStatusView* overlay = voiceStatusView();
    overlay->setVoiceLength(length);
    overlay->setState(length == FLAudioRecorder::maxVoiceLength() ? VoiceStatusViewState::ReachedMax
                                                                  : VoiceStatusViewState::Recorded);
    m_voiceFileName = Utils::fileNameByPath(path);
    m_voiceLength = qint32(length);
}

void QEVChatViewController::didCancelRecord()
{
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
}

namespace {

// Whether the overlay offers a finished recording ("试听", "取消", "发送").
bool showsRecordingPreview(qint64 state)
{
    switch (state) {
    case VoiceStatusViewState::Recorded:
    case VoiceStatusViewState::Playing:
    case VoiceStatusViewState::PlayStopped:
    case VoiceStatusViewState::ReachedMax:
        return true;
    default:
        return false;
    }
}

} // namespace

// The player's news concern the preview of a recording only while the panel offers it: a panel
// that was sent, cancelled or never shown does not come back.
void QEVChatViewController::didStartPlay()
{
    if (showsRecordingPreview(voiceStatusView()->state()))
        voiceStatusView()->setState(VoiceStatusViewState::Playing);
}

void QEVChatViewController::didStopPlay()
{
    if (voiceStatusView()->state() == VoiceStatusViewState::Playing)
        voiceStatusView()->setState(VoiceStatusViewState::PlayStopped);
}

void QEVChatViewController::didFailPlay(Failure failure)
{
    QEVVoiceView::showPlayFailure(failure);
}

void QEVChatViewController::didPlayingWithLength(qint64 seconds)
{
    if (voiceStatusView()->state() == VoiceStatusViewState::Playing)
        voiceStatusView()->setLength(seconds);
}

void QEVChatViewController::doPlay()
{
    FLAudioPlayer::sharePlayer()->startPlayAudioWithPath(
        Utils::cachePathForMedia(m_voiceFileName), this,
        QEVSetting::sharedSetting()->isSpeakerMode());
}

void QEVChatViewController::doStopPlay()
{
    FLAudioPlayer::sharePlayer()->stopPlay();
}

void QEVChatViewController::doCancel()
{
    FLAudioRecorder::shareRecorder()->stopRecord();
    FLAudioPlayer* player = FLAudioPlayer::sharePlayer();
    // The preview is over: the chat stops being the player's client, so the next voice a bubble
    // plays tells it nothing.
    if (player->delegate() == this)
        player->clearDeleateAndCancePlay();
    else
        player->stopPlay();
    voiceStatusView()->setState(VoiceStatusViewState::Hidden);
}

void QEVChatViewController::doSend()
{
    doCancel();
    // A recording is sent once.
    const QString fileName = std::exchange(m_voiceFileName, QString());
    if (!fileName.isEmpty())
        sendVoiceWithVoiceFileName(fileName, m_voiceLength);
}
