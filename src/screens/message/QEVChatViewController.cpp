/*
 * Runs a chat screen's life cycle and geometry: it builds the table, input bar, pad and recording
 * overlay on first use, and keeps them placed as the window, keyboard mode and content change.
 * Both constructors pass through commonInit, which ties the screen to the keyboard, the
 * notification center and the shared recorder. The open conversation is not kept here but read
 * from the shared message model, which can also ask whether a live chat sits in the shell.
 * Resizing and returning to rest work out target frames from the current heights and hand them to
 * moveInput, which moves the input area, table and scroll offset together. Stray printable keys
 * are routed to the text field.
 */
#include "screens/message/QEVChatViewController.h"

#include "connection/QEVMessageHandler.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVTopic.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVReplyWait.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "screens/message/QEVAddInputPadView.h"
#include "screens/message/QEVChatInputGeometry.h"
#include "screens/message/QEVChatMessageLayout.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVVoiceStatusView.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVButton.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVRefreshControl.h"
#include "ui/QEVTabBarController.h"
#include "ui/UtilsUI.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include <utility>

namespace {

using namespace QEVChatInputGeometry;

constexpr qint64 kPillGapSeconds = 300;
constexpr qint64 kFullPage = 10;
constexpr qint16 kPersonalTopic = TopicReceiverType::Contact;

// Chat screens alive now: the conversation model asks whether one is on screen in the shell.
QList<QPointer<QEVChatViewController>>& liveChats()
{
    // One list shared by all chats, built on first use. The entries are QPointers, so a chat that
    // is destroyed turns into null instead of dangling, and readers must test for that.
    static QList<QPointer<QEVChatViewController>> chats;
    return chats;
}

// A chat in the stack of the first or second tab (or in a stack of its own, as before the shell
// exists) follows every update of the open conversation; one elsewhere only its own actions.
bool chatScreenInShell()
{
    // One match is enough. A chat without a navigation stack does not count, and with no live chat
    // the answer is false.
    for (const QPointer<QEVChatViewController>& chat : std::as_const(liveChats())) {
        if (!chat)
            continue;
        QEVNavigationViewController* stack = chat->navigationController();
        if (!stack)
            continue;
        QEVTabBarController* tabs = stack->tabBarController();
        if (!tabs)
            return true;
        // indexOf gives -1 when the stack is not a direct tab, which fails the test below just as
        // a third tab (index 2) does, and the search goes on with the next chat.
        const int index = int(tabs->viewControllers().indexOf(stack));
        if (index == 0 || index == 1)
            return true;
    }
    return false;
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
    // With no receiver or one, the topic's own title is shown; from two receivers on, the title
    // comes from groupTitle().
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
    // Set even when the lookup found nothing: openTopic() reads the model, so leaving the earlier
    // conversation there would make this screen act on somebody else's chat. With null set, the
    // title falls back to the contact's alias.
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
    // The recorder and player are shared objects, not owned by this screen, and commonInit made
    // this screen the recorder's delegate, so both are let go before the members disappear.
    FLAudioRecorder::shareRecorder()->clearDeleateAndCanceRecorder();
    FLAudioPlayer::sharePlayer()->clearDeleateAndCancePlay();
    // This screen's own QPointer is still set here, since it is cleared only in the base
    // destructors, so it has to be removed by value. The second call drops entries that are
    // already null.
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
    // The probe is a free function over liveChats() and is bound to no particular screen, so it
    // stays callable after this chat is gone. Each new chat simply sets the same one again.
    QEVMessageDataHandler::handler()->setChatScreenOpenProbe(&chatScreenInShell);

    QEVKeyboardEvents* keyboard = QEVKeyboardEvents::instance();
    connect(keyboard, &QEVKeyboardEvents::keyboardWillShow, this,
            &QEVChatViewController::showKeyboardNotify);
    connect(keyboard, &QEVKeyboardEvents::keyboardWillHide, this,
            &QEVChatViewController::hideKeyboardNotify);
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    // A deleted contact and an updated one go through the same method; the flag tells them apart.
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
                    [this](const QVariant&) {
                        // The service has answered with a refusal, so the wait ends before the
                        // message is shown.
                        m_favoriteWait->finish();
                        showErrorMessage(QStringLiteral("收藏失败"));
                    });
    // Made after the observer above that uses it. That works because the lambda captures this and
    // reads the member only when a notice arrives.
    m_favoriteWait = new QEVReplyWait(this);
    // A failure that carries no text ends silently instead of showing an empty message.
    connect(m_favoriteWait, &QEVReplyWait::failed, this, [this](const QString& text) {
        if (!text.isEmpty())
            showErrorMessage(text);
    });
    center->observe(QString::fromLatin1(QEVErrorSensitiveWordNotify), this,
                    [this](const QVariant& object) { errorSensitiveWordNotify(object); });
    // The service is back: pictures shown that failed for want of a connection load again.
    center->observe(QString::fromLatin1(QEVNotifySocketConnectStatusChange), this,
                    [this](const QVariant&) {
                        // The notice reports a status change, which may also be a lost connection,
                        // hence the check. m_table is tested directly because table() would create
                        // a table just to find no rows in it.
                        if (m_table && QEVMessageHandler::handler()->isConnected())
                            retryShownPictures();
                    });
    FLAudioRecorder::shareRecorder()->setDelegate(this);
}

QEVTopicPtr QEVChatViewController::openTopic() const
{
    // Asked of the model on each call, never cached, and null while no conversation is open;
    // callers have to check.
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
        // Leaves room for the input bar alone. The footer is taller than that, so its pad area
        // starts below the screen's bottom edge until moveInput raises it. The max keeps the
        // height from going negative in a window shorter than the bar.
        m_table->setGeometry(0, 0, width(), std::max(0, height() - int(kBarHeight)));
    }
    return m_table;
}

QWidget* QEVChatViewController::footerView()
{
    if (!m_footerView) {
        m_footerView = new QWidget(this);
        m_footerView->setAttribute(Qt::WA_NoSystemBackground);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a table at 0 with
        // height 550 has bottom 549, and the footer starts at 550. Calling table() here also makes
        // sure the table exists first.
        m_footerView->setGeometry(0, table()->geometry().bottom() + 1, width(),
                                  int(kInputAreaHeight));
        inputBarView()->setParent(m_footerView);
        inputBarView()->setGeometry(0, 0, width(), int(kBarHeight));
        otherInputPad()->setParent(m_footerView);
        otherInputPad()->setGeometry(0, int(kBarHeight), width(), int(otherInputPad()->padHeight()));
        // setParent hides a widget, so the bar must be shown again after moving into the footer.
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
        // Hold-to-talk arrives as separate signals. A press ends in one of two ways: clicked leads
        // to buttonEventUp, touchUpOutside to buttonEventLeaveUp. The two drag signals report the
        // finger leaving and coming back in between.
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
        // The platform may offer no analytics, so the pointer is checked before the event is sent.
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
        // Raised once, when made, so it covers the table and the footer that viewDidLoad has
        // already put in place.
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
    // Raised so that the table cannot cover the input area.
    footerView()->show();
    footerView()->raise();
    // The recording overlay is made when a recording starts, over everything then: most chats
    // never record.
    QEVMessageDataHandler::handler()->fetchRefreshMessages();
}

void QEVChatViewController::viewWillAppear(bool animated)
{
    QEVTableViewController::viewWillAppear(animated);
    // Placed again from the table's present frame, as the size may have changed since the footer
    // was made. The footer keeps its height.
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
    // Pairs with showEvent, so a chat that is covered by another screen stops watching the
    // window's keys.
    window()->removeEventFilter(this);
    QEVTableViewController::hideEvent(event);
}

bool QEVChatViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so it is not handled again after the field has received it.
    // Other events take the usual way.
    if (watched == window() && event->type() == QEvent::KeyPress
        && typeIntoField(static_cast<QKeyEvent*>(event)))
        return true;
    return QEVTableViewController::eventFilter(watched, event);
}

void QEVChatViewController::keyPressEvent(QKeyEvent* event)
{
    // A key the field took leaves the event accepted, so it does not travel on to the parent
    // widget.
    if (!typeIntoField(event))
        QEVTableViewController::keyPressEvent(event);
}

bool QEVChatViewController::typeIntoField(QKeyEvent* event)
{
    // In the other input modes the text field is not what the user is working with, so the key is
    // left alone.
    if (m_editType != ChatEditType::Text || !isVisible())
        return false;
    const QString text = event->text();
    // Shift+A gives "A" and passes. Backspace has text but no printable character, and Alt+A is
    // printable but carries a refused modifier, so both stay available to other handlers.
    if (text.isEmpty() || !text.at(0).isPrint()
        || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    QEVGrowingTextView* field = inputBarView()->textView();
    // A focused field gets its keys directly. This also stops a loop: if the text view ignores the
    // forwarded key, it climbs back to the window's filter, and the field now having focus ends it
    // here.
    if (field->isFirstResponder() || !field->isVisible())
        return false;
    // A printable key typed in Text mode belongs to the field, focused or not.
    field->becomeFirstResponder();
    // A fresh event is sent because the original is still being delivered to another widget.
    // Auto-repeat and count are copied so a held key keeps repeating.
    QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), text,
                        event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(field->internalTextView(), &forwarded);
    return true;
}

void QEVChatViewController::resizeEvent(QResizeEvent* event)
{
    // The direct base's handler is passed over; the frames of the table and footer are set in this
    // method.
    QEVViewController::resizeEvent(event);
    // The overlay lays its panel out for the frame it is made with: a hidden one is made anew
    // for the new size.
    if (m_voiceStatusView && m_voiceStatusView->size() != size()
        && m_voiceStatusView->state() <= VoiceStatusViewState::Hidden) {
        // deleteLater leaves the old overlay alive until the event loop runs, so the pointer is
        // cleared by hand; otherwise voiceStatusView() would return the old one. An overlay in use
        // is not replaced, which keeps a running recording's panel.
        m_voiceStatusView->deleteLater();
        m_voiceStatusView = nullptr;
        voiceStatusView();
    }
    if (m_footerView) {
        // Only widths follow the window here. Heights are kept, because the bar may have grown
        // with its text.
        m_footerView->resize(width(), m_footerView->height());
        inputBarView()->resize(width(), inputBarView()->height());
        otherInputPad()->resize(width(), otherInputPad()->height());
    }
    // A chat read at its newest message stays there; one scrolled back keeps the message read.
    // The table takes the new width first, so the rows are measured for it before the frames
    // are worked out from their height.
    bool readingNewest = true;
    if (m_table) {
        // Must be read before the rows are measured again, since that changes the largest offset.
        // Half a point of slack absorbs rounding: with a maximum of 400, an offset of 399.6 counts
        // as newest and 399 does not.
        readingNewest = m_table->contentOffset().y() >= m_table->maxOffsetY() - 0.5;
        // Message rows are built for the width they show at.
        m_table->setFrameReloadingShownRows(
            QRect(m_table->pos(), QSize(width(), m_table->height())));
    }
    if (m_editType == ChatEditType::MorePad) {
        // The pad is open, so the input area stays raised by the pad's height. A reader who had
        // scrolled back gets the table's present offset passed in, which leaves the position as it
        // is.
        const Frames frames = morePad(height(), otherInputPad()->padHeight(), contentHeight());
        moveInput(frames.inputTop, frames.tableHeight,
                  readingNewest ? frames.contentOffsetY : table()->contentOffset().y(), 0, false);
    } else if (!m_keyboardUp) {
        // Reached only with the keyboard down. While it is up neither branch runs, and the input
        // area keeps the place it was given for the keyboard.
        const qreal inputHeight = footerView()->height();
        const Frames frames = keyboardHidden(height(), inputHeight, table()->y(), contentHeight());
        moveInput(frames.inputTop, frames.tableHeight,
                  readingNewest ? frames.contentOffsetY : table()->contentOffset().y(), 0, false);
    }
}

void QEVChatViewController::placeAtRest()
{
    const qreal inputHeight = footerView()->height();
    // The targets are rounded below just as moveInput rounds them. Unrounded, a target of 549.6
    // would never equal a footer at 550, and each call would move the views and reset the offset.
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
    // Takes progress from 0 to 1 and places everything in a straight line between start and
    // target: from top 550 to 334, p = 0.5 gives 442. The start values are captured by copy
    // because an animation calls this after moveInput has returned.
    const auto apply = [=, this](qreal p) {
        // The views can be destroyed while an animation is still running.
        if (!m_footerView || !m_table)
            return;
        const qreal top = fromTop + (inputTop - fromTop) * p;
        m_footerView->setGeometry(0, qRound(top), width(), m_footerView->height());
        m_table->setGeometry(0, m_table->y(), width(),
                             qRound(fromHeight + (tableHeight - fromHeight) * p));
        // Comes after the new table height, so the offset meets the frame it was worked out for.
        // With offsetAfter the scroll position is left alone until the movement has ended.
        if (!offsetAfter)
            m_table->setContentOffset(QPointF(0, fromOffset + (contentOffsetY - fromOffset) * p));
    };
    const auto done = [=, this] {
        if (offsetAfter && m_table)
            m_table->setContentOffset(QPointF(0, contentOffsetY));
    };
    if (msec <= 0) {
        // p = 1 lands exactly on the targets, and done() then runs in the same order as after an
        // animation, so callers find everything in place on return.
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
    // Returns to the stack's first screen, not to the one before the chat. Without a stack nothing
    // happens.
    if (QEVNavigationViewController* stack = navigationController())
        stack->popToRootViewController(true);
}

void QEVChatViewController::didStartRefresh()
{
    // The user is pulling for older messages, so a jump to the newest that was waiting for the
    // finger to lift is dropped; it would tear them away from what they asked for.
    m_newestAfterDrag = false;
    QEVMessageDataHandler::handler()->fetchLoadMoreMessages();
}

void QEVChatViewController::refreshCompleted()
{
    // The table is this screen's own, not the base screen's: take the control off it here.
    if (m_table && m_table->refreshControl() == refreshView()) {
        // Taken off the table but kept as this screen's child, so it still has an owner. The base
        // class finishes its own part afterwards.
        QEVRefreshControl* control = m_table->takeRefreshControl();
        control->setParent(this);
        control->endRefreshing();
        control->hide();
    }
    QEVTableViewController::refreshCompleted();
}
