/*
 * Tests how a snapshot of conversations becomes the sections of the conversation list, and how the
 * builder runs such builds for requests that arrive in quick succession. Most tests fill a
 * snapshot with a fixed clock, time zone and title width, call buildConversationSections and
 * compare the result as a short string. Rows refer to conversations by their index in the
 * snapshot, so the tests look ids up in the same vector they built it from. The live topics are
 * touched in a separate step, attachTopics, after the build.
 */
#include "model/models/QEVConversationListBuilder.h"
#include "model/models/QEVConversationSections.h"

#include "entity/QEVChatTypes.h"
#include "entity/QEVTopic.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Conversation = QEVConversationSnapshot::Conversation;

// The zone is named outright so that the day boundaries don't move with the zone of the machine
// running the tests.
const QTimeZone kZone("Asia/Shanghai");
// Noon, so the day boundaries lie well inside the test's range.
const QDateTime kNow(QDate(2026, 3, 12), QTime(12, 0), kZone);
// Midnight in kZone, the boundary the cases are counted from; kNow is twelve hours later.
const QDateTime kStartOfToday(QDate(2026, 3, 12), QTime(0, 0), kZone);

// Gives the smallest complete input. The avatar address is filled in because an empty one adds the
// prompt section in front, and the notice is left unset, which still yields a notice row.
QEVConversationSnapshot snapshot(std::vector<Conversation> conversations)
{
    QEVConversationSnapshot s;
    s.conversations = std::move(conversations);
    s.avatarURL = QStringLiteral("http://img.example/me.jpg");
    s.now = kNow;
    s.timeZone = kZone;
    // 10 points a character, so widths are easy to set.
    s.titleWidth = [](const QString& title) { return 10.0 * title.size(); };
    return s;
}

// Derives the other fields from the id: conversation 1 gets receiverId 1001, which the public
// account test relies on. An empty title is replaced by one made from the id.
Conversation conversation(qint64 id, const QDateTime& time, bool top = false,
                          qint16 type = TopicReceiverType::Contact, const QString& title = {})
{
    Conversation c;
    c.topicId = id;
    c.receiverId = 1000 + id;
    c.receiverType = type;
    c.title = title.isEmpty() ? QStringLiteral("会话%1").arg(id) : title;
    c.latest = time;
    c.isTop = top;
    return c;
}

//! "type:row,row|type:..." with c<id> for conversations, n for the notice row, p for the prompt.
QString shape(const QEVConversationSections& built,
              const std::vector<Conversation>& conversations)
{
    QStringList sections;
    for (const QEVConversationSection& section : built.sections) {
        QStringList rows;
        for (const QEVConversationRow& row : section.rows) {
            switch (row.kind) {
            case QEVConversationRow::Kind::Conversation:
                // The index counts positions in the snapshot's vector, not in the section, so the
                // caller must pass the same conversations in the same order; at() throws if the
                // index lies outside them.
                rows << QStringLiteral("c%1").arg(conversations.at(size_t(row.index)).topicId);
                break;
            case QEVConversationRow::Kind::Notice:
                rows << QStringLiteral("n");
                break;
            case QEVConversationRow::Kind::AvatarPrompt:
                rows << QStringLiteral("p");
                break;
            }
        }
        sections << QStringLiteral("%1:%2").arg(section.type).arg(rows.join(QLatin1Char(',')));
    }
    return sections.join(QLatin1Char('|'));
}

// Midnight belongs to the day it starts: 00:00 on the 12th is today, and one second earlier is
// yesterday. The day before yesterday reaches back to 00:00 on the 10th, and one second before
// that is earlier. A time in the future and an invalid time both count as today.
TEST(QEVConversationSectionsTest, DayBoundaries)
{
    const struct {
        QDateTime time;
        int type;
    } cases[] = {
        {kStartOfToday, ConversationSectionType::Today},
        {kStartOfToday.addSecs(-1), ConversationSectionType::Yesterday},
        {kStartOfToday.addDays(-1), ConversationSectionType::Yesterday},
        {kStartOfToday.addDays(-2), ConversationSectionType::DayBefore},
        {kStartOfToday.addDays(-2).addSecs(-1), ConversationSectionType::Earlier},
        {kStartOfToday.addDays(1), ConversationSectionType::Today},
        {QDateTime(), ConversationSectionType::Today},
    };
    for (const auto& c : cases) {
        QEVConversationSnapshot s = snapshot({conversation(1, c.time)});
        // A notice of last year keeps the notice row out of the sections under test.
        s.notice = QEVMasterMessage();
        s.notice->time = kNow.addYears(-1);
        const QEVConversationSections built = buildConversationSections(s);
        // The type is checked only when a conversation row turns up, so without this flag a build
        // that dropped the conversation would pass.
        bool found = false;
        for (const QEVConversationSection& section : built.sections) {
            for (const QEVConversationRow& row : section.rows) {
                if (row.kind == QEVConversationRow::Kind::Conversation) {
                    EXPECT_EQ(section.type, c.type) << c.time.toString(Qt::ISODate).toStdString();
                    found = true;
                }
            }
        }
        EXPECT_TRUE(found);
    }
}

// Covers pinning, day sections and order in one build. Pinned conversation 2 appears once, under
// the pinned, and not again under its own day.
TEST(QEVConversationSectionsTest, SectionsTitlesOrderAndPinning)
{
    const std::vector<Conversation> conversations = {
        conversation(1, kNow.addSecs(-60)),
        conversation(2, kNow.addDays(-8), true), // pinned last week: only under the pinned
        conversation(3, kStartOfToday.addSecs(-3600)),
        conversation(4, kStartOfToday.addDays(-1).addSecs(-3600)),
        conversation(5, kNow.addDays(-30)),
        conversation(6, kNow.addSecs(-60)), // the same time as 1: by id
        conversation(7, kNow.addSecs(-10)),
    };
    QEVConversationSnapshot s = snapshot(conversations);
    s.notice = QEVMasterMessage();
    s.notice->time = kNow.addSecs(-60); // the notice goes before conversations of its time
    const QEVConversationSections built = buildConversationSections(s);
    // The numbers are section types: 3 pinned, 4 today, 6 yesterday, 7 the day before, 8 earlier.
    // Within today, c7 is newest at 10 seconds ago; the notice, c1 and c6 share 60 seconds ago,
    // where the notice goes first and the lower id comes before the higher.
    EXPECT_EQ(shape(built, conversations), QStringLiteral("3:c2|4:c7,n,c1,c6|6:c3|7:c4|8:c5"));
    QStringList titles;
    for (const QEVConversationSection& section : built.sections)
        titles << section.title;
    EXPECT_EQ(titles, (QStringList{"置顶的消息", "今天的消息", "昨天的消息", "前天的消息",
                                   "更早的消息"}));
}

// An empty list still has a today section, since the notice row needs a place even when the
// snapshot holds no notice.
TEST(QEVConversationSectionsTest, NothingAtAllGivesTodayWithTheNoticeRow)
{
    QEVConversationSections built = buildConversationSections(snapshot({}));
    EXPECT_EQ(shape(built, {}), QStringLiteral("4:n"));
    EXPECT_EQ(built.sections.at(0).title, QStringLiteral("今天的消息"));

    // Without an avatar the prompt leads.
    QEVConversationSnapshot noAvatar = snapshot({});
    noAvatar.avatarURL.clear();
    built = buildConversationSections(noAvatar);
    EXPECT_EQ(shape(built, {}), QStringLiteral("1:p|4:n"));
    EXPECT_EQ(built.sections.at(0).title, QStringLiteral("提示"));
}

// A title is measured with the snapshot's titleWidth. At 10 points a character, twelve characters
// take 120 points and fit within 124, while fifteen take 150 and are cut to their first 13. The
// multi-contact conversation has the same long title and keeps it, which shows that the receiver
// type decides.
TEST(QEVConversationSectionsTest, LongCustomGroupTitlesAreCutForTheRowOnly)
{
    const QString fifteen = QStringLiteral("一二三四五六七八九十甲乙丙丁戊"); // 150 points
    const QString twelve = fifteen.left(12);                                   // 120 points
    const std::vector<Conversation> conversations = {
        conversation(1, kNow, false, TopicReceiverType::CustomGroup, fifteen),
        conversation(2, kNow, false, TopicReceiverType::CustomGroup, twelve),
        conversation(3, kNow, false, TopicReceiverType::MultiContact, fifteen),
    };
    const QEVConversationSnapshot s = snapshot(conversations);
    for (int round = 0; round < 2; ++round) { // a second build cuts nothing more
        const QEVConversationSections built = buildConversationSections(s);
        QHash<qint64, QEVConversationRow> rows;
        for (const QEVConversationRow& row : built.sections.at(0).rows) {
            if (row.kind == QEVConversationRow::Kind::Conversation)
                rows.insert(conversations.at(size_t(row.index)).topicId, row);
        }
        // ⌈(150 − 124) / 15⌉ = 2 characters fewer.
        EXPECT_EQ(rows.value(1).shownTitle, fifteen.left(13));
        EXPECT_TRUE(rows.value(1).titleIncomplete);
        EXPECT_EQ(rows.value(2).shownTitle, twelve);
        EXPECT_FALSE(rows.value(2).titleIncomplete);
        EXPECT_EQ(rows.value(3).shownTitle, fifteen); // only custom groups are cut
    }
    // The cut lives in the row's shownTitle; the snapshot keeps the full title, so the next build
    // measures from the full text again.
    EXPECT_EQ(s.conversations.at(0).title, fifteen);
}

// Matching goes by receiverId: 1001 is conversation 1, so its row marks the topic as a public
// account. The flag is only ever raised here; a topic whose id isn't in publicAccountIds keeps the
// value it had.
TEST(QEVConversationSectionsTest, PublicAccountFlagIsSetWhenInstalledAndNeverCleared)
{
    auto account = std::make_shared<QEVTopic>(1001, TopicReceiverType::Contact);
    auto stranger = std::make_shared<QEVTopic>(1002, TopicReceiverType::Contact);
    stranger->isSendToPublicAcount = true; // not in the address book: left as it was
    std::vector<Conversation> conversations = {conversation(1, kNow), conversation(2, kNow)};
    QEVConversationSnapshot s = snapshot(conversations);
    s.publicAccountIds = {1001};
    QEVConversationSections built = buildConversationSections(s);
    EXPECT_FALSE(account->isSendToPublicAcount); // the build itself touches no conversation
    // The topics are given in the order of the snapshot's conversations, since a row finds its
    // topic by index: index 0 gets account, index 1 stranger.
    QEVConversationListBuilder::attachTopics(built, {account, stranger});
    EXPECT_TRUE(account->isSendToPublicAcount);
    EXPECT_TRUE(stranger->isSendToPublicAcount);
    for (const QEVConversationRow& row : built.sections.at(0).rows) {
        if (row.kind == QEVConversationRow::Kind::Conversation) {
            EXPECT_EQ(row.topic, row.index == 0 ? account : stranger);
        }
    }
}

// Requests that pile up while a build runs become one build of the newest data.
TEST(QEVConversationListBuilderTest, WaitingRequestsCoalesceIntoOneBuildOfTheNewestData)
{
    // Captured by reference, so each build sees the value at the moment the builder asks for its
    // input, not at the moment of the request.
    int version = 0;
    QEVConversationListBuilder builder([&version]() {
        QEVConversationListBuilder::Input input;
        std::vector<Conversation> conversations;
        for (int i = 1; i <= version; ++i)
            conversations.push_back(conversation(i, kNow.addSecs(-i)));
        input.snapshot = snapshot(conversations);
        return input;
    });
    QList<QList<QEVConversationSection>> results;
    QObject::connect(&builder, &QEVConversationListBuilder::sectionsReady, &builder,
                     [&results](const QList<QEVConversationSection>& s) { results << s; });
    // No events are processed between these fifty calls. The first request gets its own build and
    // the other 49 share the second one.
    for (version = 1; version <= 50; ++version)
        builder.requestBuild();
    // The loop ends with version at 51. It must be back at 50 before the event loop runs, because
    // the second build takes its input then and would otherwise hold 51 conversations.
    --version;
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !builder.hasWork(); }));
    // Lets a result still queued for this thread reach the slot before the results are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(builder.buildCount(), 2u);
    ASSERT_EQ(results.size(), 2);
    // The last list is the one a single build of the final data gives.
    const QList<QEVConversationSection>& last = results.last();
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last.at(0).rows.size(), 51); // fifty conversations and the notice row
    std::vector<Conversation> final;
    for (int i = 1; i <= 50; ++i)
        final.push_back(conversation(i, kNow.addSecs(-i)));
    const QEVConversationSections direct = buildConversationSections(snapshot(final));
    for (int r = 0; r < 51; ++r)
        EXPECT_EQ(last.at(0).rows.at(r).index, direct.sections.at(0).rows.at(r).index);
}

} // namespace
