// The order of a conversation in the running client against the local service: messages of one
// second, pushed or pulled across a restart, and pages of the first synchronisation that arrive
// out of time order.
#include "ChatScreensTest.h"

#include "devserver/DevRawClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

namespace {

constexpr qint64 kParent = 3001;
constexpr qint64 kOtherParent = 3002;
constexpr qint64 kTeacher = 2001;
const QString kClassMessage = QStringLiteral("明天下午三点开家长会，请准时参加。");

class ConversationOrderEndToEndTest : public falen::test::ChatScreensTest {
protected:
    //! The service started on `fixture`, the demo parent signed in, and the teacher's chat
    //! opened by a finger once her row shows `lastText`; null when any step fails.
    QEVChatViewController* teachersChatOn(const QString& fixture, const QString& lastText)
    {
        startServer(fixture);
        if (HasFatalFailure())
            return nullptr;
        launch();
        if (!signInOnLoginScreen(demoPhone(), demoPassword(), 10000))
            return nullptr;
        return chatWith(kTeacher, lastText);
    }
    //! The texts of the chat a finger opens from `row`, oldest first; empty when none opens.
    QStringList textsOfChatOpenedFrom(QEVTopicCell* row)
    {
        QEVChatViewController* chat = chatOpenedFrom(row);
        return chat ? textsOf(chat) : QStringList();
    }
};

} // namespace

// Fourteen messages the teacher sent within one second, and the teacher's class message of an
// hour before, whose page the first synchronisation fetches last, after it was cut and the client
// started again: the list names the last of the fourteen, and the chat shows what it holds and
// fetches her four older ones at once, which come in sending order above the class message.
TEST_F(ConversationOrderEndToEndTest, MessagesOfOneSecondShowInSendingOrder)
{
    const qint64 second = (QDateTime::currentMSecsSinceEpoch() / 1000 - 600) * 1000;
    const QString fixture = falen::test::fixtureWithoutAdvert(
        m_root.path(), QStringLiteral("one-second.json"), [&](QJsonObject& root) {
            QJsonArray messages{QJsonObject{{"from", kOtherParent},
                                            {"to", kParent},
                                            {"text", QStringLiteral("周六一起去图书馆吗？")}}};
            for (int i = 0; i < 14; ++i) {
                messages.append(QJsonObject{{"from", kTeacher},
                                            {"to", kParent},
                                            {"text", QStringLiteral("历史%1").arg(i, 2, 10, QChar('0'))},
                                            {"timeMs", second}});
            }
            messages.append(QJsonObject{
                {"from", kTeacher}, {"class", 101}, {"text", kClassMessage},
                {"timeMs", second - 3600 * 1000}});
            root.insert(QStringLiteral("messages"), messages);
        });
    ASSERT_FALSE(fixture.isEmpty());
    // The connection is cut at the second history page: the teacher's.
    ASSERT_NO_FATAL_FAILURE(startServer(
        fixture, {QStringLiteral("--drop-after-frames"), QStringLiteral("2:0x2112")}));
    FalenConfig::instance().set(QStringLiteral("server/reconnectDelayMs"),
                                QStringLiteral("600000"));
    launch();
    EXPECT_FALSE(signInOnLoginScreen(demoPhone(), demoPassword(), 4000));
    ASSERT_TRUE(
        QTest::qWaitFor([] { return !QEVMessageHandler::handler()->isConnected(); }, 10000));

    // Started again, the client signs in by itself and fetches the two pages still missing.
    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    QEVTopicCell* row =
        rowOnceReady(kTeacher, [](QEVTopicCell* row) { return row->topic()->mMsgs.size() == 11; });
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->messageLabel()->text(), QStringLiteral("历史13"));

    QStringList expected{kClassMessage};
    for (int i = 0; i < 14; ++i)
        expected << QStringLiteral("历史%1").arg(i, 2, 10, QChar('0'));
    QEVChatViewController* chat = chatOpenedFrom(row);
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return textsOf(chat).size() == expected.size(); }, 10000));
    EXPECT_EQ(textsOf(chat), expected);
}

// A first sign-in, as after the software reset, brings the ten newest messages of each chat, and
// the teacher's class message of an hour before, which is filed in the teacher's chat. Pulls at
// the top of that chat bring the teacher's older messages page by page down to the first, past
// the class message, and then end.
TEST_F(ConversationOrderEndToEndTest, OlderPagesOfAChatComeFromItsOwnSessionUntilTheFirst)
{
    const qint64 start = (QDateTime::currentMSecsSinceEpoch() / 1000 - 3000) * 1000;
    QStringList expected{kClassMessage};
    const QString fixture = falen::test::fixtureWithoutAdvert(
        m_root.path(), QStringLiteral("pages.json"), [&](QJsonObject& root) {
            QJsonArray messages{QJsonObject{{"from", kTeacher},
                                            {"class", 101},
                                            {"text", kClassMessage},
                                            {"timeMs", start - 3600 * 1000}}};
            for (int i = 0; i < 31; ++i) {
                const QString text = QStringLiteral("作业%1").arg(i, 2, 10, QChar('0'));
                messages.append(QJsonObject{
                    {"from", kTeacher}, {"to", kParent}, {"text", text}, {"timeMs", start + i * 1000}});
                expected << text;
            }
            root.insert(QStringLiteral("messages"), messages);
        });
    ASSERT_FALSE(fixture.isEmpty());
    QEVChatViewController* chat = teachersChatOn(fixture, expected.constLast());
    ASSERT_NE(chat, nullptr);
    ASSERT_NO_FATAL_FAILURE(pullToStart(chat));
    EXPECT_EQ(textsOf(chat), expected);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// The teacher wrote fifteen texts to the whole class and twelve to the parent, interleaved. A
// first sign-in, as after the software reset, files the newest ten of each session into her chat.
// Pulls at its top page both sessions back, each from where its own pages reached: every text
// comes back in order, and at no pull does the chat show an older text above one of the other
// session that is still missing.
TEST_F(ConversationOrderEndToEndTest, ATeachersClassTextsComeBackWithHerOwnWithoutAGap)
{
    const qint64 start = (QDateTime::currentMSecsSinceEpoch() / 60000 - 60) * 60000;
    QStringList expected;
    const QString fixture = falen::test::fixtureWithoutAdvert(
        m_root.path(), QStringLiteral("class-and-own.json"), [&](QJsonObject& root) {
            QJsonArray messages;
            int toClass = 0;
            int toParent = 0;
            // Class texts on even minutes (0 to 28), her own on odd ones (1 to 23).
            for (int minute = 0; minute <= 28; ++minute) {
                const bool classWide = minute % 2 == 0;
                if (!classWide && minute > 23)
                    continue;
                QJsonObject message{{"from", kTeacher},
                                    {"timeMs", start + minute * 60000}};
                if (classWide) {
                    message.insert("class", 101);
                    message.insert("text", QStringLiteral("班级群发%1").arg(++toClass));
                } else {
                    message.insert("to", kParent);
                    message.insert("text", QStringLiteral("私信%1").arg(++toParent));
                }
                expected << message.value("text").toString();
                messages.append(message);
            }
            root.insert(QStringLiteral("messages"), messages);
        });
    ASSERT_FALSE(fixture.isEmpty());
    ASSERT_EQ(expected.size(), 27);
    QEVChatViewController* chat = teachersChatOn(fixture, expected.constLast());
    ASSERT_NE(chat, nullptr);

    // What the chat shows is always the newest of all, with nothing missing between.
    const auto withoutAGap = [&] {
        const QStringList texts = textsOf(chat);
        return expected.mid(expected.size() - texts.size()) == texts;
    };
    EXPECT_TRUE(withoutAGap()) << qPrintable(textsOf(chat).join(' '));
    qsizetype before = textsOf(chat).size();
    ASSERT_NO_FATAL_FAILURE(pullToStart(chat, 30, [&](int) {
        EXPECT_TRUE(withoutAGap()) << qPrintable(textsOf(chat).join(' '));
        // Each pull brings ten, or the rest at the start.
        const qsizetype now = textsOf(chat).size();
        EXPECT_TRUE(now - before >= 10 || !chat->table()->refreshControl());
        before = now;
    }));
    EXPECT_EQ(textsOf(chat), expected);
    EXPECT_TRUE(falen::test::expectScreensAtRest());
}

// The other parent sends two texts that reach the running client as pushes; the client stops, a
// third text of the same second waits on the service, and the client started again pulls it. The
// list names the third, and the chat shows the three in sending order.
TEST_F(ConversationOrderEndToEndTest, PushedAndPulledMessagesOfOneSecondKeepSendingOrder)
{
    const QStringList texts{QStringLiteral("周六上午九点在校门口集合。"),
                            QStringLiteral("记得带水和帽子。"), QStringLiteral("我家孩子也去。")};
    ASSERT_NO_FATAL_FAILURE(startServer());
    launch();
    ASSERT_TRUE(signInOnLoginScreen(demoPhone(), demoPassword(), 10000));
    auto other = falen::devserver::test::signedInClient(m_server->tcpPort(), kOtherParent,
                                                        QStringLiteral("parent3002"));
    ASSERT_TRUE(other);
    const auto send = [&](int index) {
        other->send(falen::devserver::test::textRequest(index + 1, kParent, texts.at(index)));
        while (std::optional<QEVMessagePacket> reply = other->next()) {
            if (reply->readShort() == 0x2102)
                return reply->readShort() == 0;
        }
        return false;
    };
    const auto newestText = [] {
        const QEVTopicPtr topic = QEVMessageDataHandler::handler()->getTopicWithContactId(
            kOtherParent, TopicReceiverType::Contact);
        return topic && !topic->mMsgs.isEmpty() ? topic->mMsgs.first()->mContent : QString();
    };
    // At the start of a second, so that the three fall into it.
    (void)QTest::qWaitFor([] { return QDateTime::currentMSecsSinceEpoch() % 1000 < 50; }, 1100);
    ASSERT_TRUE(send(0));
    ASSERT_TRUE(send(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestText() == texts.at(1); }, 5000));

    // Stopped, as a parent closes the client; the third waits on the service.
    m_delegate.reset();
    falen::test::flushDeletes();
    QEVMessageHandler::resetForTesting();
    ASSERT_TRUE(send(2));
    launch();
    ASSERT_TRUE(m_delegate->isMainPageRoot());
    QEVTopicCell* row = rowOnceReady(kOtherParent, [&](QEVTopicCell* row) {
        return row->messageLabel()->text() == texts.at(2);
    });
    ASSERT_NE(row, nullptr);
    const QStringList shown = textsOfChatOpenedFrom(row);
    EXPECT_EQ(shown.mid(shown.size() - 3), texts);
}
