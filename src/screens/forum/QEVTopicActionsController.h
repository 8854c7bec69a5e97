#pragma once

#include <QString>

#include <memory>
#include <optional>

class QWidget;
struct QEVComment;
struct QEVForumTopic;

//! What the class-circle lists (board feed, personal page, topic detail) do when the user acts
//! on a topic: the rules that decide it and the sheets that offer it.
class QEVTopicActionsController {
public:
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
};
