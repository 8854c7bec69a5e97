// A chat's history after a first sign-in (as after the software reset) in the running client
// against the local service: what its first page shows, the class-wide texts of a teacher whose
// class another teacher wrote to last, and pulls that cannot load.
#include "ChatScreensTest.h"

#include "network/QEVNetworkMonitor.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

constexpr qint64 kParent = 3001;
constexpr qint64 kWangFang = 2001;
constexpr qint64 kLiuYang = 2003;
constexpr qint64 kClass = 101;

class ChatHistoryEndToEndTest : public falen::test::ChatScreensTest {
protected:
    //! The demo school with `messages` instead of its own, the service started on it and the
    //! demo parent signed in on the sign-in screen.
    void signInWith(const QJsonArray& messages)
    {
        const QString fixture = falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("history.json"),
            [&](QJsonObject& root) { root.insert(QStringLiteral("messages"), messages); });
        ASSERT_FALSE(fixture.isEmpty());
        ASSERT_NO_FATAL_FAILURE(startServer(fixture));
        launch();
        ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
    }
    //! A text of the fixture: a minute `minute` of the hour that began three hours ago.
    static QJsonObject text(qint64 from, const char* toKey, qint64 to, const QString& text,
                            int minute)
    {
        static const qint64 start = (QDateTime::currentMSecsSinceEpoch() / 60000 - 180) * 60000;
        return QJsonObject{{"from", from},
                           {QString::fromLatin1(toKey), to},
                           {"text", text},
                           {"timeMs", start + minute * 60000}};
    }
};

} // namespace

// The demo school: 王芳's chat holds her texts to the parent, the parent's answer and her text to
// the whole class, the oldest. The chat opens with all four, though her own session's page
// reached back only to her first text to the parent.
TEST_F(ChatHistoryEndToEndTest, TheFirstPageShowsEveryHeldMessage)
{
    ASSERT_NO_FATAL_FAILURE(startServer());
    launch();
    ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
    QEVChatViewController* chat =
        chatWith(kWangFang, QStringLiteral("明天上午八点半体检，请给孩子穿方便穿脱的衣服。收到请回复。"));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(textsOf(chat),
              (QStringList{QStringLiteral("明天下午三点开家长会，请准时参加。"),
                           QStringLiteral("李明今天表现很好。"), QStringLiteral("谢谢王老师！"),
                           QStringLiteral("明天上午八点半体检，请给孩子穿方便穿脱的衣服。收到请回复。")}));
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// 王芳 wrote fifteen texts to her class and twelve to the parent, then 刘洋, who teaches the same
// class, twelve to the class: the class session's newest page holds his texts alone. Pulled back
// to its start, her chat holds every one of hers in order, and his chat his.
TEST_F(ChatHistoryEndToEndTest, EachTeachersClassTextsComeBackInHerOwnChat)
{
    QJsonArray messages;
    QStringList hers;
    QStringList his;
    for (int minute = 0; minute <= 28; ++minute) {
        const bool classWide = minute % 2 == 0;
        if (!classWide && minute > 23)
            continue;
        hers << (classWide ? QStringLiteral("全班%1") : QStringLiteral("私信%1")).arg(minute);
        messages.append(classWide ? text(kWangFang, "class", kClass, hers.last(), minute)
                                  : text(kWangFang, "to", kParent, hers.last(), minute));
    }
    for (int minute = 40; minute < 52; ++minute) {
        his << QStringLiteral("英语通知%1").arg(minute);
        messages.append(text(kLiuYang, "class", kClass, his.last(), minute));
    }
    ASSERT_EQ(hers.size(), 27);
    ASSERT_NO_FATAL_FAILURE(signInWith(messages));

    // Her chat names her last text to the parent: her last to the class came on no page yet.
    QEVChatViewController* chat = chatWith(kWangFang, QStringLiteral("私信23"));
    ASSERT_NE(chat, nullptr);
    ASSERT_NO_FATAL_FAILURE(pullToStart(chat));
    EXPECT_EQ(textsOf(chat), hers);

    tapBarButton(chat, false);
    m_timeline->advance(400);
    chat = chatWith(kLiuYang, his.last());
    ASSERT_NE(chat, nullptr);
    ASSERT_NO_FATAL_FAILURE(pullToStart(chat));
    EXPECT_EQ(textsOf(chat), his);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// A pull without the network says so and keeps the chat's pull; once the network is back, the
// next pull loads the older page, and the pulls go on to the chat's start.
TEST_F(ChatHistoryEndToEndTest, APullThatCannotLoadSaysWhyAndTheNextLoads)
{
    QJsonArray messages;
    QStringList texts;
    for (int minute = 0; minute < 25; ++minute) {
        texts << QStringLiteral("作业%1").arg(minute);
        messages.append(text(kWangFang, "to", kParent, texts.last(), minute));
    }
    ASSERT_NO_FATAL_FAILURE(signInWith(messages));
    QEVChatViewController* chat = chatWith(kWangFang, texts.last());
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(textsOf(chat), texts.mid(15));

    QEVNetworkMonitor::setReachableForTesting(false);
    ASSERT_NO_FATAL_FAILURE(pullOnce(chat));
    EXPECT_EQ(falen::test::shownNote(chat), QStringLiteral("没有连接网络"));
    EXPECT_NE(chat->table()->refreshControl(), nullptr);
    EXPECT_EQ(textsOf(chat), texts.mid(15));

    QEVNetworkMonitor::setReachableForTesting(true);
    ASSERT_NO_FATAL_FAILURE(pullOnce(chat));
    EXPECT_EQ(textsOf(chat), texts.mid(5));
    ASSERT_NO_FATAL_FAILURE(pullToStart(chat));
    EXPECT_EQ(textsOf(chat), texts);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}
