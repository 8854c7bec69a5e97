#include "screens/message/QEVChatDetailLayout.h"

#include <algorithm>

namespace QEVChatDetailLayout {

qreal avatarSize(qreal screenWidth) {
    return (screenWidth - (kAvatarsPerLine + 1) * kAvatarIndent) / kAvatarsPerLine;
}

qreal lineHeight(qreal screenWidth) {
    return (screenWidth - 20) / kAvatarsPerLine + 30;
}

QPointF avatarOrigin(int index, qreal screenWidth) {
    const int column = index % kAvatarsPerLine;
    const int line = index / kAvatarsPerLine;
    return {kAvatarIndent + column * (avatarSize(screenWidth) + kAvatarIndent),
            kAvatarIndent + line * (lineHeight(screenWidth) + kAvatarIndent)};
}

qreal gridHeight(int participants, qreal screenWidth) {
    const int shown = std::clamp(participants, 0, kMaxAvatars);
    const int lines = (shown + kAvatarsPerLine - 1) / kAvatarsPerLine;
    return lines * lineHeight(screenWidth) + kAvatarIndent * (lines + 1);
}

QList<ChatDetailSection> sections(bool isPersonal, int participants, const QString& title) {
    const ChatDetailRow grid{{}, {}, ChatDetailRowType::MemberGrid};
    const ChatDetailRow pin{QStringLiteral("置顶聊天"), {}, ChatDetailRowType::PinSwitch};
    const ChatDetailRow clear{QStringLiteral("清空聊天记录"), {}, ChatDetailRowType::ClearHistory};
    if (isPersonal)
        return {{grid}, {pin}, {clear}};
    ChatDetailSection members;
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
