// The demo school that scripts/run shows, opened as a new parent opens it, with a finger on the
// window: the class circle with its pictures and a like that keeps its name after a refresh; the
// conversation with eleven people, its participants and the delivery of the message sent to all
// of them; the public account's news; and a teacher's message that asks for a quick reply.
#include "ClassCircleEndToEndTest.h"
#include "screens/message/ChatRowTestSupport.h"
#include "FeedRows.h"

#include "devserver/DevRawClient.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVLike.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "model/models/QEVTopicModel.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "screens/contacts/QEVContactGridsViewController.h"
#include "screens/forum/QEVCommentView.h"
#include "screens/forum/QEVGirdImageView.h"
#include "screens/forum/QEVTopicActionsController.h"
#include "screens/forum/QEVTopicCommentLikeView.h"
#include "screens/forum/QEVTopicListCell.h"
#include "screens/forum/QEVTopicListDataSource.h"
#include "screens/forum/QEVTopicListViewController.h"
#include "screens/message/QEVChatDetailViewController.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVGroupMessageStatusViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVNewsCardView.h"
#include "support/WindowPointer.h"
#include "ui/QEVAvatarGridView.h"
#include "ui/QEVButton.h"
#include "ui/QEVImageView.h"
#include "ui/QEVImages.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVTableView.h"
#include "ui/QEVTableViewCell.h"
#include "ui/XButton.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

using falen::test::ClassCircleEndToEndTest;
using falen::test::chatRow;
using falen::test::feedTopicWithText;
using falen::test::feedRowOf;
using falen::test::flushDeletes;
using falen::test::ManualAnimations;
using falen::test::WindowPointer;

namespace {

using namespace falen::test::classCircle;

constexpr int kCampusTab = 0;
constexpr qint64 kClassTeacher = 2001;
constexpr qint64 kPublicAccount = 9001;

class DemoSchoolEndToEndTest : public ClassCircleEndToEndTest {
protected:
    void SetUp() override
    {
        ClassCircleEndToEndTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startServerOn(QStringLiteral("demo.json")));
        ASSERT_TRUE(signInAs(demoPhone(), demoPassword()));
    }

    //! A finger on `widget` (its middle unless `at` says where), then the screen settles: the
    //! tap told from a double tap, pushes and pops finished.
    void touch(const QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        ASSERT_NE(widget, nullptr);
        WindowPointer finger(window());
        finger.tap(widget, at);
        QCoreApplication::processEvents();
        m_timeline->advance(400);
        ManualAnimations::runPending();
        QCoreApplication::processEvents();
        flushDeletes();
    }
    void touchTab(int tab)
    {
        QEVTabBar* bar = shell()->tabBar();
        const int count = int(shell()->viewControllers().size());
        touch(bar, QPoint(bar->width() * (2 * tab + 1) / (2 * count), bar->height() / 2));
    }
    void goBack(QEVNavigationViewController* nav)
    {
        touch(nav->navigationBar()->leftWidget());
    }
    template <typename Screen>
    Screen* topOf(QEVNavigationViewController* nav) const
    {
        return qobject_cast<Screen*>(nav->topViewController());
    }

    //! The row of the first conversation `pick` accepts, scrolled into view; null when the list
    //! holds none.
    static QEVTableViewCell* conversationRow(QEVMessageViewController* list,
                                             const std::function<bool(const QEVTopic&)>& pick)
    {
        const QList<QEVConversationSection>& sections = list->sections();
        for (int s = 0; s < sections.size(); ++s) {
            for (int r = 0; r < sections.at(s).rows.size(); ++r) {
                const QEVTopicPtr& topic = sections.at(s).rows.at(r).topic;
                if (!topic || !pick(*topic))
                    continue;
                list->table()->scrollToRowAtIndexPath({s, r}, QEVTableViewScrollPosition::Top,
                                                      false);
                QCoreApplication::processEvents();
                return list->table()->cellForRowAtIndexPath({s, r});
            }
        }
        return nullptr;
    }
    //! The chat of the conversation `pick` accepts, opened from its row once the list shows it
    //! and its messages are loaded.
    QEVChatViewController* openConversation(const std::function<bool(const QEVTopic&)>& pick)
    {
        QEVNavigationViewController* nav = stackOf(kCampusTab);
        auto* list = qobject_cast<QEVMessageViewController*>(nav->viewControllers().value(0));
        if (!list)
            return nullptr;
        QEVTableViewCell* row = nullptr;
        if (!QTest::qWaitFor([&] { return (row = conversationRow(list, pick)) != nullptr; },
                             kWaitMs))
            return nullptr;
        touch(row);
        auto* chat = topOf<QEVChatViewController>(nav);
        if (chat && !QTest::qWaitFor([&] { return !chat->messageItems().isEmpty(); }, kWaitMs))
            return nullptr;
        return chat;
    }

    //! The delivery state of the message sent to the eleven people of their conversation, opened
    //! with a finger from its mark once both its sections are filled; null when it never is.
    QEVGroupMessageStatusViewController* openMassStatus()
    {
        QEVChatViewController* chat = openConversation([](const QEVTopic& t) {
            return t.mReceiverType == TopicReceiverType::MultiContact
                && t.getContactIds().size() == 11;
        });
        if (!chat)
            return nullptr;
        QEVChatMessageView* sent = chatRow(chat, [](const QEVMessage& m) {
            return m.mSenderId == kMe && m.mContent.startsWith(QStringLiteral("集合时间"));
        });
        if (!sent || !sent->msgStatusButton()->isVisible())
            return nullptr;
        touch(sent->msgStatusButton());
        auto* status = topOf<QEVGroupMessageStatusViewController>(stackOf(kCampusTab));
        if (status
            && !QTest::qWaitFor([&] { return status->modelArray().size() == 2; }, kWaitMs))
            return nullptr;
        return status;
    }

    //! The class-circle feed, chosen with a finger, once its first page shows.
    QEVTopicListViewController* openFeed()
    {
        touchTab(kClassTab);
        auto* feed = topOf<QEVTopicListViewController>(stackOf(kClassTab));
        if (feed
            && !QTest::qWaitFor([&] { return feed->topicModel()->topicArray().size() >= 10; },
                                kWaitMs))
            return nullptr;
        return feed;
    }
    //! The names of the likes line under the topic's row ("" without likes).
    static QString likesLine(QEVTopicListViewController* feed, qint64 topicId)
    {
        QEVTopicListCell* cell = feedRowOf(feed, topicId);
        if (!cell || !cell->commentView() || !cell->commentView()->likesLabel())
            return {};
        return cell->commentView()->likesLabel()->shownText();
    }
};

} // namespace

TEST_F(DemoSchoolEndToEndTest, TheClassCircleShowsPicturesAndALikeKeepsItsNameAfterARefresh)
{
    QEVTopicListViewController* feed = openFeed();
    ASSERT_NE(feed, nullptr);

    // The pictures come from the service itself.
    const qint64 newestWithPictures =
        feedTopicWithText(feed, QStringLiteral("亲子阅读打卡第7天，今天读的是《小猪唏哩呼噜》。"))->aId;
    QEVTopicListCell* pictured = feedRowOf(feed, newestWithPictures);
    ASSERT_TRUE(pictured && pictured->girdImageView());
    const QImage placeholder = QEVImages::named(QStringLiteral("Thumb_Placeholder")).toImage();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto views = pictured->girdImageView()->pictureViews();
            return views.size() == 4 && std::all_of(views.cbegin(), views.cend(), [&](auto* v) {
                       return !v->image().isNull() && v->image().toImage() != placeholder;
                   });
        },
        kWaitMs));
    feed->table()->scrollToRowAtIndexPath({0, 0}, QEVTableViewScrollPosition::Top, false);
    saveScreenshot(QStringLiteral("demo-board-feed.png"));

    // The demo parent likes a neighbour's topic: the name is the child's and the relation, as
    // the client writes it at once and as the service gives it back.
    const auto lunch = feedTopicWithText(
        feed, QStringLiteral("今天学校的午餐很丰盛，子轩说特别喜欢吃番茄炒蛋。"));
    ASSERT_NE(lunch, nullptr);
    const qint64 lunchId = lunch->aId;
    QEVTopicListCell* cell = feedRowOf(feed, lunchId);
    ASSERT_NE(cell, nullptr);
    touch(cell->commentButton());
    QEVTopicCommentLikeView* popup = feed->actions()->commentLikeView();
    ASSERT_TRUE(popup->isShowing());
    touch(popup->likeButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !likesLine(feed, lunchId).isEmpty(); }, kWaitMs));
    EXPECT_EQ(likesLine(feed, lunchId), QStringLiteral("李明妈妈"));

    QSignalSpy refreshed(feed->topicModel(), &QEVTopicModel::didRefreshWithTopicArray);
    feed->refresh();
    ASSERT_TRUE(refreshed.wait(kWaitMs));
    EXPECT_EQ(likesLine(feed, lunchId), QStringLiteral("李明妈妈"));
    // The rest of the class is given the same name.
    const auto neighbour = falen::devserver::test::signedInClient(
        m_server->tcpPort(), 3002, QStringLiteral("parent3002"));
    ASSERT_NE(neighbour, nullptr);
    QEVForumGetTopicProtocol read;
    read.topicIds = {lunchId};
    QEVMessagePacket request = falen::devserver::test::RawClient::request(0x4121);
    read.clientPackImpl(request);
    neighbour->send(request);
    std::optional<QList<std::shared_ptr<QEVForumTopic>>> served;
    while (std::optional<QEVMessagePacket> reply = neighbour->next()) {
        if (reply->readShort() != 0x4122 || reply->readShort() != 0)
            continue;
        QEVForumGetTopicProtocol codec;
        codec.clientUnpackImpl(*reply);
        served = codec.topics;
        break;
    }
    ASSERT_TRUE(served && served->size() == 1 && served->first()->likes.size() == 1);
    EXPECT_EQ(served->first()->likes.first()->authorName, QStringLiteral("李明妈妈"));
    // Likes of other parents read the same way.
    const auto art = feedTopicWithText(
        feed, QStringLiteral("今天的美术课上，孩子们画出了心中的春天，每一幅都很有想象力！"));
    ASSERT_NE(art, nullptr);
    EXPECT_TRUE(likesLine(feed, art->aId).startsWith(QStringLiteral("李明妈妈，张华爸爸，王小雨妈妈")))
        << qPrintable(likesLine(feed, art->aId));
}

TEST_F(DemoSchoolEndToEndTest, TheCampusTabOpensEveryKindOfConversation)
{
    QEVNavigationViewController* nav = stackOf(kCampusTab);

    // The conversation with eleven people: its participants page, and the delivery of the
    // message sent to all of them opens from its mark.
    auto* status = openMassStatus();
    ASSERT_NE(status, nullptr);
    auto* chat = qobject_cast<QEVChatViewController*>(nav->viewControllers().value(1));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(status->title(), QStringLiteral("群发状态(11人)"));
    EXPECT_EQ(status->modelArray()[0].title, QStringLiteral("待送达(8人)"));
    EXPECT_EQ(status->modelArray()[1].title, QStringLiteral("送达(3人)"));
    saveScreenshot(QStringLiteral("demo-mass-status.png"));
    goBack(nav);
    ASSERT_EQ(nav->topViewController(), chat);

    touch(nav->navigationBar()->rightWidget());
    auto* details = topOf<QEVChatDetailViewController>(nav);
    ASSERT_NE(details, nullptr);
    QEVTableViewCell* allMembers = nullptr;
    for (int s = 0; s < details->sections().size(); ++s) {
        for (int r = 0; r < details->sections().at(s).size(); ++r) {
            const ChatDetailRow& row = details->sections().at(s).at(r);
            if (row.contentType != ChatDetailRowType::AllMembers)
                continue;
            EXPECT_EQ(row.title, QStringLiteral("查看全部成员(11人)"));
            allMembers = details->table()->cellForRowAtIndexPath({s, r});
        }
    }
    ASSERT_NE(allMembers, nullptr);
    saveScreenshot(QStringLiteral("demo-group-details.png"));
    touch(allMembers);
    auto* grid = topOf<QEVContactGridsViewController>(nav);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->gridView()->count(), 11);
    saveScreenshot(QStringLiteral("demo-participants.png"));
    goBack(nav);
    goBack(nav);
    goBack(nav);

    // The public account's two news messages: a single article and a card of three.
    chat = openConversation([](const QEVTopic& t) { return t.mReceiverId == kPublicAccount; });
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->messageItems().size() == 2; }, kWaitMs));
    for (const auto& item : chat->messageItems())
        EXPECT_EQ(item.message->mType, quint64(MessageContentType::News));
    QEVChatMessageView* news = chatRow(chat, [](const QEVMessage&) { return true; });
    ASSERT_TRUE(news && news->newsCardView());
    saveScreenshot(QStringLiteral("demo-public-account.png"));
    goBack(nav);

    // The class teacher's message that asks for a quick reply shows its button.
    chat = openConversation([](const QEVTopic& t) {
        return t.mReceiverType == TopicReceiverType::Contact && t.mReceiverId == kClassTeacher;
    });
    ASSERT_NE(chat, nullptr);
    QEVChatMessageView* asking = chatRow(chat, [](const QEVMessage& m) {
        return m.mSenderId == kClassTeacher && m.mContent.contains(QStringLiteral("收到请回复"));
    });
    ASSERT_NE(asking, nullptr);
    EXPECT_TRUE(asking->quickReplyButton()->isVisible());
    saveScreenshot(QStringLiteral("demo-quick-reply.png"));
}

// The delivery state of the message to eleven people, in a window of 375 × 667: both sections
// opened with a finger, the table spans the screen under the bar and the last row of avatars,
// with the names under them, shows whole.
TEST_F(DemoSchoolEndToEndTest, TheMassStatusShowsItsLastRowWholeAt375By667)
{
    window()->resize(375, 667);
    auto* status = openMassStatus();
    ASSERT_NE(status, nullptr);
    QEVTableView* table = status->table();
    const QRect screen(status->mapTo(window(), QPoint(0, 0)), status->size());
    const QRect list(table->mapTo(window(), QPoint(0, 0)), table->size());
    EXPECT_EQ(list, screen);
    EXPECT_EQ(list.bottom(), window()->height() - 1);
    for (const int section : {0, 1}) {
        QWidget* header = table->headerViewForSection(section);
        ASSERT_NE(header, nullptr);
        touch(header, QPoint(header->width() / 2, 22));
        ASSERT_FALSE(status->modelArray().at(section).isFold) << section;
    }
    // The open 送达 section's one row: its avatars and names, the bottom of the list.
    QEVTableViewCell* last = table->cellForRowAtIndexPath({1, 0});
    ASSERT_NE(last, nullptr);
    const QRect shown(last->mapTo(window(), QPoint(0, 0)), last->size());
    EXPECT_GE(shown.top(), list.top());
    EXPECT_LE(shown.bottom(), list.bottom());
    EXPECT_EQ(table->contentOffset().y(), 0);
    saveScreenshot(QStringLiteral("mass-status-375x667.png"));
}
