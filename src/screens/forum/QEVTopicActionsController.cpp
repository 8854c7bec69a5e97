#include "screens/forum/QEVTopicActionsController.h"

#include "entity/QEVComment.h"
#include "entity/QEVContactUser.h"
#include "entity/QEVForum.h"
#include "entity/QEVForumTopic.h"
#include "foundation/Utils.h"
#include "model/handler/QEVContactDataHandler.h"
#include "ui/QEVActionSheet.h"
#include "ui/UtilsUI.h"

#include <algorithm>

QEVTopicActionsController::CommentTap QEVTopicActionsController::commentTapRule(
    qint64 commentAuthor, qint64 signedInUser, qint32 forumRole)
{
    if (commentAuthor == signedInUser)
        return CommentTap::DeleteOwn;
    if (forumRole == qint32(ForumRole::Manager))
        return CommentTap::ManagerChoice;
    return CommentTap::Reply;
}

qreal QEVTopicActionsController::offsetForKeyboardShow(qreal currentOffset, qreal barTop,
                                                       qreal rowBottom)
{
    return std::max<qreal>(0, currentOffset - (barTop - rowBottom));
}

qreal QEVTopicActionsController::offsetForKeyboardHide(qreal currentOffset, qreal contentHeight,
                                                       qreal tableHeight)
{
    return std::max<qreal>(0, std::min(contentHeight, currentOffset + tableHeight) - tableHeight);
}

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
    auto comment = std::make_shared<QEVComment>(answered);
    comment->content = text;
    comment->author = userId;
    comment->authorName = userName;
    comment->replier = answered.author;
    comment->replyName = answered.authorName;
    return comment;
}

QString QEVTopicActionsController::commentAuthorName(const QEVComment& comment,
                                                     qint64 signedInUser)
{
    if (comment.author != signedInUser) {
        if (const auto contact = QEVContactDataHandler::handler()->getContact(comment.author))
            return contact->alias;
    }
    return comment.authorName;
}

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
