#pragma once

#include "entity/QEVMessage.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <memory>

//! One conversation: the other side, its title and the messages loaded for it, newest first.
//! A plain QEVTopic is a conversation with one contact (TopicReceiverType 100).
class QEVTopic {
public:
    QEVTopic(qint64 receiverId, qint16 receiverType);
    virtual ~QEVTopic();
    QEVTopic(const QEVTopic&) = delete;
    QEVTopic& operator=(const QEVTopic&) = delete;

    //! Title shown for the conversation (the field name is spelled so).
    QString mTopicTilte;
    //! Row id in topic_table; -1 until stored.
    qint64 mTopicId = -1;
    QDateTime mLatestRecTime;
    //! A contact's user id, a group id, or for the multi-receiver kinds the conversation's id.
    qint64 mReceiverId = 0;
    //! TopicReceiverType.
    qint16 mReceiverType = 0;
    QDateTime mCreateTime;
    //! Loaded messages, newest first in conversation order (QEVMessage::isBefore).
    QList<QEVMessagePtr> mMsgs;
    bool isTop = false;
    bool isSendToPublicAcount = false;
    bool isTitleIncomplete = false;
    //! A teacher's conversation that holds only her class-wide texts of the cloud history while
    //! her own session's newest page has not come: the conversation list leaves it out until
    //! then, as its newest message and its time are not known. Not stored.
    bool awaitsOwnHistory = false;

    qint32 unReadMsg() const { return m_unReadMsg; }
    //! The count in memory; the message handler keeps the conversation's row in step.
    void setUnReadMsg(qint32 count) { m_unReadMsg = count; }
    //! Adds a message at its place in the conversation's order: a page of history or a
    //! received batch may come in any order, and several messages may share one second.
    void addMsg(const QEVMessagePtr& message, bool unread);
    //! Moves a loaded message to its place again after its time or server id changed (the
    //! server accepted it); false when it was in place already or is not loaded.
    bool reorderMsg(const QEVMessagePtr& message);
    //! The ids a message in this conversation reaches.
    virtual QList<qint64> getContactIds() const;
    //! How many ids getContactIds gives; a list row shows it.
    virtual qsizetype memberCount() const { return getContactIds().size(); }
    //! The receivers of the multi-receiver kinds; nullptr for the others.
    virtual QList<qint64>* receiverList() { return nullptr; }
    const QList<qint64>* receiverList() const {
        return const_cast<QEVTopic*>(this)->receiverList();
    }

private:
    qint32 m_unReadMsg = 0;
};

using QEVTopicPtr = std::shared_ptr<QEVTopic>;
Q_DECLARE_METATYPE(QEVTopicPtr)
