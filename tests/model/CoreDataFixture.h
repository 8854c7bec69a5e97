#pragma once

#include "entity/QEVContactUser.h"
#include "model/FakeChatConnection.h"

#include <gtest/gtest.h>

#include <memory>

class QEVMessage;

namespace falen::test {

//! A fresh per-user database for every test, fresh handlers, and a recording connection.
class CoreDataFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Stores a contact row (teacher unless told) and returns it; call reloadContacts() after.
    std::shared_ptr<QEVContactUser> storeContact(qint64 userId, const QString& alias,
                                                 qint8 type = 1, qint32 friendState = 1,
                                                 const QString& pinyin = QString());
    void reloadContacts();
    //! Counts the posts of one notification name while the fixture lives.
    int& countPosts(const char* name);
    //! A text of the signed-in parent, written now, not sent yet.
    std::shared_ptr<QEVMessage> ownText(const QString& content) const;

    qint64 m_userId = 0;
    std::unique_ptr<FakeChatConnection> connection;

private:
    QObject m_context;
    std::vector<std::unique_ptr<int>> m_counters;
};

//! The same, with a fresh count of unread notices and homework.
class TipsDataFixture : public CoreDataFixture {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace falen::test
