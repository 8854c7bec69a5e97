// A chat's history after a first sign-in (as after the software reset) in the running client
// against the local service: what its first page shows, the class-wide texts of a teacher whose
// class another teacher wrote to last, pulls that cannot load, and history pages the service
// loses or refuses.
#include "ChatScreensTest.h"
#include "ServiceHistory.h"

#include "connection/QEVMessageHandler.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVNotificationNames.h"
#include "model/handler/QEVSyncSessionManager.h"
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
    //! The demo school with `messages` instead of its own, the service started on it (with
    //! `serverArgs`) and the demo parent signed in on the sign-in screen.
    void signInWith(const QJsonArray& messages, const QStringList& serverArgs = {})
    {
        const QString fixture = falen::test::fixtureWithoutAdvert(
            m_root.path(), QStringLiteral("history.json"),
            [&](QJsonObject& root) { root.insert(QStringLiteral("messages"), messages); });
        ASSERT_FALSE(fixture.isEmpty());
        ASSERT_NO_FATAL_FAILURE(startServer(fixture, serverArgs));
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
    //! Twenty-five texts of 王芳 to the parent, a minute apart, oldest first, as `messages`.
    static QStringList homeworkTexts(QJsonArray& messages)
    {
        QStringList texts;
        for (int minute = 0; minute < 25; ++minute) {
            texts << QStringLiteral("作业%1").arg(minute);
            messages.append(text(kWangFang, "to", kParent, texts.last(), minute));
        }
        return texts;
    }
    //! The demo parent's credentials typed on the sign-in screen and its button tapped, without
    //! waiting for the main screen.
    void tapSignIn()
    {
        QEVLoginViewController* screen = signInScreen();
        ASSERT_NE(screen, nullptr);
        QTest::keyClicks(screen->mobileTextField(), demoPhone());
        QTest::keyClicks(screen->passwordTextField(), demoPassword());
        tapWithoutWaiting(screen->loginButton());
    }
    //! The conversations the list shows, keyed as the service's history is.
    static QSet<QString> listed(QEVMessageViewController* list)
    {
        QSet<QString> keys;
        for (const QEVConversationSection& section : list->sections()) {
            for (const QEVConversationRow& row : section.rows) {
                const QEVTopicPtr& topic = row.topic;
                if (!topic)
                    continue;
                switch (topic->mReceiverType) {
                case TopicReceiverType::Contact:
                    keys << QStringLiteral("p:%1").arg(topic->mReceiverId);
                    break;
                case TopicReceiverType::ClassGroup:
                    keys << QStringLiteral("c:%1").arg(topic->mReceiverId);
                    break;
                case TopicReceiverType::CustomGroup:
                    keys << QStringLiteral("g:%1").arg(topic->mReceiverId);
                    break;
                default: {
                    QStringList ids;
                    for (const qint64 id :
                         QEVSQLiteHandler::handler().queryReceiverWithTopicId(topic->mTopicId))
                        ids << QString::number(id);
                    std::sort(ids.begin(), ids.end());
                    keys << QStringLiteral("m:") + ids.join(QLatin1Char(','));
                }
                }
            }
        }
        return keys;
    }
    //! Whether the list shows every conversation of the service, and the store holds each whole.
    bool everyConversationListedWhole(QEVMessageViewController* list) const
    {
        const falen::test::ConversationHistory atService =
            falen::test::serviceHistory(*m_server, kParent);
        const QStringList keys = atService.keys();
        return !list->builder()->hasWork() && listed(list) == QSet<QString>(keys.cbegin(), keys.cend())
            && falen::test::storedHistory() == atService;
    }
    //! A finger pulls the conversation list's top down once.
    void pullList(QEVMessageViewController* list)
    {
        QEVTableView* table = list->table();
        falen::test::WindowPointer finger(table);
        const QPoint top = finger.pointOf(table, QPoint(table->width() / 2, 30));
        finger.drag(top, top + QPoint(0, 400));
        m_timeline->advance(400);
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
    const QStringList texts = homeworkTexts(messages);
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

// After the software reset the service leaves the first history page unanswered: the sign-in
// goes on once that page is given up, and every conversation is in the list, whole, within a
// minute of the loss, on the connection of that sign-in.
TEST_F(ChatHistoryEndToEndTest, AFirstPageLostAfterAResetCostsNoConversation)
{
    ASSERT_NO_FATAL_FAILURE(startServer(falen::test::demoFixturePath(),
                                        {QStringLiteral("--history-fault"),
                                         QStringLiteral("unanswered:1")}));
    launch();
    int logins = 0;
    QObject context;
    QObject::connect(QEVMessageHandler::handler(), &QEVMessageHandler::packetProcessed, &context,
                     [&](qint16 command) { logins += command == 0x1102; });
    ASSERT_NO_FATAL_FAILURE(tapSignIn());
    ASSERT_TRUE(unanswered(0x2112));
    const qint64 lostAt = m_timeline->elapsed();
    m_timeline->advance(30000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_delegate->isMainPageRoot(); }, 20000));
    QEVMessageViewController* list = conversationList();
    ASSERT_NE(list, nullptr);
    const bool whole = QTest::qWaitFor(
        [&] {
            m_timeline->advance(20);
            return everyConversationListedWhole(list);
        },
        20000);
    EXPECT_TRUE(whole);
    EXPECT_LE(m_timeline->elapsed() - lostAt, 60000);
    EXPECT_EQ(logins, 1) << "one connection";
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// A pull whose page the service loses says so when its wait ends, and the next pull asks the
// page again and loads it.
TEST_F(ChatHistoryEndToEndTest, APullWhosePageIsLostEndsAndTheNextPullLoads)
{
    QJsonArray messages;
    const QStringList texts = homeworkTexts(messages);
    // The sign-in asks the one session's newest page; the chat's first pull asks the second.
    ASSERT_NO_FATAL_FAILURE(signInWith(
        messages, {QStringLiteral("--history-fault"), QStringLiteral("unanswered:2")}));
    QEVChatViewController* chat = chatWith(kWangFang, texts.last());
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(textsOf(chat), texts.mid(15));

    QEVTableView* table = chat->table();
    falen::test::WindowPointer finger(table);
    const QPoint top = finger.pointOf(table, QPoint(table->width() / 2, 30));
    finger.drag(top, top + QPoint(0, 400));
    ASSERT_TRUE(unanswered(0x2112));
    m_timeline->advance(30000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pageLoading(chat); }, 20000));
    EXPECT_EQ(falen::test::shownNote(chat), QStringLiteral("网络请求超时"));
    EXPECT_NE(table->refreshControl(), nullptr);
    EXPECT_EQ(textsOf(chat), texts.mid(15));

    ASSERT_NO_FATAL_FAILURE(pullOnce(chat));
    EXPECT_EQ(textsOf(chat), texts.mid(5));
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// The service refuses the first history page of the sign-in and the one asked again right after:
// that conversation is missing until the parent pulls the conversation list, which asks for it,
// and then it is there, whole.
TEST_F(ChatHistoryEndToEndTest, PullingTheConversationListAsksAConversationStillMissing)
{
    ASSERT_NO_FATAL_FAILURE(startServer(
        falen::test::demoFixturePath(),
        {QStringLiteral("--history-fault"), QStringLiteral("refused:1:0"),
         QStringLiteral("--history-fault"), QStringLiteral("refused:2:0")}));
    launch();
    int refusals = 0;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySynHistoryMessageFaild), &context,
        [&](const QVariant&) { ++refusals; });
    ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 20000));
    QEVMessageViewController* list = conversationList();
    ASSERT_NE(list, nullptr);
    // Both refusals came; the next try is the back-off's, half a minute away.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_timeline->advance(10);
            return refusals == 2 && !list->builder()->hasWork();
        },
        20000));
    EXPECT_FALSE(QEVSyncSessionManager::instance()->pendingSessions().isEmpty());
    EXPECT_FALSE(everyConversationListedWhole(list));

    ASSERT_NO_FATAL_FAILURE(pullList(list));
    EXPECT_TRUE(QTest::qWaitFor([&] { return everyConversationListedWhole(list); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isRefreshing(); }, 5000));
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}
