#pragma once

#include "entity/QEVMasterMessage.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEVTopic;
using QEVTopicPtr = std::shared_ptr<QEVTopic>;

//! Sections of the conversation list, in display order; shown in the list's headers. The values
//! of `type` are the list's own; 2 and 5 are not used.
namespace ConversationSectionType {
enum : int {
    AvatarPrompt = 1,
    Pinned = 3,
    Today = 4,
    Yesterday = 6,
    DayBefore = 7,
    Earlier = 8,
};
}

//! Everything a build of the conversation list reads, as plain values taken on the main thread,
//! so the build can run on another thread without touching a shared object.
struct QEVConversationSnapshot {
    struct Conversation {
        qint64 topicId = -1;
        qint64 receiverId = 0;
        qint16 receiverType = 0;
        QString title;
        //! The newest message's time; invalid when there is none. Turned into a number on the
        //! building thread, since that asks the system's time-zone rules.
        QDateTime latest;
        bool isTop = false;
    };
    //! Measures a title in the row's title font; called on the building thread.
    using TitleWidth = std::function<qreal(const QString& title)>;

    std::vector<Conversation> conversations;
    //! User ids of the public accounts in the address book.
    QSet<qint64> publicAccountIds;
    //! The newest administrator notice, if any.
    std::optional<QEVMasterMessage> notice;
    //! The signed-in user's avatar address; empty when the account has none.
    QString avatarURL;
    QDateTime now;
    QTimeZone timeZone;
    TitleWidth titleWidth;

    //! Widths in the described font. The metrics are made on the thread of the first call, so
    //! a new measure belongs to one building thread.
    static TitleWidth fontTitleWidth(const QString& family, int pixelSize, bool bold);
};

//! One row of a built list. `index` points into the snapshot's conversations.
struct QEVConversationRow {
    enum class Kind { Conversation, Notice, AvatarPrompt };
    Kind kind = Kind::Conversation;
    int index = -1;
    //! The title as the row shows it: custom-group titles too wide for the row are cut here,
    //! never in the conversation itself.
    QString shownTitle;
    bool titleIncomplete = false;
    //! The conversation, filled in on the main thread when the list is installed.
    QEVTopicPtr topic;
};

struct QEVConversationSection {
    int type = 0;
    QString title;
    QList<QEVConversationRow> rows;
};

//! A built list: its sections and the conversations whose receiver is a public account (their
//! flag is set on the main thread when the list is installed).
struct QEVConversationSections {
    QList<QEVConversationSection> sections;
    QList<int> publicAccountIndexes;
};

//! The rows' title width limit and the points dropped per character of a longer title.
inline constexpr qreal kConversationTitleMaxWidth = 124;

//! Builds the list from a snapshot; pure, so it runs on any thread. Sections in the order avatar
//! prompt, pinned, today, yesterday, day before, earlier (empty ones left out); rows newest
//! first, equal times by conversation id, the notice row before conversations of its time. A
//! pinned conversation goes only to "置顶的消息"; the notice row (the snapshot's notice, else an
//! empty one dated now) never does. Day boundaries are 24-hour steps back from the start of
//! today in the snapshot's time zone; a future or missing time counts as today.
QEVConversationSections buildConversationSections(const QEVConversationSnapshot& snapshot);

//! The title a row shows for a conversation of the receiver type: custom groups (type 1) wider
//! than the limit lose ⌈(width − limit) / 15⌉ characters from the end; others are whole.
std::pair<QString, bool> conversationShownTitle(qint16 receiverType, const QString& title,
                                                const QEVConversationSnapshot::TitleWidth& width);
