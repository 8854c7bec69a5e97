#include "connection/QEVContactRequests.h"
#include "connection/QEVMessageHandler.h"

#include "connection/QEVSignInChain.h"
#include "connection/StandInServer.h"
#include "devserver/commands/DevWire.h"
#include "entity/QEVChatTypes.h"
#include "entity/QEVMessage.h"
#include "entity/QEVTopic.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVAppRouter.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/platform/QEVRecordingPlatform.h"
#include "model/CoreDataFixture.h"
#include "model/QEVSetting.h"
#include "model/handler/QEVChatConnection.h"
#include "model/handler/QEVContactDataHandler.h"
#include "model/handler/QEVMessageDataHandler.h"
#include "model/handler/QEVSyncSessionManager.h"
#include "network/QEVData.h"
#include "network/QEVNetworkMonitor.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using falen::devserver::DevMessageRecord;
namespace DevWire = falen::devserver::DevWire;

namespace {

// Builds on CoreDataFixture, which supplies m_userId, storeContact(), reloadContacts() and
// countPosts(). The helpers write packets field by field, so their order and widths must match
// what the handler reads; a field left out or added shifts everything after it.
class QEVMessageHandlerRepliesTest : public falen::test::CoreDataFixture {
protected:
    void SetUp() override
    {
        CoreDataFixture::SetUp();
        // The recorder replaces the platform's sounds before a test processes packets, so played
        // sounds are counted in `sounds` instead of being heard.
        QEVPlatform::setSystemSounds(sounds);
    }
    void TearDown() override
    {
        // The connection goes first, while the network state, platform and configuration it works
        // with are still in place. The base fixture was set up first and is taken down last.
        QEVMessageHandler::resetForTesting();
        QEVNetworkMonitor::setReachableForTesting(std::nullopt);
        QEVPlatform::resetForTesting();
        FalenConfig::resetForTesting();
        CoreDataFixture::TearDown();
    }
    //! The connection up to `server`: requests go out.
    static void connectTo(const falen::test::StandInServer& server)
    {
        // Reachability, host and port have to be set before connectToServer(), which takes its
        // target from them.
        QEVNetworkMonitor::setReachableForTesting(true);
        FalenConfig::instance().set(QStringLiteral("server/tcpHost"), QStringLiteral("127.0.0.1"));
        FalenConfig::instance().set(QStringLiteral("server/tcpPort"),
                                    QString::number(server.port()));
        QEVMessageHandler::handler()->connectToServer();
        // A fatal assertion returns only from this helper, not from the test that called it.
        // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would carry on
        // without a connection.
        ASSERT_TRUE(QTest::qWaitFor([] { return QEVMessageHandler::handler()->isConnected(); },
                                    5000));
    }
    //! A reply to a request the connection sent, or a push.
    void process(QEVMessagePacket packet)
    {
        // The command code is read at offset 0 straight from the bytes, which leaves the packet's
        // own read position untouched for processPacket(). Registering the wait first makes the
        // packet count as the answer to a request that was sent.
        QEVMessageHandler::handler()->awaitReplyForTesting(QEVData::readShort(packet.data(), 0));
        QEVMessageHandler::handler()->processPacket(packet);
    }
    // Starts a packet with the two 16-bit fields that open a reply: command, then result. Zero
    // means success and the payload follows; the tests that pass another result append the
    // server's text next.
    static QEVMessagePacket reply(qint16 command, qint16 result = 0)
    {
        QEVMessagePacket packet;
        packet.appendShort(command);
        packet.appendShort(result);
        return packet;
    }

    //! A pushed address-book change (0x1224) naming one parent, a preset friend; the name is
    //! "家长<id>" unless other bytes are given.
    static QEVMessagePacket parentPush(qint64 userId, const QByteArray& nameBytes = QByteArray())
    {
        const auto appendName = [&](QEVMessagePacket& packet) {
            if (nameBytes.isEmpty()) {
                packet.appendUTF8String(QStringLiteral("家长%1").arg(userId));
                return;
            }
            // Raw bytes get their 16-bit length written by hand, so three bytes are preceded by
            // the count 3. Passing them through a QString would replace the invalid sequences, and
            // the handler would never see them.
            packet.appendShort(qint16(nameBytes.size()));
            packet.appendData(nameBytes);
        };
        QEVMessagePacket push = reply(0x1224);
        push.appendInt(0); // teachers
        push.appendInt(1);
        push.appendByte(2); // parent type
        push.appendByte(0); // state
        // The first id is kept apart from the user id so that mixing them up would show: for user
        // 3005 the packet carries 8005 and then 3005, and the tests look the contact up by 3005.
        push.appendLong(userId + 5000);
        push.appendLong(userId);
        push.appendUTF8String(QString()); // avatar
        appendName(push);
        push.appendByte(0);               // sex
        push.appendUTF8String(QString()); // birthday
        push.appendInt(0);                // level
        push.appendUTF8String(QString()); // signature
        // The second name field gets the same bytes as the first, so with invalid bytes neither
        // copy gives a readable name.
        appendName(push);
        push.appendUTF8String(QStringLiteral("jiazhang%1").arg(userId));
        push.appendByte(1);               // friend
        push.appendByte(1);               // preset
        push.appendUTF8String(QString()); // request text
        push.appendUTF8String(QString()); // phone
        push.appendUTF8String(QString()); // child's avatar
        push.appendByte(0);               // no child details
        push.appendByte(0);               // no virtual-network calls
        push.appendInt(0);                // public accounts
        push.appendInt(0);                // dropped contacts
        return push;
    }

    // Shared with QEVPlatform, while the test keeps its own reference to read `played`.
    std::shared_ptr<QEVRecordingSystemSounds> sounds =
        std::make_shared<QEVRecordingSystemSounds>();
};

// Builds one incoming text. The time grows with the id, so id 5 is stamped 1700000000005 and a
// higher id is also the later message. Reusing an id stands for the same message delivered again.
DevMessageRecord textFrom(qint64 sender, qint64 id, bool silent = false)
{
    DevMessageRecord record;
    record.messageId = id;
    record.senderId = sender;
    record.timeMs = 1700000000000LL + id;
    record.content = QByteArray("你好");
    record.silent = silent;
    return record;
}

} // namespace

// The four bytes form one big-endian number: 7, 30, 22, 0 gives 7*16777216 + 30*65536 + 22*256 + 0
// = 119412224. Four 0xFF bytes must come out as 4294967295, not -1, so the value has to be treated
// as unsigned before it is widened to 64 bits.
TEST_F(QEVMessageHandlerRepliesTest, NotificationWindowFromTheFourReplyBytes)
{
    const struct {
        int bytes[4];
        qint64 window;
    } cases[] = {{{7, 30, 22, 0}, 119412224LL}, {{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295LL}};
    for (const auto& c : cases) {
        QEVMessagePacket packet = reply(0x211E);
        for (const int byte : c.bytes)
            packet.appendByte(byte);
        process(packet);
        EXPECT_EQ(QEVSetting::sharedSetting()->notifyTime(), c.window);
    }
}

// A period chosen here that the service has not given back stays against the service's older
// one; the same period given back settles it, and later ones are the service's again.
TEST_F(QEVMessageHandlerRepliesTest, APeriodChosenHereStaysUntilTheServiceGivesItBack)
{
    // The three replies work on the same setting, so their order matters. The first differs from
    // the unsent choice and is ignored, the second equals it and clears the unsent mark, and only
    // then can the third, with the same bytes as the first, take effect.
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setNotifyTime(QEVSetting::kNotifyDaytime);
    setting->setNotifyTimeUnsent(true);
    const struct {
        int bytes[4];
        qint64 window;
        bool unsent;
    } replies[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF}, QEVSetting::kNotifyDaytime, true},
        {{8, 0, 20, 0}, QEVSetting::kNotifyDaytime, false},
        {{0xFF, 0xFF, 0xFF, 0xFF}, QEVSetting::kNotifyAllDay, false},
    };
    for (const auto& r : replies) {
        QEVMessagePacket packet = reply(0x211E);
        for (const int byte : r.bytes)
            packet.appendByte(byte);
        process(packet);
        EXPECT_EQ(setting->notifyTime(), r.window);
        EXPECT_EQ(setting->notifyTimeUnsent(), r.unsent);
    }
}

// Pulled batches sound only when the server has nothing more and the batch itself brought a new
// message that is not silent; pushes always may.
TEST_F(QEVMessageHandlerRepliesTest, NewMessageSoundRules)
{
    // The sender must be in the address book before any packet is processed, or the messages would
    // be dropped and the silence checked below would prove nothing.
    storeContact(3002, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    auto pulled = [&](qint32 remain, const QList<DevMessageRecord>& records) {
        QEVMessagePacket packet = reply(0x2108);
        packet.appendInt(remain);
        DevWire::appendMessageRecords(packet, records);
        process(packet);
    };
    // Both messages are new, but 5 more remain on the server, so nothing sounds yet. They are
    // stored all the same, which makes id 2 a duplicate in the next batch.
    pulled(5, {textFrom(3002, 1), textFrom(3002, 2)});
    EXPECT_TRUE(sounds->played.isEmpty());
    pulled(0, {textFrom(3002, 2)}); // already stored
    EXPECT_TRUE(sounds->played.isEmpty());
    pulled(0, {textFrom(3002, 3, true)});
    EXPECT_TRUE(sounds->played.isEmpty());
    // The first batch to meet every condition: nothing remains, id 4 is new and it is not silent.
    // The count goes from 0 to 1.
    pulled(0, {textFrom(3002, 4)});
    EXPECT_EQ(sounds->played.size(), 1);

    // Unlike a pulled batch, a push has no remaining count; the receiving user's id stands in its
    // place before the records.
    QEVMessagePacket push = reply(0x2103);
    push.appendLong(m_userId);
    DevWire::appendMessageRecords(push, {textFrom(3002, 5)});
    process(push);
    EXPECT_EQ(sounds->played.size(), 2);
    // A sender outside the address book is neither stored nor sounded.
    QEVMessagePacket stranger = reply(0x2103);
    stranger.appendLong(m_userId);
    DevWire::appendMessageRecords(stranger, {textFrom(9999, 6)});
    process(stranger);
    EXPECT_EQ(sounds->played.size(), 2);
}

// A failed page that a screen asked for ends that request only; the chain's index stays.
TEST_F(QEVMessageHandlerRepliesTest, FailedHistoryPageLeavesTheChainAlone)
{
    falen::test::StandInServer server;
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    // Seven is an arbitrary marker. Finding it unchanged at the end shows that the failed page
    // neither advanced nor reset the chain.
    QEVSyncSessionManager::instance()->setSyncIndex(7);
    QEVSyncCloudMessageProtocol page;
    QEVMessageHandler* connection = QEVMessageHandler::handler();
    QList<QEVHistoryPageEnd::Result> ended;
    // A non-zero return means the page request was sent, which is why this test needs a server.
    // The callback collects results in a list, so a request ended twice would show up as two
    // entries.
    EXPECT_NE(connection->syncHistoryCloudMessage(
                  page, [&](const QEVHistoryPageEnd& end) { ended << end.result; }),
              0u);
    EXPECT_TRUE(connection->isSyncHistoryMessage());
    int failures = 0;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifySynHistoryMessageFaild), &context,
        [&](const QVariant&) { ++failures; });
    QEVMessagePacket failed = reply(0x2113, 2);
    failed.appendUTF8String(QStringLiteral("会话不存在"));
    process(failed);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(ended, QList<QEVHistoryPageEnd::Result>{QEVHistoryPageEnd::Refused});
    EXPECT_FALSE(connection->isSyncHistoryMessage());
    EXPECT_EQ(QEVSyncSessionManager::instance()->syncIndex(), 7);
}

TEST(QEVMessageHandlerUrlTest, OnlyWebAddressesFromTheServerAreOpened)
{
    const struct {
        const char* address;
        bool web;
    } cases[] = {{"http://example.com/falen.ipa", true},
                 {"HTTPS://example.com/update", true},
                 {"itms-services://?action=download-manifest&url=x", false},
                 {"javascript:alert(1)", false},
                 {"file:///etc/passwd", false},
                 {"http://", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(QEVSignInChain::isWebURL(QString::fromLatin1(c.address)), c.web) << c.address;
}

// The refusal's id reaches the screens (which delete that message) only when it names one of
// the user's own messages still waiting for acceptance.
TEST_F(QEVMessageHandlerRepliesTest, BannedWordRefusalNamesOnlyOwnSendingMessages)
{
    storeContact(3002, QStringLiteral("张华爸爸"), 2);
    reloadContacts();
    QEVMessagePacket push = reply(0x2103);
    push.appendLong(m_userId);
    DevWire::appendMessageRecords(push, {textFrom(3002, 41)});
    process(push);
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    const auto topic = messages->getTopicWithContactId(3002, TopicReceiverType::Contact);
    ASSERT_TRUE(topic);
    ASSERT_FALSE(topic->mMsgs.isEmpty());
    // The local id of a message someone else sent. It exists in the store, so it tests ownership
    // rather than mere existence.
    const qint64 received = topic->mMsgs.last()->msgId;

    QEVSetting::sharedSetting()->setUserId(m_userId);
    messages->setTopic(topic);
    auto own = std::make_shared<QEVMessage>();
    own->mSenderId = m_userId;
    own->mType = MessageContentType::Text;
    own->mContent = QStringLiteral("违禁词");
    own->mRecvTime = QEVClock::now();
    // Nothing is connected in this test, so no acceptance can arrive. The message gets its local
    // id and keeps waiting until the server's id is set by hand further down.
    messages->sendMessage(own);
    ASSERT_GT(own->msgId, 0);

    const QString words = QStringLiteral(":违禁词");
    EXPECT_EQ(QEVMessageHandler::sensitiveWordText(QString::number(own->msgId) + words),
              QString::number(own->msgId) + words);
    // An id that does not qualify is replaced by 0 and the words after the colon are kept, so the
    // text can still be shown while no message is singled out. The unknown id 987654 is treated
    // the same way, and text without an id passes through unchanged.
    EXPECT_EQ(QEVMessageHandler::sensitiveWordText(QString::number(received) + words),
              QStringLiteral("0") + words);
    EXPECT_EQ(QEVMessageHandler::sensitiveWordText(QStringLiteral("987654") + words),
              QStringLiteral("0") + words);
    EXPECT_EQ(QEVMessageHandler::sensitiveWordText(QStringLiteral("违禁词")),
              QStringLiteral("违禁词"));
    own->setMOriginateMessageID(5555); // accepted meanwhile
    EXPECT_EQ(QEVMessageHandler::sensitiveWordText(QString::number(own->msgId) + words),
              QStringLiteral("0") + words);
}

// The upgrade offer reaches the shell and the handshake goes on; only a web address is opened.
TEST_F(QEVMessageHandlerRepliesTest, UpgradeOfferOpensOnlyWebAddresses)
{
    auto opener = std::make_shared<QEVRecordingURLOpener>();
    QEVPlatform::setURLOpener(opener);
    int offers = 0;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(QString::fromLatin1(QEVNotifyClientUpgrade),
                                                    &context, [&](const QVariant&) { ++offers; });
    QEVMessageHandler* connection = QEVMessageHandler::handler();
    for (const QString& address : {QStringLiteral("javascript:alert(1)"),
                                   QStringLiteral("https://example.com/falen")}) {
        QEVMessagePacket packet = reply(0x1250);
        packet.appendByte(1);
        packet.appendByte(1); // forced
        packet.appendUTF8String(QStringLiteral("2.0"));
        packet.appendUTF8String(QStringLiteral("请升级"));
        packet.appendUTF8String(address);
        packet.appendUTF8String(QStringLiteral("http://app"));
        packet.appendUTF8String(QStringLiteral("http://px"));
        process(packet);
        // The address is kept exactly as received, even the script one. The filter sits in
        // openVersionURL(), so two offers are announced but only one address reaches the opener.
        EXPECT_EQ(connection->signIn().versionURL(), address);
        connection->signIn().openVersionURL();
    }
    EXPECT_EQ(offers, 2);
    EXPECT_EQ(QEVSetting::sharedSetting()->appURL(), QStringLiteral("http://app"));
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.first(), QUrl(QStringLiteral("https://example.com/falen")));
}

// Signed in elsewhere: the account is signed out here and the user told when.
TEST_F(QEVMessageHandlerRepliesTest, SignedInElsewhereSignsOut)
{
    QEVSetting* setting = QEVSetting::sharedSetting();
    setting->setIsAutoLogin(true);
    QString alert;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyAccountAlert), &context,
        [&](const QVariant& object) { alert = object.toString(); });
    // Built by hand because this push is the bare command code; reply() would add a result field.
    QEVMessagePacket packet;
    packet.appendShort(0x0107);
    process(packet);
    EXPECT_FALSE(setting->isAutoLogin());
    EXPECT_TRUE(alert.contains(QStringLiteral("在其它设备上登录"))) << qPrintable(alert);
}

// A refused address-book download during the sign-in ends the chain with the server's word (or
// a word of the app's own when it gave none), the parents' download as the teachers'; a refused
// download the user started ends only that.
TEST_F(QEVMessageHandlerRepliesTest, ARefusedAddressBookDownloadEndsTheSignInChainAndSaysWhy)
{
    // Records only the reasons for a failed sync; the other overrides are empty because the
    // interface requires them.
    struct FailureRouter final : QEVAppRouter {
        void loadLoginPage() override {}
        void loadMainPage() override {}
        void loadSycContactPage(float) override {}
        void showSyncFailure(const QString& reason) override { reasons << reason; }
        void loadVisitorMainPage() override {}
        void registerForRemoteNotification() override {}
        bool isMainPageRoot() const override { return false; }
        QStringList reasons;
    };
    const struct {
        const char* name;
        qint16 reply;
        const char* text;
        const char* reason;
    } cases[] = {
        {"parents", 0x1212, "通讯录暂时无法下载", "通讯录暂时无法下载"},
        {"teachers", 0x1204, "通讯录暂时无法下载", "通讯录暂时无法下载"},
        {"teachers without a word", 0x1204, "", "通讯录下载失败"},
    };
    // The user's download goes out: one that could not would not be the user's.
    falen::test::StandInServer server;
    ASSERT_NO_FATAL_FAILURE(connectTo(server));
    QEVMessageHandler* connection = QEVMessageHandler::handler();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailureRouter router;
        // The router is handed over as a plain pointer to an object local to this pass, so it has
        // to be unset at the end of the pass, before the object is destroyed.
        QEVAppRouter::setRouter(&router);
        int& failures = countPosts(QEVDidManualSynContactFaildNotification);
        const auto refused = [&] {
            QEVMessagePacket packet = reply(c.reply, 1);
            packet.appendUTF8String(QString::fromUtf8(c.text));
            process(packet);
        };
        // No user download is running, so this refusal counts against the sign-in chain: the
        // router gets one reason and one failure is posted.
        refused();
        EXPECT_EQ(router.reasons, QStringList{QString::fromUtf8(c.reason)});
        EXPECT_EQ(failures, 1);

        // The same reply now answers a download the user started. The failure count rises to 2,
        // but the reasons stay at 1, because the chain is not ended a second time.
        ASSERT_NE(connection->contactRequests().syncAllContacts(), 0u);
        ASSERT_TRUE(connection->contactRequests().isManualSynContact());
        refused();
        EXPECT_FALSE(connection->contactRequests().isManualSynContact());
        EXPECT_EQ(router.reasons.size(), 1);
        EXPECT_EQ(failures, 2);
        QEVAppRouter::setRouter(nullptr);
    }
}

TEST_F(QEVMessageHandlerRepliesTest, BurstOfContactPushesRebuildsTheAddressBookOnce)
{
    reloadContacts();
    QEVContactDataHandler* book = QEVContactDataHandler::handler();
    // Only differences from this starting count are checked, since reloadContacts() may already
    // have caused a rebuild.
    const quint64 before = book->rebuildCount();
    int& updates = countPosts(QEVNotifyContactUpdate);
    for (int i = 0; i < 20; ++i)
        process(parentPush(100 + i));
    EXPECT_EQ(updates, 20);
    // Each push is announced at once, but the rebuild is left to the event loop. Twenty pushes in
    // a row therefore cost one rebuild, once processEvents() has run.
    EXPECT_EQ(book->rebuildCount(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(book->rebuildCount(), before + 1);
    EXPECT_EQ(book->contacts().size(), 20);

    process(parentPush(200));
    // The new contact can be looked up before the event loop has run, so code handling the next
    // packet need not wait for the deferred rebuild.
    ASSERT_TRUE(book->getContact(200));
    EXPECT_EQ(book->getContact(200)->contactFriendState, FriendState::Friend);
    QCoreApplication::processEvents();
    EXPECT_EQ(book->rebuildCount(), before + 2);
}

// The profile reply is announced with everything it carries: the personal page needs the user id
// and the cover, the settings record the rest.
TEST_F(QEVMessageHandlerRepliesTest, ProfileReplyIsAnnouncedWhole)
{
    // Stays empty until the notification arrives, which separates "never announced" from a profile
    // full of default values.
    std::optional<QEVSetting::ProfileData> announced;
    QObject context;
    QEVNotificationCenter::defaultCenter()->observe(
        QString::fromLatin1(QEVNotifyGetUserInfo), &context,
        [&](const QVariant& object) { announced = object.value<QEVSetting::ProfileData>(); });
    QEVMessagePacket packet = reply(0x1238);
    packet.appendLong(3002);
    packet.appendUTF8String(QStringLiteral("张华爸爸"));
    packet.appendUTF8String(QStringLiteral("http://a/avatar.png"));
    packet.appendUTF8String(QStringLiteral("http://a/cover.png"));
    packet.appendByte(1); // add-friend check
    packet.appendByte(0); // search by phone
    packet.appendByte(1); // teacher's phone shown
    packet.appendByte(2); // parent
    packet.appendByte(3); // state
    packet.appendUTF8String(QStringLiteral("EC9"));
    // One class entry follows the count: its display text, then the class id 101 and the class
    // name. They end up in two lists, classTexts and parentClasses.
    packet.appendInt(1);
    packet.appendUTF8String(QStringLiteral("一年级(1)班 张华"));
    packet.appendLong(101);
    packet.appendUTF8String(QStringLiteral("一年级(1)班"));
    packet.appendByte(1); // V-net
    process(packet);

    ASSERT_TRUE(announced);
    ASSERT_TRUE(announced->user);
    EXPECT_EQ(announced->user->userId, 3002);
    EXPECT_EQ(announced->user->userName, QStringLiteral("张华爸爸"));
    EXPECT_EQ(announced->user->avatarURL, QStringLiteral("http://a/avatar.png"));
    EXPECT_EQ(announced->user->homepageBackgroundURL, QStringLiteral("http://a/cover.png"));
    EXPECT_EQ(announced->bAddFriendCheck, 1);
    EXPECT_EQ(announced->bSearchPhoneCheck, 0);
    EXPECT_EQ(announced->bTeacherPhoneShow, 1);
    EXPECT_EQ(announced->role, 2);
    EXPECT_EQ(announced->state, 3);
    EXPECT_EQ(announced->ecCode, QStringLiteral("EC9"));
    EXPECT_EQ(announced->classTexts, QStringList{QStringLiteral("一年级(1)班 张华")});
    ASSERT_EQ(announced->parentClasses.size(), 1);
    EXPECT_EQ(announced->parentClasses.first().classId, 101);
    EXPECT_TRUE(announced->vNet);
}

// A contact whose name arrived as invalid text still gets a conversation the list shows (titled
// by its id), so its unread messages can be read and the badge cleared.
TEST_F(QEVMessageHandlerRepliesTest, ContactNamedInInvalidTextHasItsConversationShown)
{
    reloadContacts();
    // None of these bytes is valid UTF-8: 0xFF and 0xFE never occur in it, and 0xC3 opens a
    // two-byte character whose second byte is missing.
    process(parentPush(3005, QByteArray("\xff\xfe\xc3", 3)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QEVContactDataHandler::handler()->getContact(3005));
    QEVMessagePacket push = reply(0x2103);
    push.appendLong(m_userId);
    DevWire::appendMessageRecords(push, {textFrom(3005, 51), textFrom(3005, 52)});
    process(push);

    // Dropping the handler discards the conversations held in memory, so loadTopics() has to build
    // the list anew, as after a restart. The handler must be fetched again after the reset.
    QEVMessageDataHandler::resetForTesting();
    QEVMessageDataHandler* messages = QEVMessageDataHandler::handler();
    messages->loadTopics();
    ASSERT_EQ(messages->topics().size(), 1);
    const auto topic = messages->topics().first();
    EXPECT_EQ(topic->mTopicTilte, QStringLiteral("3005"));
    messages->loadNewestPage(topic); // the page its chat opens on
    EXPECT_EQ(topic->mMsgs.size(), 2);
    // Loading the page leaves both messages unread; only clearTopicUnreadMsg() brings the count
    // from 2 to 0.
    EXPECT_EQ(messages->unReadMessageCount(), 2);
    messages->clearTopicUnreadMsg(topic);
    EXPECT_EQ(messages->unReadMessageCount(), 0);
}
