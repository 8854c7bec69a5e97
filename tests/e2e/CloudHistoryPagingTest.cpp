// A chat paged back through the cloud history after a first sign-in, against the local service:
// messages that share a millisecond at the edge of a page.
#include "e2e/ClientCore.h"

#include "entity/QEVChatTypes.h"
#include "foundation/QEVNotificationCenter.h"
#include "model/handler/QEVMessageDataHandler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using falen::test::ClientCore;
using falen::test::DevServer;

namespace {

constexpr qint64 kParent = 3001;
constexpr qint64 kTeacher = 2001;

} // namespace

// The teacher's texts to the parent, some of them within one millisecond (a burst of pictures)
// where a page ends. After a first sign-in the chat is pulled back to its start, as the chat
// screen pulls: it holds every text once, in the order the service took them in.
TEST(CloudHistoryPagingTest, MessagesOfOneMillisecondAtAPagesEdgeAllComeBack)
{
    const struct {
        const char* name;
        int count;
        //! The texts (oldest first) that share the first one's millisecond.
        int firstTied;
        int lastTied;
    } cases[] = {
        {"two where the newest page ends", 15, 4, 5},
        {"more than a page across its end", 25, 3, 16},
        {"all in one", 12, 0, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QStringList expected;
        const QString fixture = falen::test::fixtureWithoutAdvert(
            folder.path(), QStringLiteral("one-millisecond.json"),
            [&](QJsonObject& root) {
                const qint64 start = (QDateTime::currentMSecsSinceEpoch() / 60000 - 60) * 60000;
                QJsonArray messages;
                for (int i = 0; i < c.count; ++i) {
                    const int minute = i >= c.firstTied && i <= c.lastTied ? c.firstTied : i;
                    expected << QStringLiteral("第%1条").arg(i);
                    messages.append(QJsonObject{{"from", kTeacher},
                                                {"to", kParent},
                                                {"text", expected.last()},
                                                {"timeMs", start + 60000 * minute + 7}});
                }
                root.insert(QStringLiteral("messages"), messages);
            },
            falen::test::schoolFixturePath());
        ASSERT_FALSE(fixture.isEmpty());
        DevServer server{{QStringLiteral("--fixture"), fixture}};
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.output());
        ClientCore core(server);
        ASSERT_TRUE(core.signInAsDemoParent());

        QEVMessageDataHandler* chats = QEVMessageDataHandler::handler();
        chats->loadTopics();
        const QEVTopicPtr topic =
            chats->getTopicWithContactId(kTeacher, TopicReceiverType::Contact);
        ASSERT_TRUE(topic);
        QList<QEVMessageDataHandler::OlderMessages> pulls;
        QObject context;
        QEVNotificationCenter::defaultCenter()->observe(
            QEVChatMessageLoadMoreNotify, &context, [&](const QVariant& object) {
                pulls << object.value<QEVMessageDataHandler::OlderMessages>();
            });
        chats->setTopic(topic);
        chats->fetchRefreshMessages();
        while (pulls.size() < 10 && (pulls.isEmpty() || !pulls.last().atStart)) {
            const qsizetype before = pulls.size();
            chats->fetchLoadMoreMessages();
            ASSERT_TRUE(QTest::qWaitFor([&] { return pulls.size() > before; }, 20000));
            ASSERT_TRUE(pulls.last().failure.isEmpty()) << qPrintable(pulls.last().failure);
        }
        QStringList shown;
        for (const QEVMessagePtr& message : chats->messageArray())
            shown << message->mContent;
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(pulls.last().atStart);
    }
}
