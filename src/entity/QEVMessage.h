#pragma once

#include "entity/QEVMessageRecevier.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>

class QEVMessagePacket;
class QEVTimer;

//! One chat message, or one notice, homework or performance message of the tips screens.
//! Shared through std::shared_ptr between the conversation handler and the screens.
class QEVMessage : public std::enable_shared_from_this<QEVMessage> {
public:
    //! How long a sent message waits for the server's acknowledgement.
    static constexpr int kDeliveryTimeoutMsecs = 60 * 1000;
    //! How much of a stored text a message holds in memory: more than any row or preview shows.
    //! A longer text stays whole in the store only, read from there when it is needed whole.
    static constexpr qsizetype kHeldTextLength = 4000;

    QEVMessage();
    ~QEVMessage();
    QEVMessage(const QEVMessage&) = delete;
    QEVMessage& operator=(const QEVMessage&) = delete;

    //! Local id: the row id in message_table (or tips_table); 0 until stored.
    qint64 msgId = 0;
    qint64 mSenderId = 0;
    qint64 mTopicId = 0;
    //! Text, media file name or address, or JSON, by kind.
    QString mContent;
    //! MessageContentType.
    quint64 mType = 0;
    QDateTime mRecvTime;
    //! A picture to send, already encoded as WebP.
    QByteArray webPData;
    //! A voice to send: the recording's bytes, kept with its send (the row names only the file,
    //! which may be gone by the time it is sent again).
    QByteArray voiceData;
    //! A message the user sent whose first request carried another local id, one of a store made
    //! anew since: sent again it carries that id, so the server knows the repeat; 0 when it
    //! carries its own.
    qint64 sentAs = 0;
    //! One record per receiver of a message the user sent; empty for received messages.
    QList<QEVMessageRecevier> mReceivers;
    //! Voice length in seconds.
    qint32 length = 0;
    //! MessageReplyState.
    qint64 reply = 0;
    QString replyContent;
    bool silent = false;
    //! SessionType.
    qint8 sessionType = 0;
    qint64 sessionID = 0;
    //! 2 for chat messages, 1 for those the tips screens send.
    quint64 msgtype = 0;
    //! Unread mark of tips messages.
    bool isUnread = false;
    //! A message the user sent: the time of the newest message its conversation showed then that
    //! the server had taken (not stored). The server accepted it after that one, which times
    //! alone cannot tell when they fall in the same millisecond.
    QDateTime sentAfter;

    //! The client id its requests carry and its acceptance names.
    qint64 clientMessageId() const { return sentAs != 0 ? sentAs : msgId; }
    //! The server's id of the message; 0 until a sent message is acknowledged.
    qint64 mOriginateMessageID() const { return m_originateMessageID; }
    //! Stores a new server id. A message that was being watched (its watchdog running, or run out
    //! already: the acceptance came late) is no longer, and the status change is posted.
    void setMOriginateMessageID(qint64 originateMessageID);
    //! The content holds only the start of a longer stored text (holdStartOfText).
    bool isContentCut() const { return m_contentCut; }
    //! A text message longer than kHeldTextLength keeps only its start, once its row holds the
    //! whole text; nothing for other kinds.
    void holdStartOfText();
    //! The whole text back in place of the start held (to send it again).
    void setWholeText(const QString& text);
    //! Messages are equal by server id alone.
    bool isEqual(const QEVMessage& other) const {
        return m_originateMessageID == other.m_originateMessageID;
    }
    //! Conversation order: whether this message comes before `other`. The earlier time first,
    //! then the smaller server id (the server numbers a second's messages in sending order),
    //! then the smaller local id (own messages the server has not accepted yet all have server
    //! id 0). The store reads a conversation's rows in the same order.
    bool isBefore(const QEVMessage& other) const;

    //! Fills the message from one message record at the packet's read position (receivers are
    //! left alone); the time keeps its milliseconds. Raises QEVPacketRangeError on a short
    //! packet.
    void read(QEVMessagePacket& packet);

    //! Starts the delivery watchdog, or marks every receiver offline when not connected.
    void startWaitForCheckStatus();
    //! The watchdog's expiry.
    void doCheckMsgRecevierState();
    //! Writes one state to every stored receiver row of the message, through the installed store.
    void updateSQLMsgStateWithMessageState(qint64 state);
    //! A watchdog is armed and has neither expired nor been stopped.
    bool isWaitingForCheckStatus() const;
    //! Drops a running watchdog without any state change (the account it belongs to is gone).
    void cancelWaitForCheckStatus();
    //! Sets every receiver record to `state` (memory only).
    void setAllReceiverStates(qint64 state);

    // The connection and the store sit above the records; they install what the watchdog needs
    // of them. Until then a message counts as offline and its settled states stay in memory.

    //! Whether the server connection is up; the installed connection follows it.
    static void setConnectedProbe(std::function<bool()> probe);
    //! Keeps a settled delivery state of a message; the message handler installs it.
    using StateStore = std::function<void(const QEVMessage& message, qint64 state)>;
    static void setStateStore(StateStore store);

private:
    void postStatusChanged();

    qint64 m_originateMessageID = 0;
    bool m_contentCut = false;
    std::unique_ptr<QEVTimer> m_checkTimer;
};

using QEVMessagePtr = std::shared_ptr<QEVMessage>;
Q_DECLARE_METATYPE(QEVMessagePtr)
