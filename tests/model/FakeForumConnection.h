/*
 * Stands in for the forum connection in model tests. Constructing the fake makes it the current
 * connection and destroying it clears that, so requests sent through the current connection in
 * between end up here. A sending method first notes its argument, or the part tests look at, then
 * hands a command number to a private recorder that issues the ticket. A test fetches that ticket
 * by command and posts a granted or refused reply carrying it through the notification center.
 * Nothing is answered on its own.
 */
#pragma once

#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVForumConnection.h"
#include "protocol/common/QEVClaimedReply.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"

#include <QList>
#include <QPair>

#include <algorithm>

namespace falen::test {

//! Records what the class-board models send and hands out tickets as the connection would;
//! installed for the lifetime of the object. Replies are posted by the test.
class FakeForumConnection final : public QEVForumConnection {
public:
    //! One request: its command and the ticket it got.
    struct Request {
        qint16 command = 0;
        quint64 ticket = 0;
    };

    FakeForumConnection() { QEVForumConnection::setCurrent(this); }
    // Leaves no connection current instead of putting back an earlier one, so the lifetimes of two
    // fakes must not overlap.
    ~FakeForumConnection() override { QEVForumConnection::setCurrent(nullptr); }

    // While false, the sending methods still note their arguments but return ticket 0 and add
    // nothing to requests, so browses can be longer than the number of browse requests.
    bool connected = true;
    QList<Request> requests;
    QList<QEVForumBrowseProtocol> browses;
    QList<QEVForumHomepageProtocol> pageBrowses;
    QList<QEVForumGetTopicProtocol> topicRequests;
    QList<QEVForumPublishCommentProtocol> comments;
    // Only the id is taken from the codec; the rest of a deletion is not kept.
    QList<qint64> deletedTopics;
    QList<qint64> deletedComments;
    //! (board, topic) of each like; board 0 for a withdrawal.
    QList<QPair<qint64, qint64>> likes;
    QList<qint64> unlikes;
    QList<qint64> forumCovers;
    int homepageCovers = 0;
    QList<qint64> profiles;

    //! The ticket of the last request of a command; 0 when none was sent.
    quint64 lastTicket(qint16 command) const {
        // Searched from the newest, so a repeated command gives its latest ticket: after 0x4103,
        // 0x4107 and 0x4103 with tickets 7001, 7002 and 7003, asking for 0x4103 gives 7003.
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->command == command)
                return it->ticket;
        }
        return 0;
    }
    int count(qint16 command) const {
        return int(std::count_if(requests.begin(), requests.end(),
                                 [command](const Request& r) { return r.command == command; }));
    }

    bool isConnected() const override { return connected; }
    quint64 forumBrowse(const QEVForumBrowseProtocol& codec) override {
        browses << codec;
        return record(0x4103);
    }
    quint64 userPageBrowser(const QEVForumHomepageProtocol& codec) override {
        pageBrowses << codec;
        return record(0x4115);
    }
    quint64 getTopic(const QEVForumGetTopicProtocol& codec) override {
        topicRequests << codec;
        return record(0x4121);
    }
    quint64 getUserInfo(qint64 userId) override {
        profiles << userId;
        return record(0x1237);
    }
    quint64 publicComment(const QEVForumPublishCommentProtocol& codec) override {
        comments << codec;
        return record(0x4107);
    }
    quint64 deleteTopic(const QEVForumDeletePublishProtocol& codec) override {
        deletedTopics << codec.topicId;
        return record(0x4111);
    }
    quint64 deleteComment(const QEVForumDeleteCommentProtocol& codec) override {
        deletedComments << codec.commentId;
        return record(0x4113);
    }
    quint64 publishLikeWithForumId(qint64 forumId, qint64 topicId) override {
        likes << qMakePair(forumId, topicId);
        return record(0x4109);
    }
    quint64 deleteLikeWithTopicId(qint64 topicId) override {
        unlikes << topicId;
        return record(0x4131);
    }
    quint64 changeForumBgImage(const QEVForumChangeBGImageProtocol& codec) override {
        forumCovers << codec.forumId;
        return record(0x4117);
    }
    quint64 changeHomePageBgImage(const QEVForumChangeHomepageBGImageProtocol&) override {
        // The codec is ignored; a test can only tell how many covers were sent.
        ++homepageCovers;
        return record(0x4125);
    }

private:
    quint64 record(qint16 command) {
        if (!connected)
            return 0;
        // One counter serves all commands, so a ticket is unique within this object. The first is
        // 7001, and 0 stays free for "not sent". A send while not connected does not move the
        // counter.
        requests.append({command, ++m_lastTicket + 7000});
        return requests.last().ticket;
    }
    quint64 m_lastTicket = 0;
};

//! Announces a reply as the connection does: granted with its decoded body, or refused with the
//! server's text.
inline void postReply(const char* name, quint64 ticket, std::shared_ptr<QEVProtocol> body = {}) {
    // The result and text keep their defaults here; only a refusal sets them. Without a body the
    // reply pointer is null.
    QEVClaimedReply reply;
    reply.ticket = ticket;
    reply.reply = std::move(body);
    QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(name), reply);
}
inline void postRefusal(const char* name, quint64 ticket, const QString& text, qint16 result = 1) {
    // Carries no body, so a receiver has only the ticket, the result and the text to go by.
    QEVClaimedReply reply;
    reply.ticket = ticket;
    reply.result = result;
    reply.text = text;
    QEVNotificationCenter::defaultCenter()->postObject(QString::fromLatin1(name), reply);
}

} // namespace falen::test
