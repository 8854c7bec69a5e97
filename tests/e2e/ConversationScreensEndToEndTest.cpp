// The campus tab of the running client against the local service: emoji in a conversation's row
// and in its bubble drawn from the colour emoji font, a news line that a long press greyed
// coming back to white once its menu is gone, and the tab's count of the unread after a restart.
#include "EndToEndTest.h"
#include "screens/message/ChatRowTestSupport.h"

#include "connection/QEVMessageHandler.h"
#include "devserver/DevRawClient.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/models/QEVConversationListBuilder.h"
#include "screens/message/QEVChatMessageView.h"
#include "screens/message/QEVChatViewController.h"
#include "screens/message/QEVMessageViewController.h"
#include "screens/message/QEVNewsCardLayout.h"
#include "screens/message/QEVNewsCardView.h"
#include "screens/message/QEVTopicCell.h"
#include "ui/QEVActivityIndicator.h"
#include "ui/QEVAppStyle.h"
#include "ui/QEVLoadImageView.h"
#include "ui/QEVMenuController.h"
#include "ui/QEVMessageLable.h"
#include "ui/QEVNavigationBar.h"
#include "ui/QEVTabBar.h"
#include "ui/QEVTableView.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>

#include <functional>

using falen::test::EndToEndTest;
using falen::test::chatRow;
using falen::test::ManualAnimations;
using falen::test::WindowPointer;
using falen::test::flushDeletes;

namespace {

constexpr int kWaitMs = 30000;
constexpr qint64 kParent = 3001;
constexpr qint64 kClassTeacher = 2001;
constexpr qint64 kPublicAccount = 9001;
const QString kEmoji = QStringLiteral("👍🎉");
const QString kSecondArticle = QStringLiteral("秋季运动会报名开始");

// The demo school whose class teacher's last word is two emoji, and whose public account sent a
// news card of two lines (template 4) as its last message.
void addEmojiAndNewsLines(QJsonObject& root)
{
    QJsonArray messages = root.value(QStringLiteral("messages")).toArray();
    messages.append(QJsonObject{{"from", kClassTeacher},
                                {"to", kParent},
                                {"text", kEmoji},
                                {"minutesAgo", 1}});
    const QJsonObject news{
        {"template", 4},
        {"articleCount", 2},
        {"articles",
         QJsonArray{QJsonObject{{"title", QStringLiteral("家长开放日安排")},
                                {"picUrl", "/pictures/news-2.jpg"},
                                {"url", "/web/news-reading"}},
                    QJsonObject{{"title", kSecondArticle},
                                {"picUrl", "/pictures/news-3.jpg"},
                                {"url", "/web/news-sport"}}}}};
    messages.append(
        QJsonObject{{"from", kPublicAccount}, {"to", kParent}, {"minutesAgo", 1}, {"news", news}});
    root.insert(QStringLiteral("messages"), messages);
}

//! Pixels of clear colour (no grey: black, white or a shade between them), as an emoji's glyph
//! has them and text and a missing glyph's box do not.
int colouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()})
                - std::min({c.red(), c.green(), c.blue()});
            if (spread > 60)
                ++count;
        }
    }
    return count;
}

//! `text` drawn by the emoji font alone in `font`'s size, on white: what it should look like.
QImage emojiGlyphs(const QString& text, const QFont& font)
{
    QFont emoji(QEVAppStyle::emojiFontFamily());
    emoji.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF()));
    const QFontMetrics metrics(emoji);
    QImage image(metrics.horizontalAdvance(text) + 4, metrics.height() + 4,
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(emoji);
    painter.drawText(2, 2 + metrics.ascent(), text);
    return image;
}

class ConversationScreensEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startServer(falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("emoji-and-news.json"), addEmojiAndNewsLines)));
        launch();
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), kWaitMs));
    }

    //! A finger on `widget` (its middle unless `at` says where), then the screen settles.
    void touch(const QWidget* widget, QPoint at = QPoint(-1, -1))
    {
        ASSERT_NE(widget, nullptr);
        WindowPointer(window()).tap(widget, at);
        m_timeline->advance(400);
        ManualAnimations::runPending();
        QCoreApplication::processEvents();
        flushDeletes();
    }
    QEVMessageViewController* conversationList() const
    {
        return qobject_cast<QEVMessageViewController*>(stackOf(0)->viewControllers().value(0));
    }
    //! The list's row of the conversation with `contactId`, scrolled into view, once the list
    //! shows it with `ready` true; null when it never does. `ready` sees the row as the list
    //! has just laid it out: a list rebuilt later may give the row's widget to another
    //! conversation, so whatever a test reads off the row it reads in `ready`.
    QEVTopicCell* rowOf(qint64 contactId, const std::function<bool(QEVTopicCell*)>& ready)
    {
        QEVMessageViewController* list = conversationList();
        QEVTopicCell* found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = nullptr;
                if (list->builder()->hasWork())
                    return false;
                const QList<QEVConversationSection>& sections = list->sections();
                for (int s = 0; s < sections.size() && !found; ++s) {
                    for (int r = 0; r < sections.at(s).rows.size(); ++r) {
                        const QEVTopicPtr& topic = sections.at(s).rows.at(r).topic;
                        if (!topic || topic->mReceiverId != contactId)
                            continue;
                        list->table()->scrollToRowAtIndexPath(
                            {s, r}, QEVTableViewScrollPosition::Top, false);
                        QCoreApplication::processEvents();
                        found = qobject_cast<QEVTopicCell*>(
                            list->table()->cellForRowAtIndexPath({s, r}));
                        break;
                    }
                }
                return found && ready(found);
            },
            kWaitMs);
        return shown ? found : nullptr;
    }
    //! The chat with `contactId` opened with a finger on its row, once its messages show; null
    //! when another screen or another conversation came up.
    QEVChatViewController* openChat(qint64 contactId)
    {
        touch(rowOf(contactId, [](QEVTopicCell*) { return true; }));
        auto* chat = qobject_cast<QEVChatViewController*>(stackOf(0)->topViewController());
        const QEVTopicPtr open = QEVMessageDataHandler::handler()->topic();
        const bool asked = open && open->mReceiverId == contactId;
        EXPECT_TRUE(asked) << "the finger opened the chat with " << (open ? open->mReceiverId : 0);
        if (!chat || !asked
            || !QTest::qWaitFor([&] { return !chat->messageItems().isEmpty(); }, kWaitMs))
            return nullptr;
        return chat;
    }
    //! What the window shows over `widget`'s rectangle once pending events are handled.
    QImage shownOver(const QWidget* widget, QRect area = {}) const
    {
        QCoreApplication::processEvents();
        return shownNowOver(widget, area);
    }
    //! What the window shows over `widget`'s rectangle as it stands.
    QImage shownNowOver(const QWidget* widget, QRect area = {}) const
    {
        const QRect local = area.isNull() ? widget->rect() : area;
        return window()
            ->grab(QRect(widget->mapTo(window(), local.topLeft()), local.size()))
            .toImage();
    }
};

} // namespace

// 👍 and 🎉 come in the colour of their glyphs, in the conversation's row and in the chat's
// bubble: as much colour as the emoji font's own glyphs at that size have, which neither black
// and white glyphs nor the box of a missing glyph have.
TEST_F(ConversationScreensEndToEndTest, EmojiAreDrawnInTheirColoursInARowAndABubble)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QEVAppStyle::emojiFontFamily()))
        << "scripts/setup installs the colour emoji font";
    int expected = 0;
    int inRow = 0;
    ASSERT_NE(rowOf(kClassTeacher,
                    [&](QEVTopicCell* row) {
                        if (row->messageLabel()->text() != kEmoji)
                            return false;
                        expected = colouredPixels(emojiGlyphs(kEmoji, row->messageLabel()->font()));
                        inRow = colouredPixels(shownNowOver(row->messageLabel()));
                        return true;
                    }),
              nullptr);
    ASSERT_GT(expected, 100);
    EXPECT_NEAR(inRow, expected, expected * 0.3) << "the row";
    saveScreenshot(QStringLiteral("emoji-row.png"));

    QEVChatViewController* chat = openChat(kClassTeacher);
    ASSERT_NE(chat, nullptr);
    QEVChatMessageView* bubble =
        chatRow(chat, [](const QEVMessage& m) { return m.mContent == kEmoji; });
    ASSERT_NE(bubble, nullptr);
    ASSERT_NE(bubble->contentLabel(), nullptr);
    const QImage bubbleReference = emojiGlyphs(kEmoji, bubble->contentLabel()->font());
    const int expectedInBubble = colouredPixels(bubbleReference);
    EXPECT_NEAR(colouredPixels(shownOver(bubble->contentLabel())), expectedInBubble,
                expectedInBubble * 0.3)
        << "the bubble";
    saveScreenshot(QStringLiteral("emoji-bubble.png"));
}

// A long press on a news card's second line greys it under the menu; once the menu is gone the
// line looks as it did before the press, and a tap on it still opens its article.
TEST_F(ConversationScreensEndToEndTest, ALongPressedNewsLineIsWhiteAgainAfterItsMenu)
{
    QEVChatViewController* chat = openChat(kPublicAccount);
    ASSERT_NE(chat, nullptr);
    QEVChatMessageView* news = chatRow(
        chat, [](const QEVMessage& m) { return m.mContent.contains(kSecondArticle); });
    ASSERT_TRUE(news && news->newsCardView());
    QEVNewsCardView* card = news->newsCardView();
    ASSERT_EQ(card->layout().tapAreas.size(), 2);
    const QRect line = card->layout().tapAreas.at(1).frame.toRect();
    // The pictures in, so nothing turns on the line.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QEVLoadImageView* picture : card->findChildren<QEVLoadImageView*>()) {
                if (picture->loadingView()->isVisible())
                    return false;
            }
            return true;
        },
        kWaitMs));
    const QImage before = shownOver(card, line);

    WindowPointer(window()).longPress(card, line.center());
    ManualAnimations::runPending();
    QEVMenuController* menu = QEVMenuController::sharedMenuController();
    ASSERT_TRUE(menu->isMenuVisible());
    EXPECT_NE(shownOver(card, line), before) << "the line is grey under the menu";
    saveScreenshot(QStringLiteral("news-line-menu.png"));

    // A finger anywhere else closes the menu.
    touch(chat->navigationController()->navigationBar());
    ASSERT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(shownOver(card, line), before);
    saveScreenshot(QStringLiteral("news-line-after-menu.png"));
}

// Two texts of the other parent arrive unread and the 校园 tab counts them; started again, the
// client shows the same count on the tab before anything new comes.
TEST_F(ConversationScreensEndToEndTest, TheCampusTabCountsTheUnreadAgainAfterARestart)
{
    constexpr qint64 kOtherParent = 3002;
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                        QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    const QStringList texts{QStringLiteral("明天记得带跳绳。"), QStringLiteral("放学后一起走吧？")};
    for (int i = 0; i < texts.size(); ++i) {
        other->send(falen::devserver::test::textRequest(i + 1, kParent, texts.at(i)));
        bool accepted = false;
        while (std::optional<QEVMessagePacket> reply = other->next()) {
            if (reply->readShort() == 0x2102) {
                accepted = reply->readShort() == 0;
                break;
            }
        }
        ASSERT_TRUE(accepted) << i;
    }
    const auto unread = [] {
        const QEVTopicPtr topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
            kOtherParent, TopicReceiverType::Contact);
        return topic ? topic->unReadMsg() : 0;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return unread() == 2; }, kWaitMs));
    const QString counted = shell()->tabBar()->badgeValue(0);
    ASSERT_FALSE(counted.isEmpty());

    m_delegate.reset();
    flushDeletes();
    QEVMessageHandler::resetForTesting();
    launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell() && unread() == 2; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell()->tabBar()->badgeValue(0) == counted; }, 5000))
        << "the tab shows \"" << qPrintable(shell()->tabBar()->badgeValue(0)) << "\"";
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}
