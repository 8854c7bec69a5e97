#pragma once

#include <QList>
#include <QString>

struct QEVAvatarGridMetrics;

//! Kind of a row of the chat details.
enum class ChatDetailRowType {
    SessionName = 1,
    AllMembers = 2,
    MemberGrid = 3,
    SaveToContacts = 4,
    PinSwitch = 5,
    ClearHistory = 6,
};

//! One row of the chat details: its kind and the texts it shows.
struct ChatDetailRow {
    QString title;
    QString content;
    ChatDetailRowType contentType = ChatDetailRowType::MemberGrid;
};

using ChatDetailSection = QList<ChatDetailRow>;

//! The rows of the chat details and the geometry of their avatar grid, as pure functions of the
//! conversation and the screen width.
namespace QEVChatDetailLayout {

//! Gap around and between the avatars.
inline constexpr qreal kAvatarIndent = 8;
//! The details show at most this many participants; the rest are on the members screen.
inline constexpr int kMaxAvatars = 8;
inline constexpr int kAvatarsPerLine = 4;

//! Side of an avatar: four avatars and five gaps fill the width.
qreal avatarSize(qreal screenWidth);
//! Height of one line of avatars with their names.
qreal lineHeight(qreal screenWidth);
//! Where the grid puts each avatar and name on a screen of that width.
QEVAvatarGridMetrics gridMetrics(qreal screenWidth);
//! Height of the grid row for `participants` people (at most kMaxAvatars of them shown); one
//! gap high when there is nobody.
qreal gridHeight(int participants, qreal screenWidth);

//! The sections of a conversation: a one-contact chat shows its grid, the pin switch and
//! clearing; any other also its name, the members link when the grid cannot show everyone, and
//! saving to the address book.
QList<ChatDetailSection> sections(bool isPersonal, int participants, const QString& title);

} // namespace QEVChatDetailLayout
