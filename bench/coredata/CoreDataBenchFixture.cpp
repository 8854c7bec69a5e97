/*
 * Builds the data the core-data benchmarks run on: account databases written through the shared
 * store handler, and contact and message records that exist only in memory. Building a database
 * opens the account, fills it and releases it again, so a caller must open the account itself
 * afterwards and must not rely on one it had open before. The records match the databases by id: a
 * cloud page's sender is a teacher of the fresh account, and a pushed parent takes its id from the
 * large school's numbering.
 */
#include "coredata/CoreDataBenchFixture.h"

#include "entity/QEVChatTypes.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"

#include <QDateTime>

namespace falen::bench {

qint64 CoreDataBenchFixture::largeSchoolUser() {
    // The static initialiser runs on the first call only; later calls return the id and leave the
    // store's open account alone.
    static const qint64 userId = [] {
        const qint64 id = test::LargeSchoolFixture::kOwnUserId;
        QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
        store.setUserDBWithUserId(id);
        const test::LargeSchoolFixture made = test::generateLargeSchool(store);
        Q_ASSERT(made.bigTopicId != 0);
        store.releaseUserDB();
        return id;
    }();
    return userId;
}

qint64 CoreDataBenchFixture::freshUserWithTeachers(int teachers) {
    // Counts up for the life of the process, so the first account is 7,000,000,001 and no two
    // calls share one.
    static qint64 nextUser = 7'000'000'000LL;
    const qint64 userId = ++nextUser;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    store.setUserDBWithUserId(userId);
    QList<QEVContactUserPtr> contacts;
    for (int i = 0; i < teachers; ++i) {
        auto contact = std::make_shared<QEVContactUser>();
        contact->contactID = kFirstTeacher + i;
        // The offset keeps relation ids apart from contact ids: 2,000 teachers use 3,000,000 to
        // 3,001,999 and 3,500,000 to 3,501,999.
        contact->contactRelaID = kFirstTeacher + 500'000 + i;
        contact->contactType = ContactType::Teacher;
        contact->contactName = QStringLiteral("老师%1").arg(i);
        contact->alias = contact->contactName;
        contact->pinyinName = QStringLiteral("laoshi%1").arg(i);
        contact->contactFriendState = FriendState::Friend;
        contact->isPreset = true;
        contacts.append(contact);
    }
    store.insertContactsWithContacts(contacts);
    store.releaseUserDB();
    return userId;
}

QEVContactParentProtocolParent CoreDataBenchFixture::largeSchoolParent(int index, int round) {
    // Parents follow the teachers (a fifteenth of the contacts) in the large school.
    const int firstParent = test::LargeSchoolSize().contacts / 15;
    QEVContactParentProtocolParent record;
    // With 3,000 contacts, for example, firstParent is 200 and index 5 gives kFirstContactId +
    // 205.
    record.parentID = test::LargeSchoolFixture::kFirstContactId + firstParent + index;
    record.parentContactID = 9000000 + firstParent + index;
    record.parentName = QStringLiteral("联系人%1").arg(firstParent + index);
    record.parentAliase = QStringLiteral("备注%1-%2").arg(index).arg(round);
    record.parentAliasesPY = QStringLiteral("beizhu%1").arg(index);
    record.parentFriendState = FriendState::Friend;
    record.parentPreset = 1;
    record.childAvatarURL = QStringLiteral("http://img.example/c/%1.jpg").arg(index);
    record.childVisible = 1;
    record.childID = record.parentID + 1;
    record.childName = QStringLiteral("孩子");
    record.childClassInfos = QStringList{QStringLiteral("一年级一班")};
    return record;
}

QList<QEVMessagePtr> CoreDataBenchFixture::cloudPage(int session, int count) {
    QList<QEVMessagePtr> page;
    // Sessions start 100 seconds apart and messages step back one second each, so pages of up to
    // 100 messages do not overlap in time.
    const qint64 start = 1'600'000'000'000LL + qint64(session) * 100'000;
    for (int i = 0; i < count; ++i) {
        auto message = std::make_shared<QEVMessage>();
        // Session 2 gets 201 to 210 for ten messages. Ids stay unique up to 100 per session; they
        // rise while the times fall, so the first entry is the newest.
        message->setMOriginateMessageID(qint64(session) * 100 + i + 1);
        message->mSenderId = kFirstTeacher + session;
        message->sessionType = SessionType::Person;
        message->mType = MessageContentType::Text;
        message->mContent = QStringLiteral("第%1条历史消息，请家长配合完成作业。").arg(i);
        message->mRecvTime = QDateTime::fromMSecsSinceEpoch(start - i * 1000);
        page.append(message);
    }
    return page;
}

} // namespace falen::bench
