/*
 * Computes the rows and the grid's geometry from its arguments alone and keeps no state.
 * gridMetrics() gathers the sizes and gridHeight() uses the same metrics, so the row's height
 * matches what the grid paints.
 */
#include "screens/message/QEVChatDetailLayout.h"

#include "ui/QEVAvatarGridView.h"

#include <algorithm>

namespace QEVChatDetailLayout {

qreal avatarSize(qreal screenWidth) {
    // Five gaps of 8 leave 320 of a 360 wide screen, so each avatar is 80.
    return (screenWidth - (kAvatarsPerLine + 1) * kAvatarIndent) / kAvatarsPerLine;
}

qreal lineHeight(qreal screenWidth) {
    return (screenWidth - 20) / kAvatarsPerLine + 30;
}

QEVAvatarGridMetrics gridMetrics(qreal screenWidth) {
    QEVAvatarGridMetrics metrics;
    metrics.indent = kAvatarIndent;
    metrics.avatarSide = avatarSize(screenWidth);
    metrics.lineHeight = lineHeight(screenWidth);
    metrics.columns = kAvatarsPerLine;
    return metrics;
}

qreal gridHeight(int participants, qreal screenWidth) {
    // Twelve participants are measured as 8, and a negative count as 0.
    return gridMetrics(screenWidth).height(std::clamp(participants, 0, kMaxAvatars));
}

QList<ChatDetailSection> sections(bool isPersonal, int participants, const QString& title) {
    const ChatDetailRow grid{{}, {}, ChatDetailRowType::MemberGrid};
    const ChatDetailRow pin{QStringLiteral("置顶聊天"), {}, ChatDetailRowType::PinSwitch};
    const ChatDetailRow clear{QStringLiteral("清空聊天记录"), {}, ChatDetailRowType::ClearHistory};
    if (isPersonal)
        return {{grid}, {pin}, {clear}};
    ChatDetailSection members;
    // With 9 participants the link row comes above the grid; with 8 the grid shows everyone and
    // the link is left out.
    if (participants > kMaxAvatars) {
        members << ChatDetailRow{QStringLiteral("查看全部成员(%1人)").arg(participants),
                                 {},
                                 ChatDetailRowType::AllMembers};
    }
    members << grid;
    return {{{QStringLiteral("会话名称"), title, ChatDetailRowType::SessionName}},
            members,
            {{QStringLiteral("保存到通讯录"), title, ChatDetailRowType::SaveToContacts}, pin},
            {clear}};
}

} // namespace QEVChatDetailLayout
