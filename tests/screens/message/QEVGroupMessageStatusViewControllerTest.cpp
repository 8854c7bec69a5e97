// The delivery state of a mass message: sections, bars and badges from the server's answer, with
// the real address book on a SQLite store.
#include "../../ui/UiTestSupport.h"
#include "ChatRowTestSupport.h"

#include "entity/QEVContactUser.h"
#include "entity/QEVMessage.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVButton.h"
#include "ui/QEVImages.h"
#include "ui/QEVProgressHUD.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/QEVWindow.h"

#include <QLabel>
#include <QTest>

using falen::test::chatMessage;

namespace {

// Opens the status screen of one mass message, posts the server's answer as a notification and
// checks how the screen sorts the receivers into a pending section (0) and a delivered section
// (1). The fixture fills the address book first, because a flower message counts only some of the
// receivers. Folding, info bars, row heights and reply badges are then read from the table and its
// views. Both sections start folded after an accepted answer, so a test has to unfold one before
// it can look at its avatars.
constexpr qint64 kMessageId = 7001;
// First of nine consecutive parent ids, 3101 to 3109; the tests address them as an offset from
// this one.
constexpr qint64 kFirstParent = 3101;
constexpr qint64 kTeacher = 2101;
// Not stored in the address book by the fixture, so it stands for a receiver the screen cannot
// look up.
constexpr qint64 kStranger = 4999;

// One receiver's line of an answer. The message id defaults to that of the open screen; another
// one builds an answer meant for a different message.
QEVMessageStatus record(qint64 receiver, bool received, const QString& reply = {},
                        qint64 messageId = kMessageId)
{
    QEVMessageStatus status;
    status.messageID = messageId;
    status.receiver = receiver;
    status.isReceived = received;
    status.content = reply;
    return status;
}

// Takes the path of a real answer, through the notification centre. The tests read the screen
// straight afterwards, so they rely on the post being handled before it returns.
void answer(const QList<QEVMessageStatus>& records)
{
    QEVNotificationCenter::defaultCenter()->postObject(
        QString::fromLatin1(QEVNotifyMessageMassStatusSucess), records);
}

class GroupMessageStatusTest : public falen::test::KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        static qint64 user = 83000;
        // The account comes first because addContact writes to its store; the id grows with each
        // test so that contacts do not carry over.
        ASSERT_TRUE(falen::test::ChatRowAccount::setUp(++user));
        // Nine parents, the first six preset by the school, and a teacher.
        for (int i = 0; i < 9; ++i)
            addContact(kFirstParent + i, ContactType::Parent, i < 6);
        // Preset like the first six parents, so only the contact type can keep the teacher out of
        // a flower's count.
        addContact(kTeacher, ContactType::Teacher, true);
        // The inserts above go past the handler, which needs this reload to know them.
        QEVContactDataHandler::handler()->reloadContact();
    }
    void TearDown() override
    {
        // Removes the screen while the account and window still exist. If no screen was opened the
        // pointer is null and the delete does nothing.
        delete screen.data();
        falen::test::flushDeletes();
        falen::test::ChatRowAccount::tearDown();
        KeyWindowTest::TearDown();
    }
    // A failed ASSERT leaves only this function, not SetUp, though it still marks the test as
    // failed.
    void addContact(qint64 id, qint8 type, bool preset)
    {
        QEVContactUser contact;
        contact.contactID = id;
        contact.contactRelaID = id + 5000;
        contact.contactName = contact.alias = QStringLiteral("家长%1").arg(id);
        contact.contactType = type;
        contact.isPreset = preset;
        contact.contactFriendState = FriendState::Friend;
        ASSERT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(contact));
    }
    QEVGroupMessageStatusViewController* open(quint64 type = MessageContentType::Text)
    {
        auto message = chatMessage(type, falen::test::ChatRowAccount::kOwnId, QStringLiteral("通知"));
        // Must match the id in the answers: the screen ignores records for any other message.
        message->setMOriginateMessageID(kMessageId);
        screen = new QEVGroupMessageStatusViewController(message, window.get());
        screen->setGeometry(window->rect());
        screen->show();
        screen->loadViewIfNeeded();
        return screen;
    }
    QWidget* header(int section) { return screen->table()->headerViewForSection(section); }
    // Side of an avatar: four in a line with five gaps of 4, which makes the 20. A width of 375
    // gives 88.75. It is worked out at each call, so it is still right after a resize.
    qreal side() const { return (QEVWindow::screenSize().width() - 20) / 4.0; }

    // A QPointer becomes null by itself when the screen is deleted, so TearDown cannot delete it
    // twice.
    QPointer<QEVGroupMessageStatusViewController> screen;
};

} // namespace

TEST_F(GroupMessageStatusTest, AnswerFillsTwoFoldedSectionsAndBarsFollowTheFold)
{
    open();
    EXPECT_EQ(screen->title(), QStringLiteral("群发状态"));
    EXPECT_EQ(screen->table()->numberOfSections(), 0); // empty until the first answer
    // Three delivered and two pending. The unknown receiver counts here, as the message is a text;
    // a flower would leave it out.
    answer({record(kFirstParent, true), record(kFirstParent + 1, false),
            record(kFirstParent + 2, true), record(kStranger, false),
            record(kFirstParent + 3, true)});

    EXPECT_EQ(screen->title(), QStringLiteral("群发状态(5人)"));
    ASSERT_EQ(screen->modelArray().size(), 2);
    EXPECT_EQ(screen->modelArray()[0].title, QStringLiteral("待送达(2人)"));
    EXPECT_EQ(screen->modelArray()[1].title, QStringLiteral("送达(3人)"));
    EXPECT_EQ(screen->modelArray()[1].status[1].receiver, kFirstParent + 2); // server's order
    EXPECT_EQ(screen->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->table()->numberOfRowsInSection(1), 0);
    EXPECT_EQ(screen->table()->rectForHeaderInSection(1).height(), 44);

    // Opening a section by its header: one row of three, the bar the first time (74).
    QTest::mouseClick(header(1)->findChild<QEVButton*>(QStringLiteral("foldButton")),
                      Qt::LeftButton);
    // Three avatars fit in one line of four, so the open section has a single row; the bar adds 30
    // to the header's 44.
    EXPECT_EQ(screen->table()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(screen->table()->rectForHeaderInSection(1).height(), 74);
    EXPECT_TRUE(screen->isInfoBarVisible(1));
    // A row needs side + 30 for each line of avatars and a gap of 4 above, between and below them:
    // one line has 2 gaps, hence 8.
    EXPECT_EQ(screen->table()->rectForRowAtIndexPath({1, 0}).height(), side() + 30 + 8);
    QWidget* bar = header(1)->findChild<QWidget*>(QStringLiteral("sendInfoView"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->findChild<QLabel*>()->text() == QStringLiteral("消息已送达到对方手机。"));

    // A closed bar stays closed through folding and reopening; the other section's bar does not.
    QTest::mouseClick(bar->findChild<QEVButton*>(QStringLiteral("closeButton")), Qt::LeftButton);
    EXPECT_EQ(screen->table()->rectForHeaderInSection(1).height(), 44);
    // Folds and opens again, so the section is open at the check and only the remembered closing
    // can hide its bar.
    screen->toggleFold(1);
    screen->toggleFold(1);
    EXPECT_FALSE(screen->isInfoBarVisible(1));
    EXPECT_EQ(screen->table()->rectForHeaderInSection(1).height(), 44);
    screen->toggleFold(0);
    EXPECT_TRUE(screen->isInfoBarVisible(0));
    EXPECT_EQ(screen->table()->rectForHeaderInSection(0).height(), 74);
    // Folding hides this bar although nobody closed it, and the header shrinks back to 44.
    screen->toggleFold(0);
    EXPECT_FALSE(screen->isInfoBarVisible(0));
    EXPECT_EQ(screen->table()->rectForHeaderInSection(0).height(), 44);
}

TEST_F(GroupMessageStatusTest, GridHeightsBadgesAndReplies)
{
    open();
    QList<QEVMessageStatus> nine;
    for (int i = 0; i < 9; ++i)
        nine << record(kFirstParent + i, true, i == 2 ? QStringLiteral("已收到，谢谢老师。") : QString());
    nine << record(kStranger, false);
    answer(nine);
    screen->toggleFold(1);
    // Nine avatars take three lines, and three lines have four gaps: 4 * 4 = 16.
    EXPECT_EQ(screen->table()->rectForRowAtIndexPath({1, 0}).height(), 3 * (side() + 30) + 16);
    screen->toggleFold(0);
    EXPECT_EQ(screen->table()->rectForRowAtIndexPath({0, 0}).height(), side() + 30 + 8);
    // No avatars means no lines, which leaves one gap of 4.
    EXPECT_EQ(QEVGroupMessageStatusLayout::rowHeight(0, 320), 4);

    const auto grids = screen->table()->findChildren<QEVAvatarGridView*>();
    // Both sections are open, so the table holds two grids; the one with nine avatars is the
    // delivered one, the other has just the unknown receiver.
    QEVAvatarGridView* received = nullptr;
    for (QEVAvatarGridView* grid : grids)
        if (grid->count() == 9)
            received = grid;
    ASSERT_TRUE(received);
    // Index 5 is the second avatar of the second line: one side and two gaps from the left, and
    // one full line of side + 30 plus two gaps from the top.
    EXPECT_EQ(received->metrics().avatarRect(5), QRectF(4 + side() + 4, 4 + side() + 34, side(), side()));
    EXPECT_EQ(received->items()[2].badge.toImage(),
              QEVImages::named(QStringLiteral("Reply_type_3.png")).toImage());
    EXPECT_TRUE(received->items()[1].badge.isNull());
    EXPECT_EQ(received->items()[0].name, QStringLiteral("家长%1").arg(kFirstParent));

    // A tap on a reply shows it; a tap on no reply shows nothing.
    screen->avatarButtonClicked(1, 1);
    EXPECT_FALSE(QEVProgressHUD::lastIn(QEVWindow::keyWindow()));
    // The second tap goes through the grid's signal, which also checks that the grid is connected
    // to the screen.
    emit received->avatarClicked(2);
    const QEVProgressHUD* note = QEVProgressHUD::lastIn(QEVWindow::keyWindow());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("已收到，谢谢老师。"));

    // Only the exact wording of a known reply earns a badge: 已收到 alone is the start of one and
    // still gets none.
    const struct {
        const char* reply;
        const char* badge;
    } badges[] = {{"老师您辛苦了。", "Reply_type_1.png"},
                  {"谢谢老师关心。", "Reply_type_2.png"},
                  {"已收到，谢谢老师。", "Reply_type_3.png"},
                  {"已收到", ""},
                  {"", ""}};
    for (const auto& b : badges)
        EXPECT_EQ(QEVGroupMessageStatusLayout::replyBadgeName(QString::fromUtf8(b.reply)),
                  QString::fromUtf8(b.badge));
}

TEST_F(GroupMessageStatusTest, FlowerCountsPresetParentsOnly)
{
    open(MessageContentType::Flower);
    // Five records, two counted: offset 7 is a parent but not preset, the teacher is preset but no
    // parent, and the last id is unknown. That leaves the first parent as delivered and the second
    // as pending.
    answer({record(kFirstParent, true), record(kFirstParent + 7, true), record(kTeacher, true),
            record(kStranger, false), record(kFirstParent + 1, false)});
    EXPECT_EQ(screen->title(), QStringLiteral("群发状态(2人)"));
    EXPECT_EQ(screen->modelArray()[0].title, QStringLiteral("待送达(1人)"));
    EXPECT_EQ(screen->modelArray()[1].title, QStringLiteral("送达(1人)"));
}

TEST_F(GroupMessageStatusTest, OtherMessagesAnswersAreIgnoredAndEveryAnswerRefolds)
{
    open();
    answer({record(kFirstParent, true), record(kFirstParent + 1, false)});
    screen->toggleFold(1);
    ASSERT_TRUE(screen->isInfoBarVisible(1));

    // An answer for the next message id must change neither the title nor the fold opened above.
    answer({record(kFirstParent, true, {}, kMessageId + 1)});
    EXPECT_EQ(screen->title(), QStringLiteral("群发状态(2人)"));
    EXPECT_FALSE(screen->modelArray()[1].isFold);

    // A reply came in and was asked about again: the new answer folds both sections.
    answer({record(kFirstParent, true, QStringLiteral("谢谢老师关心。")),
            record(kFirstParent + 1, true)});
    EXPECT_EQ(screen->title(), QStringLiteral("群发状态(2人)"));
    // Everyone is delivered now, yet the pending section stays in the model, so delivered keeps
    // index 1.
    EXPECT_EQ(screen->modelArray()[1].title, QStringLiteral("送达(2人)"));
    EXPECT_TRUE(screen->modelArray()[0].isFold);
    EXPECT_TRUE(screen->modelArray()[1].isFold);
    EXPECT_EQ(screen->table()->numberOfRowsInSection(1), 0);
    EXPECT_FALSE(screen->isInfoBarVisible(1));

    // A refusal only takes the indicator away.
    QEVNotificationCenter::defaultCenter()->post(
        QString::fromLatin1(QEVNotifyMessageMassStatusFaild), QStringLiteral("失败"));
    // The sections of the last good answer remain after the failure.
    EXPECT_EQ(screen->modelArray().size(), 2);
}

// The screen follows its window while it is open: at every width the headers, the bar with its
// "关闭" and the open section's four avatars of a line span the window and stay inside it.
TEST_F(GroupMessageStatusTest, TheSectionsFollowTheWindowWhileOpen)
{
    window->resize(375, 667);
    open();
    answer({record(kFirstParent, true), record(kFirstParent + 1, true),
            record(kFirstParent + 2, true), record(kFirstParent + 3, true),
            record(kFirstParent + 4, false)});
    screen->toggleFold(1);
    ASSERT_TRUE(screen->isInfoBarVisible(1));
    // Goes narrower, wider and back to the start, so a size kept from an earlier width would show
    // up.
    for (const int width : {320, 700, 375}) {
        SCOPED_TRACE(width);
        window->resize(width, 667);
        // Resizing the window does not resize a plain child widget, so the screen is given the new
        // rectangle by hand; the events are then run to let the layout settle before measuring.
        screen->setGeometry(window->rect());
        QCoreApplication::processEvents();
        for (int section = 0; section < 2; ++section) {
            ASSERT_NE(header(section), nullptr);
            EXPECT_EQ(header(section)->width(), width);
        }
        const auto* close =
            header(1)->findChild<QEVButton*>(QStringLiteral("closeButton"));
        ASSERT_NE(close, nullptr);
        // The point at x = width lies just past the button's last pixel, so the result is its
        // right edge, 10 from the window's.
        EXPECT_EQ(close->mapTo(window.get(), QPoint(close->width(), 0)).x(), width - 10);
        // Fetched again at each width, since the table may have replaced its cells.
        QEVTableViewCell* row = screen->table()->cellForRowAtIndexPath({1, 0});
        ASSERT_NE(row, nullptr);
        const auto* grid = row->findChild<QEVAvatarGridView*>();
        ASSERT_NE(grid, nullptr);
        // Index 3 closes the first line. At a width of 320 the side is 75, so it starts at 4 + 3 *
        // 79 = 241 and ends at 316, one gap from the edge.
        const QRectF fourth = grid->metrics().avatarRect(3);
        EXPECT_EQ(grid->mapTo(window.get(), fourth.topRight().toPoint()).x(), width - 4);
        EXPECT_EQ(screen->table()->rectForRowAtIndexPath({1, 0}).height(), side() + 30 + 8);
    }
}
