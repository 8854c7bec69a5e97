// The administrator-notice composer over a recording connection: the send chooser, the sent
// list's pages, the receivers a choice turns into and the checks before a send.
#include "../../ui/UiTestSupport.h"
#include "support/QuietCheck.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVMasterContactClass.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterContactUser.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/FakeChatConnection.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVMasterContactHandler.h"
#include "entity/QEVMasterMessage.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/master/QEVMasterMessageListCell.h"
#include "screens/master/QEVMasterNoticeReceivedUsersViewController.h"
#include "screens/master/QEVMasterNoticeViewController.h"
#include "screens/master/QEVMasterSchoolListViewController.h"
#include "screens/master/QEVSendNoticeViewController.h"
#include "screens/tips/QEVSendHomeWorkHeaderView.h"
#include "screens/tips/QEVTeacherNoticeViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVNavigationViewController.h"
#include "ui/QEVTableView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

using falen::test::FakeChatConnection;
using falen::test::KeyWindowTest;
namespace Selection = QEVMasterReceiverSelection;

namespace {

// Ids derive from the school id, so expected values can be worked out by hand: makeSchool(7, 3)
// gives classes 70, 71 and 72, holding users 7000, 7100 and 7200. From ten classes up the class
// ids would run into those of the next school id.
QEVMasterContactSchoolPtr makeSchool(qint64 id, int classes)
{
    auto school = std::make_shared<QEVMasterContactSchool>();
    school->schoolId = id;
    school->schoolName = QStringLiteral("实验小学");
    // The list has to be put in place before the loop, which appends through it; with zero classes
    // it stays present but empty.
    school->classes = QList<QEVMasterContactClassPtr>();
    for (int c = 0; c < classes; ++c) {
        auto cls = std::make_shared<QEVMasterContactClass>();
        cls->classId = id * 10 + c;
        cls->className = QStringLiteral("%1班").arg(c + 1);
        auto user = std::make_shared<QEVMasterContactUser>();
        user->userId = cls->classId * 100;
        user->userName = QStringLiteral("张三%1").arg(c + 1);
        user->classId = cls->classId;
        cls->contacts = QList<QEVMasterContactUserPtr>{user};
        school->classes->append(cls);
    }
    return school;
}

// Gives each test a clean notification center, contact handler and store, with a user database of
// its own, so that what one test stores or posts can't reach the next.
class MasterNoticeComposerTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        QEVNotificationCenter::resetForTesting();
        QEVMasterContactHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        // Static, so the number keeps rising across the tests of one process: the first gets
        // 76001, the next 76002. The assert below ends SetUp early on failure, and googletest then
        // skips the test body.
        static qint64 user = 76000;
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(++user));
        // The shared setting is not reset in TearDown, so the values these tests depend on are put
        // back here. The name also ends up in front of the text of a sent notice.
        QEVSetting::sharedSetting()->setUserName(QStringLiteral("王校长"));
        QEVSetting::sharedSetting()->setDraftNoticeText({});
        QEVSetting::sharedSetting()->setIsNoticeText(true);
    }
    void TearDown() override
    {
        // The screens are checked while the window still holds them. The window and its pending
        // deletes go next, before the handler, store and notification center are reset, so no
        // screen outlives the state it was built on.
        falen::test::expectScreensAtRestUnlessExempt();
        window.reset();
        falen::test::flushDeletes();
        QEVMasterContactHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVNotificationCenter::resetForTesting();
    }
    // googletest builds a new fixture object per test, so the recorded pages and sends start out
    // empty and the exact counts below hold.
    FakeChatConnection connection;
};

TEST_F(MasterNoticeComposerTest, ChooserLeadsToTheComposerWhichPagesTheSentList)
{
    auto* chooser = new QEVSendNoticeViewController();
    auto* stack = new QEVNavigationViewController(chooser);
    window->setRootViewController(stack);
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser->title(), QStringLiteral("发送通知"));
    ASSERT_EQ(chooser->table()->numberOfRowsInSection(0), 2);
    window->grab().save(falen::test::screenshotDirectory()
                        + QStringLiteral("/send-notice-chooser.png"));

    // The chooser is driven through the table's delegate, as a tap would do it; the second number
    // of the path is the row, 0 here and 1 further down.
    chooser->table()->delegate()->didSelectRowAtIndexPath(chooser->table(), {0, 0});
    QCoreApplication::processEvents();
    auto* composer = qobject_cast<QEVMasterNoticeViewController*>(stack->topViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->title(), QStringLiteral("发管理员通知"));
    // The sent list, not the received one.
    ASSERT_EQ(connection.sentNoticePages.size(), 1);
    EXPECT_TRUE(connection.receivedNoticePages.isEmpty());

    stack->popViewController(false);
    // SetUp left this flag true, so it is turned off first; only then does finding it true below
    // show that choosing the second row sets it.
    QEVSetting::sharedSetting()->setIsNoticeText(false);
    chooser->table()->delegate()->didSelectRowAtIndexPath(chooser->table(), {0, 1});
    QCoreApplication::processEvents();
    EXPECT_TRUE(qobject_cast<QEVTeacherNoticeViewController*>(stack->topViewController()));
    EXPECT_TRUE(QEVSetting::sharedSetting()->isNoticeText());
    // Its first page arrives, and its wait ends.
    FakeChatConnection::answerTipsPage(SessionType::ClassNotice, {});
}

TEST_F(MasterNoticeComposerTest, ChoiceBecomesReceiversAndSendIsChecked)
{
    auto* composer = new QEVMasterNoticeViewController();
    window->setRootViewController(new QEVNavigationViewController(composer));
    QCoreApplication::processEvents();
    QEVSendHomeWorkHeaderView* header = composer->tableHeaderView();

    // Nothing chosen, or a choice without ids: refused before the text is looked at.
    header->toggleSend();
    EXPECT_EQ(falen::test::shownNote(composer), QStringLiteral("未选择联系人"));
    composer->updateHeaderViewWithSelectedGroups({}, 7);
    header->toggleSend();
    EXPECT_EQ(falen::test::shownNote(composer), QStringLiteral("未选择联系人"));

    // One school of three classes travels as the three class ids.
    const auto school = makeSchool(7, 3);
    composer->updateHeaderViewWithSelectedGroups({school}, 7);
    EXPECT_EQ(header->receiver(), QStringLiteral(" 实验小学"));
    header->toggleSend();
    EXPECT_EQ(falen::test::shownNote(composer), QStringLiteral("未编辑内容"));
    // 301 characters, one over the limit of 300. This character takes a single UTF-16 unit, so the
    // string's length is 301 as well.
    header->contentTextView()->setPlainText(QString(301, QChar(0x6587)));
    header->toggleSend();
    EXPECT_EQ(falen::test::shownNote(composer), QStringLiteral("内容不能超过300个字"));
    // None of the four refused sends above got as far as the connection.
    EXPECT_TRUE(connection.sentNotices.isEmpty());

    header->contentTextView()->setPlainText(QStringLiteral("周五开家长会"));
    header->toggleSend();
    ASSERT_EQ(connection.sentNotices.size(), 1);
    const auto& sent = connection.sentNotices.first();
    // The composer puts the user's name and a fixed phrase before the typed text, so what is sent
    // is longer than what was typed.
    EXPECT_EQ(sent.text, QStringLiteral("王校长发了管理员通知:周五开家长会"));
    EXPECT_EQ(sent.schoolId, 7);
    const QJsonObject receivers = QJsonDocument::fromJson(sent.receiverIDs.toUtf8()).object();
    // School 7 yields 7 * 10 + 0, 1 and 2.
    EXPECT_EQ(receivers.value(QStringLiteral("classIds")).toArray(), (QJsonArray{70, 71, 72}));
    // An absent key also reads as an empty array, so this accepts a missing member list as well as
    // an empty one.
    EXPECT_TRUE(receivers.value(QStringLiteral("members")).toArray().isEmpty());
    // A send that goes through clears the composer: the label returns to its prompt, and the
    // school, receivers and text are dropped, so a second press can't repeat the notice.
    EXPECT_EQ(header->receiver(), QStringLiteral(" 选择联系人"));
    EXPECT_EQ(composer->schoolId(), 0);
    EXPECT_FALSE(composer->receiverIds().has_value());
    EXPECT_EQ(header->content(), QString());

    // A class and a person: the class first, then the person.
    composer->updateHeaderViewWithSelectedGroups(
        {school->classes->at(1)->contacts->first(), school->classes->at(0)}, 7);
    // The person was passed first, yet the label names the class first. The person is the one in
    // the second class, with id 71 * 100 = 7100.
    EXPECT_EQ(header->receiver(), QStringLiteral(" 1班、张三2"));
    EXPECT_EQ(composer->receiverIds()->members, QList<qint64>{7100});
}

TEST_F(MasterNoticeComposerTest, AddOpensTheSchoolOrTheSchoolListAndDropsTheChoice)
{
    auto* composer = new QEVMasterNoticeViewController();
    window->setRootViewController(new QEVNavigationViewController(composer));
    QCoreApplication::processEvents();
    const auto school = makeSchool(7, 2);
    composer->updateHeaderViewWithSelectedGroups({school}, 7);

    // The tree as the service sends it: stored, then read back.
    QEVMasterContactHandler::handler()->updateMasterContacts(QList<QEVMasterContactSchoolPtr>{school});
    // With exactly one school stored, adding contacts goes straight to that school's receivers;
    // two schools lead to the list further down.
    ASSERT_EQ(QEVMasterContactHandler::handler()->masterSchools().size(), 1);
    composer->addContacts();
    QCoreApplication::processEvents();
    // The earlier choice is gone as soon as the picker opens, before anything new is confirmed.
    EXPECT_FALSE(composer->receiverIds().has_value());
    auto* stack = qobject_cast<QEVNavigationViewController*>(composer->presentedViewController());
    ASSERT_TRUE(stack);
    auto* receivers = qobject_cast<QEVMasterNoticeReceivedUsersViewController*>(
        stack->topViewController());
    ASSERT_TRUE(receivers);
    // Ticking the whole school and confirming hands the choice back to the composer, which shows
    // the school's name instead of its classes.
    receivers->schoolCheckChanged(RecipientSelectionState::All);
    receivers->confirmSelected();
    QCoreApplication::processEvents();
    EXPECT_EQ(composer->tableHeaderView()->receiver(), QStringLiteral(" 实验小学"));
    EXPECT_EQ(composer->schoolId(), 7);

    QEVMasterContactHandler::handler()->updateMasterContacts(
        QList<QEVMasterContactSchoolPtr>{school, makeSchool(8, 1)});
    composer->addContacts();
    QCoreApplication::processEvents();
    stack = qobject_cast<QEVNavigationViewController*>(composer->presentedViewController());
    ASSERT_TRUE(stack);
    EXPECT_TRUE(qobject_cast<QEVMasterSchoolListViewController*>(stack->topViewController()));
    // It was 7 after the confirmation above, so opening the list has dropped it again.
    EXPECT_EQ(composer->schoolId(), 0);
}

TEST_F(MasterNoticeComposerTest, NoticeRowStacksTextAndPicturesIntoItsHeight)
{
    auto message = std::make_shared<QEVMasterMessage>();
    message->authorName = QStringLiteral("王校长");
    QEVMasterMessageListCell bare(message, 0);
    // Without text or pictures the row is 55 high, the base that the sums below start from.
    EXPECT_EQ(bare.height(), 55);
    // The cell is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the picture grid itself was hidden.
    EXPECT_FALSE(bare.girdImageView()->isVisibleTo(&bare));

    message->content = QStringLiteral("周五下午三点在礼堂开家长会，请各位家长准时参加。").repeated(3);
    message->thumbUrl = {QStringLiteral("http://127.0.0.1:9/t1.jpg"),
                         QStringLiteral("http://127.0.0.1:9/t2.jpg")};
    message->imgUrl = {QStringLiteral("http://127.0.0.1:9/1.jpg"),
                       QStringLiteral("http://127.0.0.1:9/2.jpg")};
    QEVMasterMessageListCell cell(message, 3);
    // The text height depends on the font, so it is read from the cell and the other positions are
    // worked out from it. With a text of 60 and a grid of 80, the grid would start at 135 and the
    // row be 225 high.
    const int text = cell.contentLabel()->height();
    EXPECT_GT(text, 40); // wrapped over several lines
    EXPECT_EQ(cell.girdImageView()->y(), 55 + text + 20);
    // No events are processed here, so the grid has its height before any picture could have
    // arrived.
    EXPECT_GT(cell.girdImageView()->height(), 0);
    EXPECT_EQ(cell.height(), 55 + text + 20 + cell.girdImageView()->height() + 10);
    EXPECT_EQ(cell.titleLabel()->text(), QStringLiteral("王校长"));
    EXPECT_EQ(cell.index(), 3);
}

} // namespace
