/*
 * Carries out what is tapped on topic rows: likes, comments, answers, deletions, links and calls.
 * Row signals arrive through connectCell. To comment, the target is stored as the model's current
 * object, beginTyping raises the input bar, and sendComment reads the target back to build the
 * comment. m_currentTopicIndex remembers the row concerned, so that the list can be scrolled to
 * bring it level with the bar. Keyboard events, which arrive only while setObserving is on, and
 * focus changes without an on-screen keyboard both end in moveBar, which slides bar and list
 * together.
 */
#include "screens/forum/QEVTopicActionsController.h"

#include "entity/QEVComment.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAnalytics.h"
#include "foundation/platform/QEVKeyboardEvents.h"
#include "foundation/platform/QEVPlatform.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/models/QEVTopicModel.h"
#include "screens/forum/QEVShowContentViewController.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVUserPageViewController.h"
#include "screens/media/QEVImagePickerController.h"
#include "screens/web/QEVHandOffWebViewController.h"
#include "screens/web/QEVWebViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/QEVAnimator.h"
#include "ui/QEVGrowingTextView.h"
#include "ui/QEVInputBarView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVTableView.h"
#include "ui/QEVViewController.h"
#include "ui/UtilsUI.h"
#include "ui/XButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextEdit>

#include <algorithm>

namespace {

void logEvent(const char* name)
{
    QEVPlatform::analytics()->event(QString::fromLatin1(name));
}

} // namespace

// The screen is the QObject parent, so this object is destroyed with it at the latest.
QEVTopicActionsController::QEVTopicActionsController(QEVViewController* screen,
                                                     QEVTopicModel* model, Options options)
    : QObject(screen)
    , m_screen(screen)
    , m_model(model)
    , m_options(std::move(options))
{
    // Without a model, pages and call sheets still open; the handlers that write test for the
    // model themselves.
    if (!model)
        return;
    connect(model, &QEVTopicModel::operationFailed, this,
            [this](QEVTopicModel*, QEVTopicModel::Operation operation, const QString& text) {
                writeFailed(int(operation), text);
            });
    // After either signal the model may no longer keep the unsent text that the field was filled
    // with.
    connect(model, &QEVTopicModel::didCheckTopic, this,
            &QEVTopicActionsController::dropOfferedTextIfGone);
    connect(model, &QEVTopicModel::didSettleUnsentComments, this,
            &QEVTopicActionsController::dropOfferedTextIfGone);
}

QEVTopicActionsController::~QEVTopicActionsController() = default;

// Built on first use, hidden and just below the bottom edge, so that its first rise starts from
// outside the screen. Null when there is no screen to hold it.
QEVInputBarView* QEVTopicActionsController::inputBarView()
{
    if (!m_inputBarView && m_screen) {
        m_inputBarView = new QEVInputBarView(QEVInputBarView::Comment, m_screen);
        m_inputBarView->setGeometry(0, m_screen->height(), m_screen->width(),
                                    int(QEVInputBarView::kHeight));
        m_inputBarView->hide();
        QEVGrowingTextView* field = m_inputBarView->textView();
        field->setReturnKeyType(QEVGrowingTextView::ReturnKeyType::Send);
        connect(field, &QEVGrowingTextView::returnKeyPressed, this, [this] { sendComment(); });
        connect(field, &QEVGrowingTextView::willChangeHeight, this,
                &QEVTopicActionsController::textWillChangeHeight);
        // Without an on-screen keyboard nothing tells the bar to go: it goes with the focus.
        connect(field, &QEVGrowingTextView::didEndEditing, this, [this] {
            // While an on-screen keyboard is up, keyboardWillHide lowers the bar instead. The
            // offset passed is the table's present one, so the list stays put, unless
            // keyboardHideToTop sends it to the top.
            if (!m_keyboardUp && m_barShown)
                moveBar(0, false,
                        m_table && !m_options.keyboardHideToTop ? m_table->contentOffset().y() : 0,
                        0);
        });
        // A new child widget lies above its older siblings, so a popup made before the bar has to
        // be lifted over it again.
        if (m_commentLikeView)
            m_commentLikeView->raise();
    }
    return m_inputBarView;
}

QEVTopicCommentLikeView* QEVTopicActionsController::commentLikeView()
{
    if (!m_commentLikeView && m_screen) {
        m_commentLikeView = new QEVTopicCommentLikeView(m_screen);
        m_commentLikeView->raise();
    }
    return m_commentLikeView;
}

// Call this once for each cell: a second call would connect every signal again, and one tap would
// then run its handler twice, for instance opening two pages.
void QEVTopicActionsController::connectCell(QEVTopicRowCell* cell)
{
    using A = QEVTopicActionsController;
    using C = QEVTopicRowCell;
    connect(cell, &C::didClickedUserWithUserId, this, &A::didClickedUserWithUserId);
    connect(cell, &C::didclickedWithHttp, this, &A::didclickedWithHttp);
    connect(cell, &C::didclickedWithTel, this, &A::didclickedWithTel);
    connect(cell, &C::didClickedAddCommentLikeWithTopic, this,
            [this](const std::shared_ptr<QEVForumTopic>& topic, XButton* fromView) {
                didClickedAddCommentLikeWithTopic(topic, fromView);
            });
    connect(cell, &C::didClickedReplyCommentWithComment, this,
            &A::didClickedReplyCommentWithComment);
    connect(cell, &C::didClickedDeleteTopicWithTopic, this, &A::didClickedDeleteTopicWithTopic);
    connect(cell, &C::didClickedShowAllContent, this, &A::didClickedShowAllContent);
    connect(cell, &C::didclickedShareViewWithURL, this, &A::didclickedShareViewWithURL);
    connect(cell, &C::didclickedPubShareViewWithURL, this, &A::didclickedPubShareViewWithURL);
    connect(cell, &C::didclickedAppShareViewWithURL, this, &A::didclickedAppShareViewWithURL);
}

// A topic matches by pointer or by id, so a separately made object for the same topic is found
// too. The result is the row in the list, 0 for the topic of a detail page, or -1, in which case
// callers keep the row they had.
qint64 QEVTopicActionsController::indexOfTopic(const QEVForumTopic* topic) const
{
    if (!m_model || !topic)
        return -1;
    const auto& topics = m_model->topicArray();
    for (qint64 i = 0; i < topics.size(); ++i) {
        if (topics.at(i).get() == topic || topics.at(i)->aId == topic->aId)
            return i;
    }
    // The one topic of a detail page.
    if (m_model->topic() && m_model->topic()->aId == topic->aId)
        return 0;
    return -1;
}

// With boardFromStore the board is looked up from the topic, so that the model's next write
// concerns the board this topic belongs to. Otherwise the board already set in the model stands.
void QEVTopicActionsController::setBoardOf(const QEVForumTopic& topic)
{
    if (m_options.boardFromStore && m_model)
        m_model->setForumId(QEVSQLiteHandler::handler().queryForumIdWithTopicId(topic.aId));
}

// Opens the like and comment popup beside the tapped button. While the comment field has the
// focus, a tap only ends the typing and no popup opens.
void QEVTopicActionsController::didClickedAddCommentLikeWithTopic(
    const std::shared_ptr<QEVForumTopic>& topic, QWidget* fromView)
{
    if (!topic || !m_screen || !m_model)
        return;
    const qint64 index = indexOfTopic(topic.get());
    if (index >= 0)
        m_currentTopicIndex = index;
    // The button's left edge, level with its middle, where the row shows it now.
    const QPointF anchor =
        fromView ? QPointF(fromView->mapTo(m_screen, QPoint(0, fromView->height() / 2)))
                 : QPointF();

    // Whether the signed-in user is among those who like the topic is settled here, at the tap.
    // The same value decides what the popup offers and whether likeBlock adds a like or takes it
    // back, so the two agree even if the likes change while the popup is open.
    const qint64 me = QEVSetting::sharedSetting()->userId();
    const bool liked = std::any_of(topic->likes.cbegin(), topic->likes.cend(),
                                   [me](const auto& like) { return like && like->author == me; });
    QEVTopicCommentLikeView* popup = commentLikeView();
    // The popup keeps its blocks beyond this call, so they hold a guarded pointer to this object.
    // The topic is held by shared pointer and so survives a reload of the list.
    QPointer<QEVTopicActionsController> self(this);
    if (m_inputBarView && m_inputBarView->textView()->isFirstResponder()) {
        resignField();
    } else {
        popup->showFromPoint(anchor, !liked);
        popup->commentBlock = [self, topic] {
            if (self)
                self->commentOnTopic(topic);
        };
    }
    popup->likeBlock = [self, topic, liked] {
        if (!self || !self->m_model)
            return;
        self->setBoardOf(*topic);
        if (liked)
            self->m_model->deleteLikeTopic(topic);
        else
            self->m_model->likeTopic(topic);
    };
}

void QEVTopicActionsController::commentOnTopic(const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!m_model || !topic)
        return;
    // The target has to be set before beginTyping, which looks up the unsent text kept for the
    // current object.
    m_model->setCurrentObj(topic);
    setBoardOf(*topic);
    beginTyping(QStringLiteral("评论"), true);
}

// With `clear` the field is filled with the text left unsent for this comment, or emptied if there
// is none; without it, whatever the field holds stays.
void QEVTopicActionsController::replyToComment(const std::shared_ptr<QEVComment>& comment,
                                               bool clear)
{
    if (!m_model || !comment)
        return;
    m_model->setCurrentObj(comment);
    const QString name = m_options.answerNamesFromAddressBook
                             ? commentAuthorName(*comment, QEVSetting::sharedSetting()->userId())
                             : comment->authorName;
    beginTyping(QStringLiteral("回复%1").arg(name), clear);
}

void QEVTopicActionsController::didClickedReplyCommentWithComment(
    const std::shared_ptr<QEVComment>& comment, const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!comment || !m_model || !m_screen)
        return;
    const qint64 index = indexOfTopic(topic.get());
    if (index >= 0)
        m_currentTopicIndex = index;
    if (topic)
        setBoardOf(*topic);
    QPointer<QEVTopicActionsController> self(this);
    // The signed-in user's own comment can be deleted, a manager may delete or answer another's,
    // and everyone else goes straight to answering.
    switch (commentTapRule(comment->author, QEVSetting::sharedSetting()->userId(),
                           m_options.role)) {
    case CommentTap::DeleteOwn: {
        resignField();
        m_tempComment = comment;
        auto* sheet = new QEVActionSheet(QStringLiteral("删除评论"), QStringLiteral("取消"),
                                         QStringLiteral("确认"));
        // The block holds the comment itself, so the one deleted is the one that was tapped,
        // whatever is tapped later.
        sheet->showInView(m_screen, [self, sheet, comment](int index) {
            if (self && self->m_model && index == sheet->destructiveButtonIndex())
                self->m_model->deleteComment(comment);
        });
        break;
    }
    case CommentTap::ManagerChoice: {
        resignField();
        m_tempComment = comment;
        m_model->setCurrentObj(comment);
        auto* sheet = new QEVActionSheet(QString(), QStringLiteral("取消"),
                                         QStringLiteral("删除评论"),
                                         {QStringLiteral("回复评论")});
        sheet->showInView(m_screen, [self, sheet](int index) {
            if (!self || !self->m_model || !self->m_tempComment)
                return;
            // The sheet has three outcomes: the destructive button deletes, cancel does nothing,
            // and the one button left answers.
            if (index == sheet->destructiveButtonIndex())
                self->m_model->deleteComment(self->m_tempComment);
            else if (index != sheet->cancelButtonIndex())
                self->replyToComment(self->m_tempComment, false);
        });
        break;
    }
    case CommentTap::Reply:
        // Clearing matters here, as the field may still hold words typed for another topic or
        // comment.
        replyToComment(comment, true);
        break;
    }
}

void QEVTopicActionsController::didClickedDeleteTopicWithTopic(
    const std::shared_ptr<QEVForumTopic>& topic)
{
    if (!topic || !m_screen)
        return;
    resignField();
    QPointer<QEVTopicActionsController> self(this);
    // The option changes only the wording. In both forms the confirming button is the destructive
    // one, which the block below tests for.
    auto* sheet = m_options.titledDeleteTopicSheet
                      ? new QEVActionSheet(QStringLiteral("删除主题"), QStringLiteral("取消"),
                                           QStringLiteral("确认"))
                      : new QEVActionSheet(QString(), QStringLiteral("取消"),
                                           QStringLiteral("确认删除"));
    sheet->showInView(m_screen, [self, sheet, topic](int index) {
        // The object and its model are tested when the answer comes, as either may have gone while
        // the sheet was open.
        if (self && self->m_model && index == sheet->destructiveButtonIndex())
            self->m_model->deleteTopic(topic);
    });
}

// Takes over a page the caller has just made. With no screen to push it on, the page is deleted
// later, as nothing else would own it.
void QEVTopicActionsController::push(QEVViewController* page)
{
    if (m_screen)
        m_screen->pushWithBottomBarHidden(page);
    else
        page->deleteLater();
}

void QEVTopicActionsController::didClickedShowAllContent(const QString& text)
{
    push(new QEVShowContentViewController(text));
}

void QEVTopicActionsController::didClickedUserWithUserId(qint64 userId)
{
    // A screen can supply its own page for a user through the options; the standard page is built
    // only when it has not.
    push(m_options.userPage ? m_options.userPage(userId) : new QEVUserPageViewController(userId));
}

void QEVTopicActionsController::didclickedWithHttp(const QUrl& url)
{
    auto* page = new QEVWebViewController(url);
    page->setShowActionButton(m_options.linkActionButton);
    push(page);
}

void QEVTopicActionsController::didclickedWithTel(const QString& number)
{
    if (m_screen)
        showCallSheet(m_screen, number);
}

void QEVTopicActionsController::didclickedShareViewWithURL(const QUrl& url)
{
    push(new QEVWebViewController(url, true));
}

void QEVTopicActionsController::didclickedPubShareViewWithURL(const QUrl& url)
{
    // On screens without allCardsAct a tap on this kind of card does nothing; the next handler
    // follows the same rule.
    if (!m_options.allCardsAct)
        return;
    push(new QEVWebViewController(url, false));
}

void QEVTopicActionsController::didclickedAppShareViewWithURL(const QUrl& url)
{
    if (!m_options.allCardsAct)
        return;
    push(new QEVHandOffWebViewController(url, true));
}

// The text travels through the model: it is stored as tempText here and read back by goCopy when
// the menu item is chosen, so what gets copied is the text stored last.
void QEVTopicActionsController::showCopyMenu(QWidget* pressed, const QString& text)
{
    if (!m_model || !m_screen || !pressed)
        return;
    m_model->setTempText(text);
    m_screen->setFocus();
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    QPointer<QEVTopicActionsController> self(this);
    menu->setMenuItems({{QStringLiteral("复制"), [self] {
                             if (self)
                                 self->goCopy();
                         }}});
    menu->setTargetRect(QRectF(pressed->mapTo(m_screen, QPoint(0, 0)), pressed->size()), m_screen);
    menu->setMenuVisible(true, true);
}

void QEVTopicActionsController::goCopy()
{
    if (m_model)
        QGuiApplication::clipboard()->setText(m_model->tempText());
}

// False means only that the text was too long. True is returned in every other case, including
// those where nothing goes out: a blank text, no bar or model, or no target.
bool QEVTopicActionsController::sendComment()
{
    if (!m_inputBarView || !m_model)
        return true;
    const QString typed = m_inputBarView->textView()->text();
    // The focus is given up before the text is checked, so the bar goes down even if an alert
    // follows. The text was read first and does not depend on what ending the edit does to the
    // field.
    resignField();
    bool tooLong = false;
    const std::optional<QString> text = commentToSend(typed, &tooLong);
    if (tooLong) {
        UtilsUI::showAlert(QStringLiteral("评论内容不能超过250个字"));
        return false;
    }
    if (!text)
        return true;
    QEVSetting* setting = QEVSetting::sharedSetting();
    std::shared_ptr<QEVComment> comment;
    // The current object holds either a topic or a comment. A topic gets a new comment, a comment
    // gets an answer, and with neither set `comment` stays null and nothing is sent.
    const QEVTopicModel::CurrentObject& target = m_model->currentObj();
    if (const auto* topic = std::get_if<std::shared_ptr<QEVForumTopic>>(&target); topic && *topic)
        comment = newComment(**topic, *text, setting->userId(), setting->shownName());
    else if (const auto* answered = std::get_if<std::shared_ptr<QEVComment>>(&target);
             answered && *answered)
        comment = answerComment(**answered, *text, setting->userId(), setting->shownName());
    if (comment) {
        // The flag is up only during this call, so writeFailed can tell a comment refused on the
        // spot from a failure reported later. Only the first raises the bar again; a late one must
        // not pull it up while the user is doing something else.
        m_sendingComment = true;
        m_model->replyCommentWithComment(comment);
        m_sendingComment = false;
    }
    return true;
}

// Each failed write ends here. Covers are left to the screens, while a failed like or deletion
// just shows its message; only a comment needs more, since its text may have to be offered again.
void QEVTopicActionsController::writeFailed(int operation, const QString& text)
{
    using Operation = QEVTopicModel::Operation;
    switch (Operation(operation)) {
    case Operation::ForumCover:
    case Operation::HomepageCover:
        // The screens put back the cover they showed.
        return;
    case Operation::PublishComment:
        // A refusal's words (or the banned-word alert) come from the connection.
        if (m_model && m_model->errorCode() <= 0)
            UtilsUI::showFailedWithMessage(text);
        if (m_sendingComment && m_inputBarView) {
            // What she typed stays where she typed it, the bar up to send it again.
            beginTyping(m_inputBarView->textView()->internalTextView()->placeholderText(), false);
        }
        return;
    case Operation::DeleteTopic:
    case Operation::DeleteComment:
    case Operation::Like:
    case Operation::DeleteLike:
        UtilsUI::showFailedWithMessage(text);
        return;
    }
}

// The model keeps unsent texts by topic id and answered comment id, with 0 as the second for a
// comment on the topic itself. Empty when there is no target.
QString QEVTopicActionsController::unsentTextOfTarget() const
{
    if (!m_model)
        return {};
    const QEVTopicModel::CurrentObject& target = m_model->currentObj();
    if (const auto* topic = std::get_if<std::shared_ptr<QEVForumTopic>>(&target); topic && *topic)
        return m_model->unsentCommentText((*topic)->aId, 0);
    if (const auto* answered = std::get_if<std::shared_ptr<QEVComment>>(&target);
        answered && *answered)
        return m_model->unsentCommentText((*answered)->topicId, (*answered)->aId);
    return {};
}

// Takes back a text that beginTyping offered, once the model no longer keeps one for the current
// target. The field is emptied only if it still holds exactly that text: "abc" goes, but "abc"
// edited to "abcd" stays. The offer is forgotten in both cases, so later signals leave the field
// alone.
void QEVTopicActionsController::dropOfferedTextIfGone()
{
    if (m_offeredText.isEmpty() || !m_inputBarView || !unsentTextOfTarget().isEmpty())
        return;
    QEVGrowingTextView* field = m_inputBarView->textView();
    if (field->text() == m_offeredText)
        field->setText(QString());
    m_offeredText.clear();
}

void QEVTopicActionsController::beginTyping(const QString& placeholder, bool clear)
{
    QEVGrowingTextView* field = inputBarView()->textView();
    if (clear) {
        // Remembered as well as shown, so that dropOfferedTextIfGone can tell an untouched offer
        // from the user's own words.
        m_offeredText = unsentTextOfTarget();
        field->setText(m_offeredText);
    }
    field->internalTextView()->setPlaceholderText(placeholder);
    // The focus is taken before m_keyboardUp is tested: if an on-screen keyboard answers at once,
    // keyboardWillShow has already placed the bar and the block below is skipped.
    field->becomeFirstResponder();
    // A desktop has no on-screen keyboard to announce: the bar rises over the bottom edge.
    if (!m_keyboardUp && m_screen) {
        const qreal top = m_screen->height() - m_inputBarView->height();
        const qreal offset = m_table ? offsetForKeyboardShow(m_table->contentOffset().y(), top,
                                                             rowBottomInScreen(m_currentTopicIndex))
                                     : 0;
        moveBar(top, true, offset, 0);
    }
}

// Without an on-screen keyboard this is what lowers the bar, as the end of editing runs the
// didEndEditing handler set up in inputBarView.
void QEVTopicActionsController::resignField()
{
    if (m_inputBarView && m_inputBarView->textView()->isFirstResponder())
        m_inputBarView->textView()->resignFirstResponder();
}

// A row's rectangle is in content coordinates, so the scroll offset comes off before the point is
// mapped to the screen: at an offset of 100, a row ending at 400 ends 300 below the table's top.
// Gives 0 without a table or for a row out of range.
qreal QEVTopicActionsController::rowBottomInScreen(qint64 row)
{
    if (!m_table || !m_screen || row < 0 || row >= m_table->numberOfRowsInSection(0))
        return 0;
    const QRectF rect = m_table->rectForRowAtIndexPath(QEVIndexPath{0, int(row)});
    return m_table->mapTo(m_screen, rect.bottomLeft() - m_table->contentOffset()).y();
}

// Slides the bar to `barTop` and the list to `offset` over `msec` milliseconds. When `shown` is
// false, barTop is not used and the bar goes just below the screen, which is why callers then pass
// 0.
void QEVTopicActionsController::moveBar(qreal barTop, bool shown, qreal offset, int msec)
{
    QEVInputBarView* bar = inputBarView();
    if (!bar || !m_screen)
        return;
    // Set before the animation starts, because the closing block reads it to learn whether the bar
    // was raised again in the meantime.
    m_barShown = shown;
    const qreal top = shown ? barTop : m_screen->height();
    // The starting points are taken once and each step is worked out from them: from 700 to 650,
    // half way through, the bar is at 675. A move that interrupts another therefore starts from
    // where the bar is at that moment.
    const qreal fromTop = bar->y();
    const qreal fromOffset = m_table ? m_table->contentOffset().y() : 0;
    if (shown) {
        bar->show();
        bar->raise();
        if (m_commentLikeView)
            m_commentLikeView->raise();
    }
    // Table and bar may be destroyed while the animation runs, so the steps go through guarded
    // pointers.
    QPointer<QEVTableView> table = m_table;
    QPointer<QEVInputBarView> barGuard = bar;
    QEVAnimator::animate(
        bar, msec,
        [=](qreal p) {
            if (barGuard)
                barGuard->move(0, qRound(fromTop + (top - fromTop) * p));
            if (table)
                table->setContentOffset(QPointF(0, fromOffset + (offset - fromOffset) * p));
        },
        [barGuard, shown, self = QPointer<QEVTopicActionsController>(this)] {
            // Raised again meanwhile (a comment that could not go), it stays.
            if (barGuard && !shown && !(self && self->m_barShown))
                barGuard->hide();
        });
}

void QEVTopicActionsController::keyboardWillShow(const QEVKeyboardInfo& info)
{
    // The keyboard may be rising for some other field; only when the bar's own field has the focus
    // does the bar follow.
    if (!m_screen || !m_inputBarView || !m_inputBarView->textView()->isFirstResponder())
        return;
    logEvent("event_forum_input_comment");
    m_keyboardUp = true;
    const QRectF end(m_screen->mapFromGlobal(info.endFrame.topLeft().toPoint()),
                     info.endFrame.size());
    // The bar sits directly on the keyboard: a screen 700 high, a bar of 50 and a keyboard of 300
    // put its top at 350.
    const qreal top = m_screen->height() - (m_inputBarView->height() + end.height());
    const qreal offset = m_table ? offsetForKeyboardShow(m_table->contentOffset().y(), top,
                                                         rowBottomInScreen(m_currentTopicIndex))
                                 : 0;
    // The keyboard gives its duration in seconds and moveBar takes milliseconds, so 0.25 becomes
    // 250. Using the same time keeps the bar moving along with the keyboard.
    moveBar(top, true, offset, int(info.animationDuration * 1000));
}

// Unlike keyboardWillShow this does not ask for the focus, since the field may have lost it by the
// time the keyboard goes. The flag is lowered before the screen is tested, so it is right even
// when nothing can be moved.
void QEVTopicActionsController::keyboardWillHide(const QEVKeyboardInfo& info)
{
    m_keyboardUp = false;
    if (!m_screen)
        return;
    const qreal offset =
        m_table && !m_options.keyboardHideToTop
            ? offsetForKeyboardHide(m_table->contentOffset().y(), m_table->contentSize().height(),
                                    m_table->height())
            : 0;
    moveBar(0, false, offset, int(info.animationDuration * 1000));
}

// The field announces its new height before taking it, so its present height is still the old one.
// Growing from 36 to 56 gives a delta of 20: the bar's top rises by 20 and its height grows by 20,
// which keeps its lower edge in place, and the list scrolls by 20 to keep its distance from the
// bar. A shrinking field gives a negative delta and reverses all this.
void QEVTopicActionsController::textWillChangeHeight(qreal height)
{
    if (!m_inputBarView)
        return;
    const qreal delta = float(height) - float(m_inputBarView->textView()->height());
    QEVInputBarView* bar = m_inputBarView;
    bar->setGeometry(bar->x(), qRound(bar->y() - delta), bar->width(),
                     qRound(bar->height() + delta));
    if (m_table)
        m_table->setContentOffset(m_table->contentOffset() + QPointF(0, delta));
}

void QEVTopicActionsController::tableWillBeginDragging()
{
    resignField();
    if (m_commentLikeView)
        m_commentLikeView->hide();
}

void QEVTopicActionsController::hidePopupAndEndEditing()
{
    if (m_commentLikeView)
        m_commentLikeView->hide();
    resignField();
}

void QEVTopicActionsController::setObserving(bool observing)
{
    // A repeated call with the same value must do nothing, because a second connect would run each
    // keyboard handler twice.
    if (observing == m_observing)
        return;
    m_observing = observing;
    QEVKeyboardEvents* keyboard = QEVKeyboardEvents::instance();
    QEVNotificationCenter* center = QEVNotificationCenter::defaultCenter();
    const QString sensitive = QString::fromLatin1(QEVForumPublishCommentSensitiveWordNotify);
    if (observing) {
        connect(keyboard, &QEVKeyboardEvents::keyboardWillShow, this,
                &QEVTopicActionsController::keyboardWillShow);
        connect(keyboard, &QEVKeyboardEvents::keyboardWillHide, this,
                &QEVTopicActionsController::keyboardWillHide);
        center->observe(sensitive, this, [](const QVariant& object) {
            UtilsUI::showAlert(
                QStringLiteral("内容包含敏感词（%1）,发送失败。").arg(object.toString()));
        });
    } else {
        // Drops both keyboard connections at once. An open popup is hidden too, so that it doesn't
        // linger on a screen that has stopped observing.
        disconnect(keyboard, nullptr, this, nullptr);
        center->removeObserver(this, sensitive);
        if (m_commentLikeView)
            m_commentLikeView->hide();
    }
}

void QEVTopicActionsController::screenResized()
{
    if (!m_inputBarView || !m_screen)
        return;
    m_inputBarView->resize(m_screen->width(), m_inputBarView->height());
    // A lowered bar is parked below the new bottom edge; left at the old one, it would lie inside
    // a screen that has grown taller.
    if (!m_barShown)
        m_inputBarView->move(0, m_screen->height());
}

// Authorship is tested before the role, so a manager who taps a comment of their own gets the
// plain delete sheet, without the choice to answer.
QEVTopicActionsController::CommentTap QEVTopicActionsController::commentTapRule(
    qint64 commentAuthor, qint64 signedInUser, qint32 forumRole)
{
    if (commentAuthor == signedInUser)
        return CommentTap::DeleteOwn;
    if (forumRole == qint32(ForumRole::Manager))
        return CommentTap::ManagerChoice;
    return CommentTap::Reply;
}

// Gives the offset at which the row's lower edge meets the bar's top. At offset 100 with the bar
// at 650, a row ending at 720 gives 100 - (650 - 720) = 170, and one ending at 600 gives 50,
// moving the list back down. A negative result becomes 0, the top of the list.
qreal QEVTopicActionsController::offsetForKeyboardShow(qreal currentOffset, qreal barTop,
                                                       qreal rowBottom)
{
    return std::max<qreal>(0, currentOffset - (barTop - rowBottom));
}

// Keeps the present offset unless the content would then end above the table's lower edge. With
// 1000 of content in a table of 600, offset 500 becomes min(1000, 1100) - 600 = 400, while 300
// stays 300. Content shorter than the table gives 0.
qreal QEVTopicActionsController::offsetForKeyboardHide(qreal currentOffset, qreal contentHeight,
                                                       qreal tableHeight)
{
    return std::max<qreal>(0, std::min(contentHeight, currentOffset + tableHeight) - tableHeight);
}

// Both a blank text and one that is too long give no result; `tooLong`, which may be null, tells
// them apart. The length is counted in UTF-16 units after trimming, and a text of exactly
// kMaxCommentLength still goes.
std::optional<QString> QEVTopicActionsController::commentToSend(const QString& typed,
                                                                bool* tooLong)
{
    const QString text = Utils::trim(typed);
    if (tooLong)
        *tooLong = text.size() > kMaxCommentLength;
    if (text.isEmpty() || text.size() > kMaxCommentLength)
        return std::nullopt;
    return text;
}

// A comment on the topic itself: unlike answerComment, it leaves replier and replyName as a fresh
// QEVComment has them.
std::shared_ptr<QEVComment> QEVTopicActionsController::newComment(const QEVForumTopic& topic,
                                                                  const QString& text,
                                                                  qint64 userId,
                                                                  const QString& userName)
{
    auto comment = std::make_shared<QEVComment>();
    comment->content = text;
    comment->topicId = topic.aId;
    comment->forumId = topic.forumId;
    comment->author = userId;
    comment->authorName = userName;
    comment->aId = 0;
    return comment;
}

std::shared_ptr<QEVComment> QEVTopicActionsController::answerComment(const QEVComment& answered,
                                                                     const QString& text,
                                                                     qint64 userId,
                                                                     const QString& userName)
{
    // Starting from a copy brings along the topic and every other field not set below, the
    // answered comment's aId included. Its author moves to the replier fields and the signed-in
    // user becomes the author.
    auto comment = std::make_shared<QEVComment>(answered);
    comment->content = text;
    comment->author = userId;
    comment->authorName = userName;
    comment->replier = answered.author;
    comment->replyName = answered.authorName;
    return comment;
}

// Another person's name comes from the address book when they are in it. The signed-in user's own
// comments, and those of people not found there, show the name stored in the comment.
QString QEVTopicActionsController::commentAuthorName(const QEVComment& comment,
                                                     qint64 signedInUser)
{
    if (comment.author != signedInUser) {
        if (const auto contact = QEVContactDataHandler::handler()->getContact(comment.author))
            return contact->alias;
    }
    return comment.authorName;
}

// Static, so that a screen without an actions controller can offer a call too, as
// QEVShowContentViewController does.
void QEVTopicActionsController::showCallSheet(QWidget* view, const QString& number)
{
    auto* sheet = new QEVActionSheet(QStringLiteral("拨打电话？"), QStringLiteral("取消"),
                                     QStringLiteral("呼叫%1").arg(number));
    sheet->setTag(1011);
    sheet->showInView(view, [sheet, number](int index) {
        if (index == sheet->destructiveButtonIndex())
            UtilsUI::callPhone(number);
    });
}

void QEVTopicActionsController::chooseCoverPicture(QEVViewController* host, const QString& title,
                                                   std::function<void(const QImage&)> chosen)
{
    const bool camera = QEVImagePickerController::isCameraAvailable();
    QStringList buttons;
    if (camera)
        buttons << QStringLiteral("拍照");
    buttons << QStringLiteral("手机相册");
    auto* sheet = new QEVActionSheet(title, QStringLiteral("取消"), QString(), buttons);
    QPointer<QEVViewController> self(host);
    // The sheet answers after this function has returned, so the block owns `chosen` and guards
    // the host, which may be closed by then.
    sheet->showInView(host, [self, sheet, camera, chosen = std::move(chosen)](int index) {
        if (!self || index == sheet->cancelButtonIndex())
            return;
        auto picker = std::make_unique<QEVImagePickerController>();
        // What index 0 means depends on the buttons: with a camera it is the camera and 1 is the
        // album, without one it is the album. The camera is source 2, the album source 1.
        picker->sourceType = camera && index == 0 ? 2 : 1;
        picker->allowsEditing = true;
        picker->selectedFinishBlock = [self, chosen](const QList<QImage>& images) {
            // `chosen` runs only while the host exists and only if a picture came back; of
            // several, the first is taken.
            if (self && !images.isEmpty())
                chosen(images.first());
        };
        QEVImagePickerController::presentImagePickerInViewController(std::move(picker), self);
    });
}
