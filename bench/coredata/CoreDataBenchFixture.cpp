#include "coredata/CoreDataBenchFixture.h"

#include "model/entity/QEVChatTypes.h"
#include "store/QEVSQLiteHandler.h"
#include "support/LargeSchoolFixture.h"

#include <QDateTime>

namespace falen::bench {

qint64 CoreDataBenchFixture::largeSchoolUser()
{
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

qint64 CoreDataBenchFixture::freshUserWithTeachers(int teachers)
{
    static qint64 nextUser = 7'000'000'000LL;
    const qint64 userId = ++nextUser;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    store.setUserDBWithUserId(userId);
    QList<QEVContactUserPtr> contacts;
    for (int i = 0; i < teachers; ++i) {
        auto contact = std::make_shared<QEVContactUser>();
        contact->contactID = kFirstTeacher + i;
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

QList<QEVMessagePtr> CoreDataBenchFixture::cloudPage(int session, int count)
{
    QList<QEVMessagePtr> page;
    const qint64 start = 1'600'000'000'000LL + qint64(session) * 100'000;
    for (int i = 0; i < count; ++i) {
        auto message = std::make_shared<QEVMessage>();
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
