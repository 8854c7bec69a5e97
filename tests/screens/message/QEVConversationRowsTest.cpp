// The conversation row (conversation and favourite), the notice row and the shortcut bar.
#include "../../ui/UiTestSupport.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVMasterMessage.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "entity/QEVTopicGroup.h"
#include "entity/QEVTopicMulti.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVManualTimeline.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVContactDataHandler.h"
#include "screens/master/QEVMasterReceivedMsgCell.h"
#include "screens/message/QEVShortcutBarView.h"
#include "screens/message/QEVShortcutItemView.h"
#include "screens/message/QEVTopicCell.h"
#include "store/QEVSQLiteHandler.h"
#include "ui/QEVAutoRefreshTimeLabel.h"
#include "ui/QEVBadgeView.h"
#include "ui/QEVImageLoader.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVLongPressRecognizer.h"
#include "ui/QEVRedPointView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using falen::test::KeyWindowTest;

namespace {

// Fills a conversation row, a notice row and a shortcut bar with known data and compares the
// texts, images, frames and signals they give back. The row tests share a fixture that opens a
// user database, stores two contacts, reloads the address book and only then builds the row, so a
// topic or favourite can be matched to a contact. The row is refilled in place, which also shows
// that nothing of the previous content is left over. Tests that depend on time hold a manual
// timeline and advance it instead of waiting. The notice and shortcut tests need only the window.
QEVMessagePtr message(quint64 type, const QString& content = {})
{
    auto m = std::make_shared<QEVMessage>();
    m->mType = type;
    m->mContent = content;
    return m;
}

class ConversationRowTest : public KeyWindowTest {
protected:
    void SetUp() override
    {
        KeyWindowTest::SetUp();
        // The counter lives across tests, so each one opens the database of a new user id (70001,
        // 70002 and so on) and does not meet contacts stored by the test before it.
        static qint64 user = 70000;
        QEVSQLiteHandler::resetForTesting();
        QEVContactDataHandler::resetForTesting();
        QEVImageLoader::resetForTesting();
        ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(++user));
        contact(3002, QStringLiteral("张华爸爸"), ContactType::Parent);
        contact(4001, QStringLiteral("教育局"), ContactType::PublicAccount);
        // The contacts were written straight to the database, so the handler has to read them in
        // before a row is filled.
        QEVContactDataHandler::handler()->reloadContact();
        // The window is the row's Qt parent and owns it, which is why TearDown has no delete for
        // it.
        cell = new QEVTopicCell(QStringLiteral("messageListMessageCellId"), window.get());
        cell->setGeometry(0, 0, QEVWindow::kWidth, 60);
        cell->show();
    }
    void TearDown() override
    {
        QEVContactDataHandler::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVImageLoader::resetForTesting();
        KeyWindowTest::TearDown();
    }
    // Stores a friend in the database that is open at that moment, so SetUp calls it only after
    // choosing the user. The relation id is derived from the contact id: 3002 gets 8002.
    static void contact(qint64 id, const QString& name, qint8 type)
    {
        QEVContactUser c;
        c.contactID = id;
        c.contactRelaID = id + 5000;
        c.contactName = name;
        c.alias = name;
        c.contactType = type;
        c.contactFriendState = FriendState::Friend;
        EXPECT_TRUE(QEVSQLiteHandler::handler().insertContactWithContact(c));
    }
    // Converted to QImage because QPixmap has no equality operator; the tests compare whole
    // pictures with it.
    QImage avatar() const { return cell->avatarImageView()->image().toImage(); }

    QEVTopicCell* cell = nullptr;
};

TEST_F(ConversationRowTest, TitleLineByConversationKind)
{
    // The last argument is the number of members. A single contact shows the name alone and leaves
    // the number out.
    EXPECT_EQ(QEVTopicCell::titleText(TopicReceiverType::Contact, "张华爸爸", false, 1), "张华爸爸");
    EXPECT_EQ(QEVTopicCell::titleText(TopicReceiverType::ClassGroup, "一年级(1)班", false, 35),
              "一年级(1)班(35人)");
    // Several contacts get the dots even though the third argument is false; a custom group gets
    // them only when it is true.
    EXPECT_EQ(QEVTopicCell::titleText(TopicReceiverType::MultiContact, "王芳等", false, 3),
              "王芳等...(3人)");
    EXPECT_EQ(QEVTopicCell::titleText(TopicReceiverType::CustomGroup, "兴趣小组", false, 4),
              "兴趣小组(4人)");
    EXPECT_EQ(QEVTopicCell::titleText(TopicReceiverType::CustomGroup, "很长的兴趣", true, 4),
              "很长的兴趣...(4人)");
    EXPECT_EQ(QEVTopicCell::titleText(TopicReceiverType::MultiGroup, "甲、乙", false, 9),
              "甲、乙(9人)");

    // Three receiver ids give the 3 in the title, so the row takes the number from the topic's own
    // list.
    auto multi = std::make_shared<QEVTopicMulti>(-1, QList<qint64>{1, 2, 3});
    multi->mTopicTilte = QStringLiteral("王芳等");
    cell->updateCellWithTopic(multi);
    EXPECT_EQ(cell->nameLabel()->text(), QStringLiteral("王芳等...(3人)"));
    EXPECT_EQ(avatar(), QEVImages::named(QStringLiteral("Avatar_group_small")).toImage());
}

TEST_F(ConversationRowTest, PreviewOfTheNewestMessageAndNothingForOtherKinds)
{
    // A news message is previewed by the title of its first article, so the second title must not
    // appear. Broken JSON gives an empty preview instead of the raw text.
    const struct {
        QEVMessagePtr newest;
        const char* preview;
    } cases[] = {
        {message(MessageContentType::Text, "明天见"), "明天见"},
        {message(MessageContentType::Picture, "a.webp"), "图片"},
        {message(MessageContentType::Voice, "a.amr"), "录音"},
        {message(MessageContentType::Flower), "小红花"},
        {message(MessageContentType::News,
                 R"({"articles":[{"title":"开学通知"},{"title":"第二篇"}]})"), "开学通知"},
        {message(MessageContentType::News, "{not json"), ""},
        {message(MessageContentType::LocalNote, "本地提示"), ""},
        {nullptr, ""},
    };
    auto topic = std::make_shared<QEVTopic>(3002, TopicReceiverType::Contact);
    for (const auto& c : cases) {
        // The same row each time: a kind without a preview never keeps the previous text.
        topic->mMsgs.clear();
        // A null entry stands for a conversation without messages: the list stays empty and the
        // preview must be empty too.
        if (c.newest)
            topic->mMsgs.append(c.newest);
        // The topic pointer is the same on every pass, so the row has to read the message list
        // again and not rely on the pointer having changed.
        cell->updateCellWithTopic(topic);
        EXPECT_EQ(cell->messageLabel()->text(), QString::fromUtf8(c.preview));
    }
}

TEST_F(ConversationRowTest, BadgeTimeAvatarAndLongPress)
{
    QEVManualTimeline timeline;
    auto topic = std::make_shared<QEVTopic>(4001, TopicReceiverType::Contact);
    topic->mTopicTilte = QStringLiteral("教育局");
    topic->isSendToPublicAcount = true;
    // Counts too long for the badge are capped: 150 is shown as 99+.
    topic->setUnReadMsg(150);
    // 120 seconds back is exactly two minutes, the value expected in the time label.
    topic->mLatestRecTime = QEVClock::now().addSecs(-120);
    cell->updateCellWithTopic(topic);
    EXPECT_EQ(cell->unreadLabel()->text(), QStringLiteral("99+"));
    EXPECT_EQ(cell->timeLabel()->text(), QStringLiteral("2分钟前"));
    // No avatar address: the public account's placeholder stays.
    EXPECT_EQ(avatar(), QEVImages::named(QStringLiteral("Avatar_public_small")).toImage());
    // Zero must hide a badge that is already on show, hence the refill of the same row.
    topic->setUnReadMsg(0);
    cell->updateCellWithTopic(topic);
    EXPECT_FALSE(cell->unreadLabel()->isVisibleTo(cell));

    QSignalSpy pressed(cell, &QEVTopicCell::longPressCellWith);
    QTest::mousePress(cell->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    // Advancing by the minimum duration completes the press without real waiting; the further
    // second below keeps the button held to catch a repeated report.
    timeline.advance(QEVLongPressRecognizer::kMinimumPressDurationMsec);
    timeline.advance(1000); // one press, one report
    QTest::mouseRelease(cell->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.at(0).at(0).value<std::shared_ptr<QEVTopic>>(), topic);

    // The row holds the conversation weakly.
    pressed.clear();
    // The spy had to be cleared first: its recorded argument is a shared pointer to the topic and
    // would keep it alive. After the reset no owner may be left, and the row answers with null.
    const std::weak_ptr<QEVTopic> weak = topic;
    topic.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(cell->topic(), nullptr);
}

TEST_F(ConversationRowTest, FavouritesFillTheRowAndNeverReportALongPress)
{
    QEVManualTimeline timeline;
    // Makes 3001 the signed-in user, so the first case is a favourite the user wrote personally.
    QEVSetting::sharedSetting()->setUserId(3001);
    // Author and content vary together: own text, a public account's link with a title, a
    // contact's link without one, and an image by an author not in the address book. A link
    // without a title leaves just the [链接] mark, and only the public account has a different
    // placeholder.
    const struct {
        qint64 author;
        qint8 type;
        QString content;
        const char* name;
        const char* preview;
        const char* placeholder;
    } cases[] = {
        {3001, 1, FavoriteContent::make(FavoriteType::Text, "我自己"), "李明妈妈", "我自己",
         "Avatar_default_medium"},
        {4001, 4, FavoriteContent::make(FavoriteType::Link, "好文", "http://a.example"), "教育局",
         "[链接]好文", "Public"},
        {3002, 4, QStringLiteral("{}"), "张华爸爸", "[链接]", "Avatar_default_medium"},
        {9999, 2, FavoriteContent::make(FavoriteType::Image, "", "t#b"), "陌生人", "[图片]",
         "Avatar_default_medium"},
    };
    QSignalSpy pressed(cell, &QEVTopicCell::longPressCellWith);
    for (const auto& c : cases) {
        QEVFavorite favorite;
        favorite.authorId = c.author;
        favorite.authorName = QString::fromUtf8(c.name);
        favorite.type = c.type;
        favorite.content = c.content;
        favorite.time = QEVClock::now();
        cell->updateCellWithFavorite(favorite);
        EXPECT_EQ(cell->nameLabel()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(cell->messageLabel()->text(), QString::fromUtf8(c.preview));
        EXPECT_EQ(avatar(), QEVImages::named(QString::fromLatin1(c.placeholder)).toImage());
    }
    // The row still shows the last favourite of the loop when it is pressed.
    QTest::mousePress(cell->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    timeline.advance(1000);
    QTest::mouseRelease(cell->nameLabel(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(pressed.isEmpty());
    // TearDown does not reset the setting, so the user id set above is taken back here. The checks
    // before it are EXPECTs, which do not leave the test early.
    QEVSetting::resetForTesting();
}

TEST_F(ConversationRowTest, RowLayoutAndTheTimeMakingWayForTheDeleteButton)
{
    const QEVConversationRowFrames f = conversationRowFrames(375, 60);
    EXPECT_EQ(f.avatar, QRectF(15, 5, 45, 45));
    // The name gets what is left beside the time: 375 - 10 - 70 - 5 - 70 = 220, so it ends at 290,
    // five short of the time at 295. The time ends at 365, ten from the edge.
    EXPECT_EQ(f.name, QRectF(70, 10, 375 - 10 - 70 - 5 - 70, 20));
    EXPECT_EQ(f.time, QRectF(295, 10, 70, 15));
    EXPECT_EQ(f.message, QRectF(70, 30, 295, 20));
    EXPECT_EQ(f.badgeOrigin, QPointF(47.5, 5));
    EXPECT_TRUE(cell->timeLabel()->isVisibleTo(cell));
    // Swiping the row open by the button's width hides the time; an offset of zero must bring it
    // back.
    cell->setSwipeOffset(QEVTableViewCell::kDeleteButtonWidth, QStringLiteral("删除"));
    EXPECT_FALSE(cell->timeLabel()->isVisibleTo(cell));
    cell->setSwipeOffset(0, QString());
    EXPECT_TRUE(cell->timeLabel()->isVisibleTo(cell));
}

TEST_F(KeyWindowTest, NoticeRowWithAndWithoutANotice)
{
    QEVManualTimeline timeline;
    // A local object with the window as parent: it is destroyed at the end of the test, before the
    // fixture's window, and leaves the parent's child list by itself.
    QEVMasterReceivedMsgCell row(QStringLiteral("masterNoticeMessageCellId"), window.get());
    row.setGeometry(0, 0, QEVWindow::kWidth, 60);
    row.show();
    // A null notice is valid input and gives the fixed title, the placeholder text, no time and no
    // stored message.
    row.updateCellWithMasterMessage(nullptr, false);
    EXPECT_EQ(row.nameLabel()->text(), QStringLiteral("管理员通知"));
    EXPECT_EQ(row.messageLabel()->text(), QStringLiteral("暂无管理员通知"));
    EXPECT_TRUE(row.timeLabel()->text().isEmpty());
    EXPECT_FALSE(row.redPointView()->isVisibleTo(&row));
    EXPECT_FALSE(row.message().has_value());

    QEVMasterMessage notice;
    notice.content = QStringLiteral("周五下午全校大扫除");
    notice.time = QEVClock::now();
    row.updateCellWithMasterMessage(&notice, true);
    EXPECT_EQ(row.messageLabel()->text(), notice.content);
    EXPECT_EQ(row.timeLabel()->text(), QStringLiteral("刚刚"));
    EXPECT_TRUE(row.redPointView()->isVisibleTo(&row));
    EXPECT_EQ(row.redPointView()->geometry(), QRect(48, 5, 10, 10));
    // A notice without text or time shows neither.
    row.updateCellWithMasterMessage(&(notice = QEVMasterMessage()), false);
    // An empty notice differs from a null one: the message stays blank and the placeholder text
    // does not return.
    EXPECT_TRUE(row.messageLabel()->text().isEmpty());
    EXPECT_TRUE(row.timeLabel()->text().isEmpty());
}

TEST_F(KeyWindowTest, ShortcutBarItemsBadgesAndTaps)
{
    QEVShortcutBarView bar(QRect(0, 0, QEVWindow::kWidth, QEVShortcutBarView::kHeight),
                           window.get());
    bar.show();
    QList<int> taps;
    // The block writes into a local list by reference; the clicks that call it all happen while
    // that list exists.
    bar.setActionBlock([&taps](int index) { taps << index; });
    const QStringList titles = {"班级通知", "家庭作业", "日常表现", "课程表"};
    const QList<QRect> frames = QEVShortcutBarView::itemFrames(bar.size());
    // An ASSERT, because the loop below indexes four items and would run past a shorter list.
    ASSERT_EQ(bar.items().size(), 4);
    for (int i = 0; i < 4; ++i) {
        QEVShortcutItemView* item = bar.items().at(i);
        // Tags start at 1000, whereas the action block receives the plain index from 0 to 3.
        EXPECT_EQ(item->tag(), 1000 + i);
        EXPECT_EQ(item->label()->text(), titles.at(i));
        EXPECT_EQ(item->geometry(), frames.at(i));
        // The picture is centred in its item: for a width of 81 its left edge is (81 - 50) / 2 =
        // 15 in whole pixels.
        EXPECT_EQ(item->button()->geometry(), QRect((frames.at(i).width() - 50) / 2, 0, 50, 50));
        EXPECT_EQ(item->label()->geometry().top(), 55);
        QTest::mouseClick(item->button(), Qt::LeftButton);
    }
    EXPECT_EQ(taps, (QList<int>{0, 1, 2, 3}));
    // Five gaps of 10 leave 325 for four items, and integer division makes each 81 wide.
    EXPECT_EQ(frames.at(0), QRect(10, 10, (375 - 50) / 4, 70));

    // The value comes first and the index second: this puts a 2 on the second item.
    bar.setBadgeValue(2, 1);
    bar.setBadgeValue(150, 0);
    bar.setBadgeValue(9, 4);  // no such item
    bar.setBadgeValue(9, -1); // neither
    EXPECT_EQ(bar.items().at(1)->badgeView()->text(), QStringLiteral("2"));
    EXPECT_EQ(bar.items().at(0)->badgeView()->text(), QStringLiteral("99+"));
    // These two were given no value, so a badge here would mean that an index out of range had
    // reached a real item.
    for (int i : {2, 3})
        EXPECT_FALSE(bar.items().at(i)->badgeView()->isVisibleTo(&bar));
    // The badge sits on the picture's top right corner.
    QEVShortcutItemView* first = bar.items().at(0);
    EXPECT_EQ(first->badgeView()->geometry().topRight(), first->button()->geometry().topRight());
}

} // namespace
