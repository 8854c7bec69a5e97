/*
 * Turns the server's delivery records into what the screen draws: filtered records, two titled
 * sections, badge names and sizes. The functions keep no state. keptRecords prepares the list for
 * sections, and rowHeight goes through gridMetrics, so a row and its avatars are sized from the
 * same numbers.
 */
#include "screens/message/QEVGroupMessageStatusLayout.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "ui/QEVAvatarGridView.h"

namespace QEVGroupMessageStatusLayout {

QList<QEVMessageStatus> keptRecords(const QList<QEVMessageStatus>& records, bool isFlower,
                                    const ContactLookup& contact)
{
    if (!isFlower)
        return records;
    QList<QEVMessageStatus> kept;
    for (const QEVMessageStatus& record : records) {
        // A missing lookup and an unknown receiver both end as null here, so for a flower the
        // record is dropped.
        const auto user = contact ? contact(record.receiver) : nullptr;
        if (user && user->isPreset && user->contactType == ContactType::Parent)
            kept.append(record);
    }
    return kept;
}

QList<QEVMessageStatusSection> sections(const QList<QEVMessageStatus>& kept)
{
    QEVMessageStatusSection waiting;
    QEVMessageStatusSection received;
    for (const QEVMessageStatus& record : kept)
        (record.isReceived ? received : waiting).status.append(record);
    // The counts are read after the loop, once both lists are complete; an empty list still gets
    // its section, titled with 0.
    waiting.title = QStringLiteral("待送达(%1人)").arg(waiting.status.size());
    received.title = QStringLiteral("送达(%1人)").arg(received.status.size());
    return {waiting, received};
}

QString screenTitle(int count)
{
    return QStringLiteral("群发状态(%1人)").arg(count);
}

QString replyBadgeName(const QString& content)
{
    if (content == QStringLiteral("老师您辛苦了。"))
        return QStringLiteral("Reply_type_1.png");
    if (content == QStringLiteral("谢谢老师关心。"))
        return QStringLiteral("Reply_type_2.png");
    if (content == QStringLiteral("已收到，谢谢老师。"))
        return QStringLiteral("Reply_type_3.png");
    return {};
}

qreal headerHeight(bool folded, bool barVisible)
{
    return !folded && barVisible ? kHeaderHeight + kInfoBarHeight : kHeaderHeight;
}

QEVAvatarGridMetrics gridMetrics(qreal screenWidth)
{
    QEVAvatarGridMetrics metrics;
    metrics.indent = kGap;
    // The 20 is five gaps of 4, two at the edges and three between the avatars: a width of 320
    // gives a side of 75 and a line of 105.
    metrics.avatarSide = (screenWidth - 20) * 0.25;
    metrics.lineHeight = metrics.avatarSide + 30;
    metrics.columns = 4;
    return metrics;
}

qreal rowHeight(int count, qreal screenWidth)
{
    return gridMetrics(screenWidth).height(count);
}

} // namespace QEVGroupMessageStatusLayout
