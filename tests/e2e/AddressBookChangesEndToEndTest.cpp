// The address book kept up to date by its changes: after the first sign-in's full download, the
// service changes the parent's address book (a parent of another class becomes a friend, the
// teacher takes a new name, the classmate's parent is dropped). The next start downloads only
// those changes, shows them and acknowledges them, and the start after that downloads nothing.
#include "AppEndToEndTest.h"

#include "screens/contacts/QEVContactTitleSignCell.h"

#include <QJsonArray>

namespace {

constexpr qint64 kClassmateParent = 3002;    // 张华爸爸, class 101
constexpr qint64 kOtherClassParent = 3003;   // 赵雪妈妈, class 102
const QString kRenamedTeacher = QStringLiteral("王丽芳");

//! The names a section of the address book shows, row by row; empty when there is no such
//! section.
QStringList shownNames(QEVContactsViewController* book, const QString& name)
{
    QStringList names;
    const QList<QEVContactSection> sections = book->sections();
    for (int section = 0; section < sections.size(); ++section) {
        if (sections.at(section).sectionName != name)
            continue;
        for (int row = 0; row < sections.at(section).items.size(); ++row) {
            book->table()->scrollToRowAtIndexPath({section, row},
                                                  QEVTableViewScrollPosition::Middle, false);
            const auto* cell = qobject_cast<QEVContactTitleSignCell*>(
                book->table()->cellForRowAtIndexPath({section, row}));
            names << (cell ? cell->nameLabel()->text() : QString());
        }
    }
    return names;
}

class AddressBookChangesEndToEndTest : public AppEndToEndTest {
protected:
    void SetUp() override
    {
        AppEndToEndTest::SetUp();
        const QString fixture = falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("school-with-changes.json"),
            [](QJsonObject& school) {
                school.insert(
                    QStringLiteral("addressBookChanges"),
                    QJsonArray{QJsonObject{
                        {QStringLiteral("owner"), kParent},
                        {QStringLiteral("added"), QJsonArray{kOtherClassParent}},
                        {QStringLiteral("renamed"),
                         QJsonArray{QJsonObject{{QStringLiteral("userId"), kTeacher},
                                                {QStringLiteral("name"), kRenamedTeacher}}}},
                        {QStringLiteral("removed"), QJsonArray{kClassmateParent}}}});
            },
            falen::test::schoolFixturePath());
        ASSERT_FALSE(fixture.isEmpty());
        ASSERT_NO_FATAL_FAILURE(startServer(fixture));
    }

    //! The address book as the finger opens it from the 校园 tab.
    QEVContactsViewController* openAddressBook()
    {
        QEVNavigationViewController* nav =
            conversationList(m_delegate.get())->navigationController();
        tap(nav->navigationBar()->rightWidget());
        return qobject_cast<QEVContactsViewController*>(nav->topViewController());
    }

    //! Address-book downloads the service answered for the parent, and the kind of the last
    //! (2 whole, 1 the changes).
    int downloads() const
    {
        return m_server
            ->stateValue("SELECT COUNT(*) FROM contact_downloads WHERE owner = ?", kParent)
            .value_or(QString())
            .toInt();
    }
    QString lastDownloadKind() const
    {
        return m_server
            ->stateValue("SELECT syn_type FROM contact_downloads WHERE owner = ? "
                         "ORDER BY id DESC LIMIT 1",
                         kParent)
            .value_or(QString());
    }
    //! The parent's changes with the acknowledged mark given.
    int changes(bool acknowledged) const
    {
        return m_server
            ->stateValue(acknowledged ? "SELECT COUNT(*) FROM contact_changes WHERE owner = ? "
                                        "AND acknowledged = 1"
                                      : "SELECT COUNT(*) FROM contact_changes WHERE owner = ? "
                                        "AND acknowledged = 0",
                         kParent)
            .value_or(QString())
            .toInt();
    }
};

} // namespace

TEST_F(AddressBookChangesEndToEndTest, TheNextStartDownloadsShowsAndAcknowledgesOnlyTheChanges)
{
    // The first sign-in downloads the whole address book as the service had it.
    ASSERT_NE(signedInConversationList(), nullptr);
    QEVContactsViewController* book = openAddressBook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(shownNames(book, QStringLiteral("任课老师")), QStringList{QStringLiteral("王芳")});
    EXPECT_EQ(shownNames(book, QStringLiteral("同班家长")), QStringList{QStringLiteral("张华爸爸")});
    EXPECT_TRUE(shownNames(book, QStringLiteral("Z")).isEmpty());
    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(lastDownloadKind(), QStringLiteral("2"));

    // Started again: the login says the address book changed, the changes alone come down.
    launch();
    ASSERT_TRUE(waitForReply(0x4102)); // the sign-in's steps ran to the class boards
    ASSERT_TRUE(settleStartUpReads());
    EXPECT_EQ(downloads(), 2);
    EXPECT_EQ(lastDownloadKind(), QStringLiteral("1"));
    book = openAddressBook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(shownNames(book, QStringLiteral("任课老师")), QStringList{kRenamedTeacher});
    EXPECT_TRUE(shownNames(book, QStringLiteral("同班家长")).isEmpty());
    EXPECT_EQ(shownNames(book, QStringLiteral("Z")), QStringList{QStringLiteral("赵雪妈妈")});
    saveScreenshot(QStringLiteral("e2e-address-book-changes.png"));
    // Each of the three changes is acknowledged by its relation id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes(true) == 3; }, 10000));
    EXPECT_EQ(changes(false), 0);

    // Nothing is left to download at the start after.
    launch();
    ASSERT_TRUE(waitForReply(0x4102));
    EXPECT_EQ(downloads(), 2);
    ASSERT_TRUE(settleStartUpReads());
    book = openAddressBook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(shownNames(book, QStringLiteral("任课老师")), QStringList{kRenamedTeacher});
    EXPECT_EQ(shownNames(book, QStringLiteral("Z")), QStringList{QStringLiteral("赵雪妈妈")});
}
