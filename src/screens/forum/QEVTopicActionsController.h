#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QEVInputBarView;
class QEVTableView;
class QEVTopicRowCell;
class QEVTopicCommentLikeView;
class QEVTopicModel;
class QEVViewController;
class QImage;
class QWidget;
struct QEVComment;
struct QEVForumTopic;
struct QEVKeyboardInfo;

//! What the class-circle lists (board feed, personal page, topic detail) do when the user acts
//! on a topic: the rules that decide it, the sheets that offer it, and one controller per screen
//! that owns the comment bar and the like-and-comment popup and turns a row's reports into the
//! model's requests and the pages they open. The screens differ only by their Options.
class QEVTopicActionsController : public QObject {
    Q_OBJECT
public:
    struct Options {
        //! The user's role on the board; a manager may delete or answer another's comment.
        qint32 role = 1;
        //! Topics of several boards: a comment or like carries the topic's board as the store
        //! records it. Off, the model's own board is used.
        bool boardFromStore = false;
        //! Links in texts open the browser with its action button.
        bool linkActionButton = true;
        //! An answer's placeholder names a contact by their remark name; off, by the name the
        //! comment carries.
        bool answerNamesFromAddressBook = true;
        //! Deleting a topic asks under the title "删除主题" with "确认"; off, untitled with
        //! "确认删除".
        bool titledDeleteTopicSheet = false;
        //! When the keyboard hides the list goes back to its top; off, it only stops past its end.
        bool keyboardHideToTop = false;
        //! Public-account and application cards open their pages; off, only file cards act.
        bool allCardsAct = true;
        //! The page of a person tapped; none pushes a plain personal page.
        std::function<QEVViewController*(qint64 userId)> userPage;
    };

    //! `screen` hosts the bar and the popup and pushes the pages; `model` sends the requests.
    QEVTopicActionsController(QEVViewController* screen, QEVTopicModel* model, Options options);
    ~QEVTopicActionsController() override;

    //! The list whose rows the bar keeps in sight.
    void setTable(QEVTableView* table) { m_table = table; }
    const Options& options() const { return m_options; }
    void setRole(qint32 role) { m_options.role = role; }

    //! The comment bar (type 2), made on first use just below the screen's bottom, hidden.
    QEVInputBarView* inputBarView();
    //! The like-and-comment popup, made on first use on top of the screen.
    QEVTopicCommentLikeView* commentLikeView();
    //! The row of the topic last acted on.
    qint64 currentTopicIndex() const { return m_currentTopicIndex; }
    //! The comment a manager's two-choice sheet is about.
    const std::shared_ptr<QEVComment>& tempComment() const { return m_tempComment; }
    //! The bar is up (its text field holds the keyboard).
    bool isBarShown() const { return m_barShown; }

    //! Hands the row's taps to this controller (its long presses and fold stay with the screen).
    void connectCell(QEVTopicRowCell* cell);

    // What a row reports.
    void didClickedAddCommentLikeWithTopic(const std::shared_ptr<QEVForumTopic>& topic,
                                           QWidget* fromView);
    void didClickedReplyCommentWithComment(const std::shared_ptr<QEVComment>& comment,
                                           const std::shared_ptr<QEVForumTopic>& topic);
    void didClickedDeleteTopicWithTopic(const std::shared_ptr<QEVForumTopic>& topic);
    void didClickedShowAllContent(const QString& text);
    void didClickedUserWithUserId(qint64 userId);
    void didclickedWithHttp(const QUrl& url);
    void didclickedWithTel(const QString& number);
    void didclickedShareViewWithURL(const QUrl& url);
    void didclickedPubShareViewWithURL(const QUrl& url);
    void didclickedAppShareViewWithURL(const QUrl& url);

    //! A long-pressed text or comment: the edit menu with "复制" alone, aimed at `pressed`.
    void showCopyMenu(QWidget* pressed, const QString& text);
    //! "复制": the long-pressed text to the clipboard.
    void goCopy();

    //! The send key: false (the text stays) only for a text over the limit.
    bool sendComment();
    //! Starts typing a comment on `topic` ("评论").
    void commentOnTopic(const std::shared_ptr<QEVForumTopic>& topic);
    //! Starts typing an answer to `comment` ("回复<name>"); `clear` empties the field first.
    void replyToComment(const std::shared_ptr<QEVComment>& comment, bool clear);

    void keyboardWillShow(const QEVKeyboardInfo& info);
    void keyboardWillHide(const QEVKeyboardInfo& info);
    //! The field grows or shrinks to `height`: the bar and the list follow.
    void textWillChangeHeight(qreal height);
    //! A drag of the list: the field gives up the keyboard and the popup goes.
    void tableWillBeginDragging();
    //! A row was selected: the popup goes and editing ends.
    void hidePopupAndEndEditing();
    //! Keyboard and banned-word notices are heard only while the screen is shown.
    void setObserving(bool observing);
    //! The screen changed size: the bar at rest follows its bottom edge.
    void screenResized();

    //! Longest comment or answer, in UTF-16 units.
    static constexpr int kMaxCommentLength = 250;

    //! What tapping a comment offers.
    enum class CommentTap {
        //! The user's own comment: the "删除评论" sheet.
        DeleteOwn,
        //! A board manager on another's comment: delete or answer.
        ManagerChoice,
        //! A member on another's comment: straight to typing the answer.
        Reply,
    };
    static CommentTap commentTapRule(qint64 commentAuthor, qint64 signedInUser, qint32 forumRole);

    //! Table offset that puts the bottom of the commented row (`rowBottom`, view coordinates)
    //! just above an input bar whose top is `barTop`; never below 0.
    static qreal offsetForKeyboardShow(qreal currentOffset, qreal barTop, qreal rowBottom);
    //! Offset once the keyboard hides: pulled back when the content now ends above the table's
    //! bottom; never below 0.
    static qreal offsetForKeyboardHide(qreal currentOffset, qreal contentHeight,
                                       qreal tableHeight);

    //! The typed comment, trimmed; nothing to send when it is empty. `tooLong` tells a text over
    //! kMaxCommentLength, which is not sent either.
    static std::optional<QString> commentToSend(const QString& typed, bool* tooLong);
    //! The comment to publish: a new one on `topic`, or an answer to `answered` (which keeps its
    //! id and topic), written by the signed-in user.
    static std::shared_ptr<QEVComment> newComment(const QEVForumTopic& topic, const QString& text,
                                                  qint64 userId, const QString& userName);
    static std::shared_ptr<QEVComment> answerComment(const QEVComment& answered,
                                                     const QString& text, qint64 userId,
                                                     const QString& userName);
    //! The name an answer placeholder shows: a contact's remark name for someone else when the
    //! address book has one, else the name the comment carries.
    static QString commentAuthorName(const QEVComment& comment, qint64 signedInUser);

    //! "拨打电话？" with "呼叫<number>"; choosing it dials through the platform.
    static void showCallSheet(QWidget* view, const QString& number);
    //! "拍照" (where there is a camera) and "手机相册" under `title`; the picture chosen and
    //! edited reaches `chosen` while `host` still stands.
    static void chooseCoverPicture(QEVViewController* host, const QString& title,
                                   std::function<void(const QImage&)> chosen);

private:
    qint64 indexOfTopic(const QEVForumTopic* topic) const;
    void setBoardOf(const QEVForumTopic& topic);
    //! Raises the bar; `clear` starts the field anew, with what did not go to the same topic or
    //! answer, if anything.
    void beginTyping(const QString& placeholder, bool clear);
    //! What did not go to the topic or comment the bar answers now.
    QString unsentTextOfTarget() const;
    //! A text the bar offered again that the topic now shows as gone leaves the field, so that
    //! it is not sent twice.
    void dropOfferedTextIfGone();
    //! A comment, like or deletion that did not go: the parent hears why, and a comment sent
    //! just now is back in the raised bar.
    void writeFailed(int operation, const QString& text);
    void resignField();
    //! Moves the bar to `barTop` (shown) or to rest, and the list to `offset`.
    void moveBar(qreal barTop, bool shown, qreal offset, int msec);
    qreal rowBottomInScreen(qint64 row);
    void push(QEVViewController* page);

    QPointer<QEVViewController> m_screen;
    QPointer<QEVTopicModel> m_model;
    Options m_options;
    QPointer<QEVTableView> m_table;
    QPointer<QEVInputBarView> m_inputBarView;
    QPointer<QEVTopicCommentLikeView> m_commentLikeView;
    std::shared_ptr<QEVComment> m_tempComment;
    qint64 m_currentTopicIndex = 0;
    bool m_barShown = false;
    //! The send key's comment is being handed to the model: a failure now is its own.
    bool m_sendingComment = false;
    //! The text the bar last offered again, as it was offered.
    QString m_offeredText;
    //! An on-screen keyboard told it is up; without one the bar rises on its own.
    bool m_keyboardUp = false;
    bool m_observing = false;
};
