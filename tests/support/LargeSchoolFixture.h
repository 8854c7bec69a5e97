#pragma once

// The data of a large school in the open user database of the store, for benchmarks and for
// tests that need realistic volumes: conversations with messages and delivery states, the
// address book and the class boards. Deterministic: the same size gives the same rows.

#include "entity/QEVChatTypes.h"
#include "entity/QEVContactUser.h"
#include "protocol/contacts/QEVContactTeacherProtocolParent.h"
#include "protocol/contacts/QEVContactTeacherProtocolPubAccount.h"
#include "protocol/contacts/QEVContactTeacherProtocolTeacher.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace falen::test {

struct LargeSchoolSize {
    //! Conversations; one of them is the big class conversation.
    int conversations = 2000;
    //! Messages in every conversation together.
    int messages = 50000;
    //! Messages of the big class conversation (part of `messages`).
    int bigConversationMessages = 5000;
    //! Every `groupEvery`-th conversation is a class group, the others are with one contact.
    int groupEvery = 5;
    //! Receivers of a message the user sent to a class group (about 300,000 states in all).
    int classReceivers = 43;
    int contacts = 5000;
    int boardTopics = 5000;
    int boards = 50;
    //! How many of the boards the topics are spread over; 0: all of them.
    int topicBoards = 0;

    //! A few of everything, for tests.
    static LargeSchoolSize small()
    {
        LargeSchoolSize s;
        s.conversations = 20;
        s.messages = 400;
        s.bigConversationMessages = 100;
        s.classReceivers = 5;
        s.contacts = 50;
        s.boardTopics = 30;
        s.boards = 3;
        return s;
    }
};

struct LargeSchoolFixture {
    static constexpr qint64 kOwnUserId = 5000000001LL;
    //! The user ids of the contacts are kFirstContactId, kFirstContactId + 1, ...
    static constexpr qint64 kFirstContactId = 100000;

    LargeSchoolSize size;
    //! The class conversation with `bigConversationMessages` messages.
    qint64 bigTopicId = 0;
    QList<qint64> topicIds;
    qint64 messageRows = 0;
    qint64 stateRows = 0;
};

//! A full address-book download as the server sends it: teachers, parents and a few public
//! accounts (the record lists of a parent account's download).
struct LargeSchoolDownload {
    QList<QEVContactTeacherProtocolTeacher> teachers;
    QList<QEVContactTeacherProtocolParent> parents;
    QList<QEVContactTeacherProtocolPubAccount> pubAccounts;
};

//! `total` contacts: one in fifteen a teacher, ten public accounts, the others parents. Their user
//! ids are kFirstContactId + 0 ... total - 1.
inline LargeSchoolDownload largeSchoolDownload(int total)
{
    LargeSchoolDownload d;
    const int teachers = total / 15;
    const QStringList classes = {QStringLiteral("一年级一班"), QStringLiteral("一年级二班")};
    for (int i = 0; i < total; ++i) {
        const qint64 id = LargeSchoolFixture::kFirstContactId + i;
        const QString avatar =
            QStringLiteral("http://img.example/a/%1.jpg#http://img.example/s/%1.jpg").arg(i);
        const QString alias = i % 7 == 0 ? QStringLiteral("备注%1").arg(i) : QStringLiteral("");
        if (i < teachers) {
            QEVContactTeacherProtocolTeacher t;
            t.teacherID = id;
            t.teacherContactID = 9000000 + i;
            t.teacherName = QStringLiteral("老师%1").arg(i);
            t.teacherAliasesPY = QStringLiteral("laoshi%1").arg(i);
            t.teacherAliase = alias;
            t.teacherAvatarURL = avatar;
            t.teacherSex = qint8(i % 2);
            t.teacherBirthday = QStringLiteral("1980-01-01");
            t.teacherLevel = i % 40;
            t.teacherSignature = QStringLiteral("签名");
            t.teacherFriendState = 1;
            t.teacherPreset = qint8(i % 3 != 0);
            t.teacherPhone = QStringLiteral("138%1").arg(10000000 + i);
            t.teacherVisible = 1;
            t.teacherHonorInfo = QStringLiteral("优秀教师");
            t.teacherClassInfos = classes;
            t.teacherVnet = qint8(i % 5 == 0);
            d.teachers << t;
        } else if (i < total - 10) {
            QEVContactTeacherProtocolParent p;
            p.parentID = id;
            p.parentContactID = 9000000 + i;
            p.parentName = QStringLiteral("家长%1").arg(i);
            p.parentAliasesPY = QStringLiteral("jiazhang%1").arg(i);
            p.parentAliase = alias;
            p.parentAvatarURL = avatar;
            p.parentSex = qint8(i % 2);
            p.parentLevel = i % 40;
            p.parentFriendState = 1;
            p.parentPreset = qint8(i % 3 != 0);
            p.parentPhone = QStringLiteral("139%1").arg(10000000 + i);
            p.childAvatarURL = avatar;
            p.childVisible = 1;
            p.childID = id + 5000000;
            p.childName = QStringLiteral("孩子%1").arg(i);
            p.childSex = qint8(i % 2);
            p.childBirthday = QStringLiteral("2012-09-01");
            p.childClassInfos = classes.mid(0, 1);
            p.parentVnet = qint8(i % 5 == 0);
            d.parents << p;
        } else {
            QEVContactTeacherProtocolPubAccount a;
            a.pubAccountID = id;
            a.pubAccountContactID = 9000000 + i;
            a.pubAccountName = QStringLiteral("公众号%1").arg(i);
            a.pubAccountNamePY = QStringLiteral("gongzhonghao%1").arg(i);
            a.pubAccountAvatarURL = avatar;
            a.pubAccountVisible = true;
            a.pubAccountPreset = 1;
            d.pubAccounts << a;
        }
    }
    return d;
}

//! Stores a full download as the address-book handler does: every record list with its extra
//! information, all in one transaction.
inline bool storeContactDownload(QEVSQLiteHandler& store, const LargeSchoolDownload& d)
{
    QEVSQLiteHandler::Transaction t(store);
    return store.insertContactWithContactTeacherProtocolTeachers(d.teachers, false)
        && store.insertTeacherInfosWithContactTeacherProtocolTeachers(d.teachers)
        && store.insertContactWithContactTeacherProtocolParents(d.parents, false)
        && store.insertParentInfosWithContactTeacherProtocolParents(d.parents)
        && store.insertContactWithContactTeacherProtocolPubAccounts(d.pubAccounts)
        && store.insertPubInfosWithContactParentProtocolPubAccounts(d.pubAccounts) && t.commit();
}

//! Adds one conversation with `count` messages; the user's own messages carry one delivery
//! state per receiver. ownEvery n > 0: every n-th message is the user's; n < 0: all but every
//! |n|-th. Returns the conversation id, 0 when a write failed.
inline qint64 addLargeSchoolConversation(QEVSQLiteHandler& store, LargeSchoolFixture& f, int index,
                                         qint64 receiver, bool group, int count, int ownEvery,
                                         qint64& clock)
{
    QEVSQLiteDatabase* db = store.db();
    const auto id = db->insert("insert into topic_table (topic_name, topic_receiver_id, "
                               "topic_receiver_type, topic_create_time, topic_unread_count) "
                               "values (?,?,?,?,?)",
                               QStringLiteral("会话%1").arg(index), receiver,
                               qint16(group ? TopicReceiverType::ClassGroup
                                            : TopicReceiverType::Contact),
                               QDateTime::fromMSecsSinceEpoch(clock), index % 4);
    if (!id)
        return 0;
    const int classes = std::max(1, f.size.boards);
    for (int m = 0; m < count; ++m) {
        clock += 1000;
        const bool own = ownEvery > 0 ? m % ownEvery == 0 : m % -ownEvery != 0;
        const auto msgId = db->insert(
            "insert into message_table (message_originate_id, message_sender_id, "
            "message_topic_id, message_content, message_content_type, message_recive_time, "
            "message_audio_len, message_reply_state, message_reply_content) "
            "values (?,?,?,?,?,?,?,?,?)",
            qint64(800000000 + f.messageRows), own ? LargeSchoolFixture::kOwnUserId : receiver,
            *id, QStringLiteral("第%1条消息，明天上午九点开家长会，请准时参加。").arg(m),
            quint64(MessageContentType::Text), QDateTime::fromMSecsSinceEpoch(clock), 0,
            qint64(0), QString());
        if (!msgId)
            return 0;
        ++f.messageRows;
        if (!own)
            continue;
        const int receivers = group ? f.size.classReceivers : 1;
        for (int r = 0; r < receivers; ++r) {
            const qint64 user = group
                ? LargeSchoolFixture::kFirstContactId + (r * classes + index) % f.size.contacts
                : receiver;
            if (!db->run("insert into message_state_table (message_id, message_terminate_id, "
                         "message_receiver_user_id, message_state) values (?,?,?,?)",
                         *msgId, qint64(900000000 + f.stateRows), user, (m + r) % 5))
                return 0;
            ++f.stateRows;
        }
    }
    return *id;
}

//! Fills the store's open user database. Returns what was made; bigTopicId 0 when it failed.
inline LargeSchoolFixture generateLargeSchool(QEVSQLiteHandler& store,
                                              const LargeSchoolSize& size = {})
{
    LargeSchoolFixture f;
    f.size = size;
    QEVSQLiteDatabase* db = store.db();
    if (!db)
        return f;
    const qint64 start = 1'450'000'000'000LL;
    QEVSQLiteHandler::Transaction t(store);

    // Address book: contacts, 50 classes of members, a few custom groups.
    if (!storeContactDownload(store, largeSchoolDownload(size.contacts)))
        return f;
    const int classes = std::max(1, size.boards);
    for (int c = 0; c < classes; ++c) {
        const qint64 classId = 700000 + c;
        store.insertClassWithClassId(classId, QStringLiteral("班级%1").arg(c));
        for (qint64 m = c; m < size.contacts; m += classes)
            db->run("insert into class_member_table (class_id, class_member_id) values (?,?)",
                    classId, LargeSchoolFixture::kFirstContactId + m);
    }

    // Conversations: every groupEvery-th a class group, the others with one contact. The first
    // is the big class conversation; the rest share the other messages evenly.
    const int others = std::max(1, size.conversations - 1);
    const int rest = std::max(0, size.messages - size.bigConversationMessages);
    qint64 clock = start;
    for (int i = 0; i < size.conversations; ++i) {
        const bool group = i == 0 || i % size.groupEvery == 0;
        const qint64 receiver = group ? 700000 + (i % classes)
                                      : LargeSchoolFixture::kFirstContactId + (i % size.contacts);
        const int count = i == 0 ? size.bigConversationMessages
                                 : rest / others + ((i - 1) < rest % others ? 1 : 0);
        // Class conversations: two of three messages are the user's own, in the big one every
        // fifth; one-contact conversations: half.
        const int ownEvery = i == 0 ? 5 : (group ? -3 : 2);
        const qint64 id = addLargeSchoolConversation(store, f, i, receiver, group, count, ownEvery,
                                                     clock);
        if (id == 0)
            return f;
        f.topicIds << id;
        if (i == 0)
            f.bigTopicId = id;
    }

    // Class boards: topics with a picture or two, comments and likes.
    for (int b = 0; b < size.boards; ++b)
        db->run("insert into forum (forumId, forumName, role) values (?,?,?)", qint64(600000 + b),
                QStringLiteral("班级圈%1").arg(b), 1);
    const int topicBoards = std::max(1, size.topicBoards > 0 ? size.topicBoards : size.boards);
    for (int i = 0; i < size.boardTopics; ++i) {
        const qint64 topicId = 1000000 + i;
        db->run("insert into topic (topicId, forumId, type, author, authorName, content, time) "
                "values (?,?,?,?,?,?,?)",
                topicId, qint64(600000 + i % topicBoards), qint8(1),
                LargeSchoolFixture::kFirstContactId + i % size.contacts,
                QStringLiteral("作者%1").arg(i), QStringLiteral("今天的班级活动很精彩"),
                QDateTime::fromMSecsSinceEpoch(start + i * 60000LL));
        for (int c = 0; c < 2; ++c)
            db->run("insert into comment (commentId, topicId, author, content, time) "
                    "values (?,?,?,?,?)",
                    qint64(topicId * 10 + c), topicId, LargeSchoolFixture::kFirstContactId + c,
                    QStringLiteral("赞"), QDateTime::fromMSecsSinceEpoch(start));
        db->run("insert into tb_like (topicId, author, time) values (?,?,?)", topicId,
                LargeSchoolFixture::kFirstContactId + i % 7, QDateTime::fromMSecsSinceEpoch(start));
        db->run("insert into image (topicId, thumbUrl, imgUrl) values (?,?,?)", topicId,
                QStringLiteral("t/%1.jpg").arg(i), QStringLiteral("i/%1.jpg").arg(i));
    }
    if (!t.commit())
        f.bigTopicId = 0;
    return f;
}

} // namespace falen::test
