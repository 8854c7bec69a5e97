/*
 * Gives each test a signed-in account with its own user id and database, and takes it down again.
 * SetUp clears the shared singletons, signs the user in, opens the database, installs the fake
 * connection and only then creates the message and contact handlers. TearDown removes the
 * connection before it resets the rest. The helpers write contacts straight to the store, build
 * unsent messages and count notifications.
 */
#include "model/CoreDataFixture.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMasterContactHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "model/handler/QEVTipsUnReadHandler.h"
#include "store/QEVSQLiteHandler.h"

namespace falen::test {

namespace {

// The handlers, the store and the settings record of the account, as a new start has them.
void resetHandlersAndStore() {
    // The unread tips handler is not reset here; tests that use it need TipsDataFixture.
    QEVMessageDataHandler::resetForTesting();
    QEVContactDataHandler::resetForTesting();
    QEVSyncSessionManager::resetForTesting();
    QEVMasterContactHandler::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    QEVSetting::resetForTesting();
}

} // namespace

void CoreDataFixture::SetUp() {
    // Static, so the count runs on across the tests of one process: the first gets user 90001, the
    // next 90002.
    static qint64 nextUser = 90000;
    m_userId = ++nextUser;
    QEVNotificationCenter::resetForTesting();
    resetHandlersAndStore();
    // The signed-in account: the sender of what the tests send.
    QEVSetting::sharedSetting()->setUserId(m_userId);
    // A failure here leaves SetUp early and gtest skips the test body, but TearDown still runs,
    // with `connection` null.
    ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(m_userId));
    connection = std::make_unique<FakeChatConnection>();
    // Create the handlers now so they observe from the start, as they do in the app.
    QEVMessageDataHandler::handler();
    QEVContactDataHandler::handler();
}

void CoreDataFixture::TearDown() {
    connection.reset();
    resetHandlersAndStore();
    QEVNotificationCenter::resetForTesting();
}

std::shared_ptr<QEVContactUser> CoreDataFixture::storeContact(qint64 userId, const QString& alias,
                                                              qint8 type, qint32 friendState,
                                                              const QString& pinyin) {
    auto contact = std::make_shared<QEVContactUser>();
    contact->contactID = userId;
    // Contact 10 gets relation id 5010, so code that mixes up the two ids does not match by
    // accident.
    contact->contactRelaID = userId + 5000;
    contact->contactName = alias;
    contact->alias = alias;
    contact->contactType = type;
    contact->contactFriendState = friendState;
    contact->pinyinName = pinyin;
    EXPECT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(*contact));
    return contact;
}

void CoreDataFixture::reloadContacts() {
    QEVContactDataHandler::handler()->reloadContact();
}

int& CoreDataFixture::countPosts(const char* name) {
    // Each counter has its own allocation, so the returned reference and the pointer in the
    // callback stay valid when the vector grows.
    m_counters.push_back(std::make_unique<int>(0));
    int* counter = m_counters.back().get();
    QEVNotificationCenter::defaultCenter()->observe(name, &m_context,
                                                    [counter](const QVariant&) { ++*counter; });
    return *counter;
}

std::shared_ptr<QEVMessage> CoreDataFixture::ownText(const QString& content) const {
    const auto message = std::make_shared<QEVMessage>();
    message->mSenderId = m_userId;
    message->mContent = content;
    message->mType = MessageContentType::Text;
    message->mRecvTime = QDateTime::currentDateTime();
    return message;
}

void TipsDataFixture::SetUp() {
    CoreDataFixture::SetUp();
    // The base SetUp comes first, so the tips handler is next created with the new user and
    // database in place.
    QEVTipsUnReadHandler::resetForTesting();
}

void TipsDataFixture::TearDown() {
    QEVTipsUnReadHandler::resetForTesting();
    CoreDataFixture::TearDown();
}

} // namespace falen::test
