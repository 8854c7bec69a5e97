/*
 * Checks that the contact tree of schools, classes and persons survives the way through the local
 * store. Trees are handed to the handler directly or through a notification, then read back by
 * school id, and once more after a logout has emptied the handler's memory. The recorded requests
 * of the fixture's connection show when the server is asked: with nothing stored, but not when a
 * stored tree can be loaded.
 */
#include "model/handler/QEVMasterContactHandler.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/CoreDataFixture.h"
#include "protocol/contacts/QEVMasterContactProtocol.h"

using falen::test::CoreDataFixture;

namespace {
// Builds a school from pairs of class id and person ids, with names derived from the ids.
QEVMasterContactSchoolPtr school(qint64 id, QList<std::pair<qint64, QList<qint64>>> classes) {
    auto result = std::make_shared<QEVMasterContactSchool>();
    result->schoolId = id;
    result->schoolName = QStringLiteral("学校%1").arg(id);
    QList<QEVMasterContactClassPtr> list;
    for (const auto& [classId, people] : classes) {
        auto schoolClass = std::make_shared<QEVMasterContactClass>();
        schoolClass->classId = classId;
        schoolClass->schoolId = id;
        schoolClass->className = QStringLiteral("班%1").arg(classId);
        // A class without people keeps contacts unset instead of holding an empty list; classes of
        // a school are treated the same way below.
        if (!people.isEmpty()) {
            QList<QEVMasterContactUserPtr> persons;
            for (const qint64 userId : people) {
                auto person = std::make_shared<QEVMasterContactUser>();
                person->userId = userId;
                person->userName = QStringLiteral("人%1").arg(userId);
                persons.append(person);
            }
            schoolClass->contacts = persons;
        }
        list.append(schoolClass);
    }
    if (!list.isEmpty())
        result->classes = list;
    return result;
}
} // namespace

class QEVMasterContactHandlerTest : public CoreDataFixture {};

TEST_F(QEVMasterContactHandlerTest, TreeIsStoredAndRebuiltFromTheStore) {
    auto* handler = QEVMasterContactHandler::handler();
    handler->loadAllMasterContacts(); // nothing stored: ask the server
    EXPECT_EQ(connection->masterContactRequests, QList<qint8>{1});

    // Person 100 is listed under classes 10 and 11: stored once, under the class written last.
    handler->updateMasterContacts(QList<QEVMasterContactSchoolPtr>{
        school(1, {{10, {100, 101}}, {11, {100}}}), school(2, {})});
    ASSERT_EQ(handler->masterSchools().size(), 2);
    const QEVMasterContactSchoolPtr first = handler->getMasterSchool(1);
    ASSERT_TRUE(first && first->classes);
    ASSERT_EQ(first->classes->size(), 2);
    // Class 10 was sent with 100 and 101, but 100 moved on to class 11, which leaves only 101
    // here.
    EXPECT_EQ(first->classes->at(0)->contacts->size(), 1);
    EXPECT_EQ(first->classes->at(1)->contacts->at(0)->userId, 100);
    // School 2 was sent with classes unset, yet reads back with an empty list, so readers of a
    // rebuilt tree get a list even for a school without classes.
    ASSERT_TRUE(handler->getMasterSchool(2)->classes);
    EXPECT_TRUE(handler->getMasterSchool(2)->classes->isEmpty());

    // A later reply without school 2 keeps it; a cut reply stores nothing.
    handler->updateMasterContacts(QList<QEVMasterContactSchoolPtr>{school(1, {{10, {101}}})});
    handler->updateMasterContacts(std::nullopt);
    EXPECT_EQ(handler->masterSchools().size(), 2);

    // Logging out empties the list in memory but not the store, which is why the next load finds
    // both schools again.
    handler->logout();
    EXPECT_TRUE(handler->masterSchools().isEmpty());
    handler->loadAllMasterContacts(); // the stored tree first
    EXPECT_EQ(handler->masterSchools().size(), 2);
    // Still the single request from the start: the stored tree was enough.
    EXPECT_EQ(connection->masterContactRequests.size(), 1);
}

TEST_F(QEVMasterContactHandlerTest, TreeReplyNotificationIsStored) {
    auto* handler = QEVMasterContactHandler::handler();
    auto reply = std::make_shared<QEVMasterContactProtocol>();
    reply->groups = QList<QEVMasterContactSchoolPtr>{school(7, {{70, {700}}})};
    // The checks follow without waiting, so the handler must have taken the tree by the time the
    // post returns.
    QEVNotificationCenter::defaultCenter()->postObject(QEVMasterContactNotify, reply);
    ASSERT_TRUE(handler->getMasterSchool(7));
    EXPECT_EQ(handler->getMasterSchool(7)->classes->at(0)->contacts->at(0)->userId, 700);
}
