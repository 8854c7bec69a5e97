#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QEVMessage;
class QEVNoticeMessageListProtocol;
class QEVNoticeSendedMessageProtocol;
class QEVSendNoticeMessageProtocol;
class QEVTopic;

//! How a cloud-history page a screen asked for ended.
struct QEVHistoryPageEnd {
    enum Result : qint8 {
        //! Its messages are stored.
        Answered,
        //! The server refused it, or its answer could not be told from another page's.
        Refused,
        //! No answer came in time; one that still comes is stored.
        TimedOut,
        //! The connection ended first.
        Lost,
    };
    Result result = Answered;
    //! The server's text of a refusal.
    QString text;
};

//! What the chat, address-book and class-board models need of the server connection. The connection
//! installs itself with setCurrent(); until then (and in unit tests without one) a stand-in that
//! is never connected and sends nothing answers.
class QEVChatConnection {
public:
    virtual ~QEVChatConnection() = default;

    //! Socket connected and network reachable.
    virtual bool isConnected() const = 0;
    //! Connected, or being connected again: what is sent now goes out once it has signed in.
    virtual bool isConnectedOrReconnecting() const { return isConnected(); }
    //! 0x2101 with the given receiver ids and SendReceiverType.
    virtual void sendMessage(const std::shared_ptr<QEVMessage>& message,
                             const QList<qint64>& receiverIds, qint8 receiverType) = 0;
    //! 0x211B for one message, own or received.
    virtual void deleteMessage(const std::shared_ptr<QEVMessage>& message) = 0;
    //! 0x211B for the cloud-history session of a conversation, when the store holds one.
    virtual void deleteSession(const std::shared_ptr<QEVTopic>& topic) = 0;
    //! 0x2112 for an older page of a cloud-history session; an invalid date asks for the newest.
    //! What the page was asked by (0: nothing was asked); `ended` hears how it ended.
    virtual quint64 syncHistoryCloudMessage(
        qint8 sessionType, qint64 sessionIndex, const QDateTime& date, qint8 length,
        std::function<void(const QEVHistoryPageEnd&)> ended = {}) = 0;
    //! 0x2116 with the message's server id and its reply text.
    virtual void quickReplyMessage(const std::shared_ptr<QEVMessage>& message) = 0;
    //! 0x6101, the administrator contact tree.
    virtual void getMasterContactWithGrouptype(qint8 groupType) = 0;
    //! 0x4101, the class boards of the signed-in user.
    virtual void requestForumList() {}
    //! 0x6105, a page of received administrator notices: the ticket its reply will carry
    //! (QEVClaimedReply), 0 when nothing was sent.
    virtual quint64 getMasterNoticeMessageList(const QEVNoticeMessageListProtocol&) { return 0; }
    //! 0x6109, a page of the administrator notices the user sent.
    virtual void getNoticeSendedMessage(const QEVNoticeSendedMessageProtocol&) {}
    //! 0x6103, a new administrator notice.
    virtual void sendNoticeMessage(const QEVSendNoticeMessageProtocol&) {}
    //! The requester of `ticket` gave up waiting for its reply (it timed out).
    virtual void retire(quint64 ticket) { Q_UNUSED(ticket) }

    //! The installed connection, or the offline stand-in.
    static QEVChatConnection* current();
    //! Installs a connection that outlives its use here; nullptr restores the stand-in.
    static void setCurrent(QEVChatConnection* connection);
};
