#pragma once

// The chat history of one user as the local service holds it and as the client's store holds
// it, by the conversation each message belongs in: what tests compare after a reset.

#include "entity/QEVChatTypes.h"
#include "store/QEVSQLiteHandler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QMap>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace falen::test {

//! A conversation's messages by the id the user knows each by (the copy id of a received
//! message, the id of an own one), in the order the chat shows them.
using ConversationHistory = QMap<QString, QList<qint64>>;

//! Where the client files a message the service holds: a received one in its sender's chat, an
//! own one in the chat of its session ("p:<person>", "m:<persons>", "c:<class>", "g:<group>").
inline ConversationHistory serviceHistory(const DevServer& server, qint64 userId)
{
    ConversationHistory out;
    SQLite::Database db(
        QDir(server.dataDirectory()).filePath(QStringLiteral("devserver.sqlite")).toStdString(),
        SQLite::OPEN_READONLY);
    SQLite::Statement q(db, R"(SELECT m.id, c.id, m.sender, m.session_key FROM chat_messages m
        LEFT JOIN chat_copies c ON c.message_id = m.id AND c.receiver = ?1
        WHERE m.session_type IN (0, 1, 2) AND (m.sender = ?1 OR c.id IS NOT NULL)
        ORDER BY m.time_ms, m.id)");
    q.bind(1, std::int64_t(userId));
    while (q.executeStep()) {
        const qint64 sender = q.getColumn(2).getInt64();
        const QString session = QString::fromStdString(q.getColumn(3).getString());
        QString key;
        if (sender != userId) {
            key = QStringLiteral("p:%1").arg(sender);
        } else if (session.startsWith(QLatin1String("p:"))) {
            QStringList others = session.mid(2).split(QLatin1Char(','), Qt::SkipEmptyParts);
            others.removeAll(QString::number(userId));
            std::sort(others.begin(), others.end());
            key = (others.size() == 1 ? QStringLiteral("p:") : QStringLiteral("m:"))
                + others.join(QLatin1Char(','));
        } else {
            key = session;
        }
        out[key] << (sender == userId ? q.getColumn(0).getInt64() : q.getColumn(1).getInt64());
    }
    return out;
}

//! What the client's store holds, keyed as serviceHistory() keys the service's.
inline ConversationHistory storedHistory()
{
    ConversationHistory out;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const QEVSQLiteResult topics = store.queryAllTopic();
    for (int i = 0; i < topics.size(); ++i) {
        const qint64 topicId = topics.int64(i, QStringLiteral("topic_id"));
        const qint64 receiver = topics.int64(i, QStringLiteral("topic_receiver_id"));
        QString key;
        switch (topics.int64(i, QStringLiteral("topic_receiver_type"))) {
        case TopicReceiverType::Contact:
            key = QStringLiteral("p:%1").arg(receiver);
            break;
        case TopicReceiverType::ClassGroup:
            key = QStringLiteral("c:%1").arg(receiver);
            break;
        case TopicReceiverType::CustomGroup:
            key = QStringLiteral("g:%1").arg(receiver);
            break;
        default: {
            QStringList ids;
            for (const qint64 id : store.queryReceiverWithTopicId(topicId))
                ids << QString::number(id);
            std::sort(ids.begin(), ids.end());
            key = QStringLiteral("m:") + ids.join(QLatin1Char(','));
        }
        }
        // In the chat's order: by time, then by the server's id.
        QList<QEVMessagePtr> messages = store.queryMessageWithTopicId(topicId);
        std::sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
            return std::pair(a->mRecvTime, a->mOriginateMessageID())
                < std::pair(b->mRecvTime, b->mOriginateMessageID());
        });
        for (const QEVMessagePtr& message : std::as_const(messages))
            out[key] << message->mOriginateMessageID();
    }
    return out;
}

} // namespace falen::test
