/*
 * Holds the composers' checks and wording as functions without state, so results depend on the
 * arguments alone. A composer can ask sendRefusal first and, on an empty answer, build the text
 * with sentText or performanceContent. The line and id functions walk the same list in the same
 * order, so names and ids correspond by position.
 */
#include "screens/tips/QEVTipsComposeRules.h"

#include "entity/QEVContactGroup.h"
#include "entity/QEVContactUser.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace QEVTipsComposeRules {

QString noReceiverText()
{
    return QStringLiteral("选择联系人");
}

QString sendRefusal(const QList<qint64>& receiverIds, const QString& content)
{
    return sendRefusal(!receiverIds.isEmpty(), content);
}

QString sendRefusal(bool hasReceivers, const QString& content)
{
    // The first failed check decides: with no receivers and 400 characters, the note is about the
    // receivers.
    if (!hasReceivers)
        return QStringLiteral("未选择联系人");
    // Nothing is trimmed, so a single blank counts as content.
    if (content.isEmpty())
        return QStringLiteral("未编辑内容");
    // Exactly 300 passes and 301 is refused. Characters outside the basic plane take two units
    // each, so 151 such emoji count as 302.
    if (content.size() > kMaxContentLength)
        return QStringLiteral("内容不能超过%1个字").arg(kMaxContentLength);
    return {};
}

QString receiverLine(const QStringList& names)
{
    return names.join(QStringLiteral("、"));
}

QString classLine(const QList<std::shared_ptr<QEVContactGroup>>& classes)
{
    QStringList names;
    // Entries are dereferenced unchecked, here and in the three functions like it, so the lists
    // must not hold null pointers.
    for (const auto& group : classes)
        names << group->displayName();
    return receiverLine(names);
}

QList<qint64> classIds(const QList<std::shared_ptr<QEVContactGroup>>& classes)
{
    QList<qint64> ids;
    for (const auto& group : classes)
        ids << group->groupId;
    return ids;
}

QString contactLine(const QList<std::shared_ptr<QEVContactUser>>& contacts)
{
    QStringList names;
    for (const auto& contact : contacts)
        names << contact->displayName();
    return receiverLine(names);
}

QList<qint64> contactIds(const QList<std::shared_ptr<QEVContactUser>>& contacts)
{
    QList<qint64> ids;
    for (const auto& contact : contacts)
        ids << contact->contactID;
    return ids;
}

QString sentText(bool notice, const QString& userName, const QString& content)
{
    const QString format = notice ? QStringLiteral("%1发了通知:%2") : QStringLiteral("%1发了作业:%2");
    // Both values are filled in by one call, so a "%2" inside the user name stays as typed instead
    // of taking the content.
    return format.arg(userName, content);
}

QStringList presetComments(qint8 performanceType)
{
    // Both lists must keep five entries: the sheet's own-comment button has index 5
    // (QEVPerformanceComposerView::kOwnCommentIndex), right after presets 0 to 4.
    if (performanceType == kRedFlower)
        return {QStringLiteral("上课认真听讲的你最可爱！"),
                QStringLiteral("近期学习成绩有进步哦，继续努力！"),
                QStringLiteral("字写得越来越漂亮啦，加油！"),
                QStringLiteral("课堂发言非常积极，老师给你点个赞！"),
                QStringLiteral("关心集体、热爱班级，争做我们班的小主人！")};
    return {QStringLiteral("最近上课状态不佳，要认真听讲哦！"),
            QStringLiteral("最近作业完成的不是特别认真，请家长监督！"),
            QStringLiteral("写字再认真一点会更棒，加油！"), QStringLiteral("再自信一点，勇往直前！"),
            QStringLiteral("最近成绩不太理想，需要加油啦！")};
}

QString ownCommentTitle()
{
    return QStringLiteral("自己填写");
}

QString performanceHint(qint8 performanceType)
{
    return performanceType == kRedFlower ? QStringLiteral("选择红花，评语会同步班级圈")
                                         : QStringLiteral("选择绿叶，只有收件人可见");
}

QString performanceSentence(const QString& userName, const QString& receiverLine,
                            qint8 performanceType, const QString& comment)
{
    // For a flower from A to B and C with the comment D, the sentence reads "A给了B、C好评,评语:D".
    const QString kind = performanceType == kRedFlower ? QStringLiteral("好评")
                                                       : QStringLiteral("还需努力");
    // Filled in one pass, so a "%1" typed in a name or comment stays as typed.
    return QStringLiteral("%1给了%2%3,评语:%4").arg(userName, receiverLine, kind, comment);
}

QString performanceContent(const QString& userName, const QString& receiverLine,
                           qint8 performanceType, const QString& comment)
{
    // The comment is stored twice, alone and inside the full sentence. The JSON writer escapes
    // quotes and line breaks, so typed text cannot break the object.
    QJsonObject object;
    object.insert(QStringLiteral("content"), comment);
    object.insert(QStringLiteral("contentSpelled"),
                  performanceSentence(userName, receiverLine, performanceType, comment));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QStringLiteral("{}") : QString::fromUtf8(json);
}

} // namespace QEVTipsComposeRules
