// The local service's side of the contact, settings, board, favourite and notice commands,
// spoken to with the client's own codecs in both directions.
#include "devserver/DevRawClient.h"
#include "devserver/DevServiceTest.h"
#include "devserver/DevStore.h"
#include "devserver/DevTcpService.h"
#include "devserver/commands/AddressBookCommands.h"
#include "devserver/commands/ChatCommands.h"
#include "devserver/commands/DevWire.h"
#include "devserver/commands/NoticeCommands.h"
#include "devserver/commands/SettingsCommands.h"
#include "entity/QEVFavorite.h"
#include "entity/QEVForumTopic.h"
#include "entity/QEVMasterContactSchool.h"
#include "entity/QEVMasterMessage.h"
#include "entity/QEVMessage.h"
#include "entity/QEVNotice.h"
#include "foundation/FalenConfig.h"
#include "protocol/common/QEVUserLoginProtocol.h"
#include "protocol/contacts/QEVContactAddConfirmProtocol.h"
#include "protocol/contacts/QEVContactAddRequestProtocol.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "protocol/contacts/QEVContactCustomDeleteProtocol.h"
#include "protocol/contacts/QEVContactGroupDeleteProtocol.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "protocol/contacts/QEVContactQuickGroupCreateProtocol.h"
#include "protocol/contacts/QEVContactSearchProtocol.h"
#include "protocol/contacts/QEVContactSignProtocol.h"
#include "protocol/contacts/QEVMasterContactProtocol.h"
#include "protocol/contacts/QEVUserVnetProtocol.h"
#include "protocol/favorite/QEVUserAddFavoriteProtocol.h"
#include "protocol/favorite/QEVUserDelFavoriteProtocol.h"
#include "protocol/favorite/QEVUserGetFavoriteListProtocol.h"
#include "protocol/forum/QEVForumBrowseProtocol.h"
#include "protocol/forum/QEVForumCancelLikeProtocol.h"
#include "protocol/forum/QEVForumChangeBGImageProtocol.h"
#include "protocol/forum/QEVForumChangeHomepageBGImageProtocol.h"
#include "protocol/forum/QEVForumDeleteCommentProtocol.h"
#include "protocol/forum/QEVForumDeletePublishProtocol.h"
#include "protocol/forum/QEVForumGetTopicProtocol.h"
#include "protocol/forum/QEVForumHomepageProtocol.h"
#include "protocol/forum/QEVForumPublishCommentProtocol.h"
#include "protocol/forum/QEVForumPublishLikeProtocol.h"
#include "protocol/forum/QEVForumPublishTopicProtocol.h"
#include "protocol/forum/QEVHomePageTopicCountProtocol.h"
#include "protocol/forum/QEVNoticeForumCommentProtocol.h"
#include "protocol/forum/QEVNoticeForumTopicProtocol.h"
#include "protocol/message/QEVDeleteMessageProtocol.h"
#include "protocol/message/QEVMassMessageStatusProtocol.h"
#include "protocol/message/QEVNoticeMessageListProtocol.h"
#include "protocol/message/QEVNoticeSendedMessageProtocol.h"
#include "protocol/message/QEVPushAppMessageProtocol.h"
#include "protocol/message/QEVPushMessageProtocol.h"
#include "protocol/message/QEVReplyMessageProtocol.h"
#include "protocol/message/QEVSendMessageProtocol.h"
#include "protocol/message/QEVSendNoticeMessageProtocol.h"
#include "protocol/message/QEVSyncCloudMessageProtocol.h"
#include "protocol/settings/QEVCourseTableSearchProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "protocol/settings/QEVGetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVSafflowerCountProtocol.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "protocol/settings/QEVSetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVUserInfoGetProtocol.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "protocol/settings/QEVUserPrivacyProtocol.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace falen::devserver;
using namespace falen::devserver::test;

namespace {

// The expectations below rest on where the fixture puts these people: user 2001 teaches classes
// 101 and 102 and administers school 10, while user 3001 is a parent in class 101 only. Moving
// either of them changes counts and refusals in several tests.
constexpr qint64 kTeacher = 2001;
constexpr qint64 kParent = 3001;
constexpr qint64 kClass = 101;

// Keeps a teacher and a parent signed in for the whole test. A request is packed by a client
// codec, sent over one of these connections, and its answer is picked out by command code in
// next() and decoded by a client codec again. Each connection is one ordered stream, so replies
// and unasked pushes share it and have to be read in the order they arrive.
class DevCodecCommandsTest : public DevServiceTest {
protected:
    void SetUp() override
    {
        // If the base set-up fails fatally, this returns before signIn() runs, and the test body
        // is skipped as well.
        ASSERT_NO_FATAL_FAILURE(DevServiceTest::SetUp());
        teacher = signIn(kTeacher, QStringLiteral("teacher2001"));
        parent = signIn(kParent, QStringLiteral("demo1234"));
    }
    DevCodecCommandsTest() : DevServiceTest(kChat | kSettings) { }

    // Returns only after the login reply has been read, so the connection is ready for commands. A
    // refused or missing login is a non-fatal failure: the client is still returned and the test
    // goes on with it.
    std::unique_ptr<RawClient> signIn(qint64 userId, const QString& password)
    {
        auto client = std::make_unique<RawClient>(port);
        client->send(loginRequest(userId, password, QStringLiteral("DEV-%1").arg(userId)));
        EXPECT_TRUE(next(*client, 0x1102, 0));
        return client;
    }

    // The next packet of `command`, positioned after its result code, which must be `result`.
    static std::optional<QEVMessagePacket> next(RawClient& client, qint16 command, qint16 result)
    {
        // Packets of other commands are read and dropped, not put back. Waiting for a reply
        // therefore loses a push that arrived before it, so a test must fetch the push first if it
        // wants it. The wait ends after 50 packets, or as soon as the client has none to give.
        for (int i = 0; i < 50; ++i) {
            std::optional<QEVMessagePacket> packet = client.next();
            if (!packet)
                return std::nullopt;
            if (packet->readShort() == command) {
                // A wrong result code is recorded as a failure here, yet the packet is still
                // returned. Callers that test only for a packet therefore still fail on a wrong
                // result.
                EXPECT_EQ(packet->readShort(), result) << "result of" << command;
                return packet;
            }
        }
        return std::nullopt;
    }

    // Sends the codec's request and decodes the reply with Reply (result 0 expected).
    template <typename Reply = QEVProtocol>
    Reply call(RawClient& client, qint16 command, const QEVProtocol& request, qint16 replyCode)
    {
        // The packet begins with the command and the codec appends its own fields, so the request
        // is laid out by the same code the client uses. Callers that name no Reply type care only
        // that the result is 0.
        QEVMessagePacket packet = RawClient::request(command);
        request.clientPackImpl(packet);
        client.send(packet);
        Reply reply;
        std::optional<QEVMessagePacket> answer = next(client, replyCode, 0);
        EXPECT_TRUE(answer.has_value()) << "no reply" << replyCode;
        // Without an answer a default-constructed Reply goes back to the caller, so its later
        // checks run on default values after the failure already recorded above.
        if (answer)
            reply.clientUnpackImpl(*answer);
        return reply;
    }

    //! Sends the request and expects a refusal with `result`.
    void refused(RawClient& client, qint16 command, const QEVProtocol& request, qint16 replyCode,
                 qint16 result = 1)
    {
        QEVMessagePacket packet = RawClient::request(command);
        request.clientPackImpl(packet);
        client.send(packet);
        // The rest of the refusal is not decoded. A test that wants the text after the result code
        // has to send the packet itself and keep what next() returns.
        EXPECT_TRUE(next(client, replyCode, result));
    }

    // Both connections stay open between calls, so pushes meant for these users can be waiting
    // when a test next reads. Being members of the derived class, they are destroyed before the
    // members of DevServiceTest.
    std::unique_ptr<RawClient> teacher;
    std::unique_ptr<RawClient> parent;
};

} // namespace

// Runs the contact commands from the parent's side, pairing most successes with a refusal: an
// unknown phone number, a group deleted twice, and relation ids that are not in the parent's own
// book.
TEST_F(DevCodecCommandsTest, ContactOperations)
{
    QEVContactSearchProtocol search;
    search.search = QStringLiteral("13800000001");
    const auto found = call<QEVContactSearchProtocol>(*parent, 0x1207, search, 0x1208);
    EXPECT_EQ(found.guest, kTeacher);
    EXPECT_EQ(found.userName, QStringLiteral("王芳"));
    EXPECT_EQ(found.role, 1);
    EXPECT_TRUE(found.bExist);
    // A number that belongs to nobody is refused with result 1; it is not answered as a success
    // with bExist false.
    search.search = QStringLiteral("10000000000");
    refused(*parent, 0x1207, search, 0x1208);

    QEVContactQuickGroupCreateProtocol group;
    group.groupName = QStringLiteral("家长群");
    // The 0 in the list names no user, and the group must still be created from the request.
    group.contactIds = {2001, 0, 3002};
    const auto created = call<QEVContactQuickGroupCreateProtocol>(*parent, 0x1225, group, 0x1226);
    EXPECT_GT(created.groupId, 0);
    QEVContactGroupDeleteProtocol dropGroup;
    dropGroup.groupId = created.groupId;
    EXPECT_EQ(call<QEVContactGroupDeleteProtocol>(*parent, 0x1241, dropGroup, 0x1242).groupId,
              created.groupId);
    // Deleting the same group again must fail, which shows that the first deletion really removed
    // it.
    refused(*parent, 0x1241, dropGroup, 0x1242);

    // Remark names and removals name an entry of the user's own address book.
    QEVContactAliasModifyProtocol alias;
    // The first argument is the owner of the address book and the second the person listed in it,
    // so the two orders give different entries. Swapped, as in the refused attempt below, the id
    // names the teacher's entry for the parent, which the parent may not rename.
    alias.contactId = contactRelationId(kParent, kTeacher);
    alias.alias = QStringLiteral("王老师");
    const auto named = call<QEVContactAliasModifyProtocol>(*parent, 0x1245, alias, 0x1246);
    EXPECT_EQ(named.contactId, alias.contactId);
    EXPECT_EQ(named.alias, QStringLiteral("王老师"));
    alias.contactId = contactRelationId(kTeacher, kParent);
    refused(*parent, 0x1245, alias, 0x1246);

    QEVContactCustomDeleteProtocol remove;
    // User 3002 is one of the parent's preset contacts, so this also shows that an entry the user
    // never added can be removed.
    remove.contactId = contactRelationId(kParent, 3002);
    EXPECT_EQ(call<QEVContactCustomDeleteProtocol>(*parent, 0x1239, remove, 0x1240).contactId,
              remove.contactId);
    // This number is not the relation id of an entry in the parent's book, so nothing is removed
    // and the request is refused.
    remove.contactId = 56;
    refused(*parent, 0x1239, remove, 0x1240);

    QEVUserVnetProtocol vnet;
    vnet.calledId = kTeacher;
    EXPECT_TRUE(call<QEVUserVnetProtocol>(*parent, 0x1277, vnet, 0x1278).hasAuthority);
}

namespace {

//! The people of an address-book download or push, as "id:state:preset:alias".
QStringList bookOf(const QEVContactParentProtocol& book)
{
    // Teachers are listed before parents whatever their ids, and each group keeps the order of the
    // packet, so comparisons with a whole list also check the order. As an example,
    // "3003:0:0:name" is user 3003 with a request still open (state 0) who is not a preset
    // contact.
    QStringList people;
    // A list missing from the packet counts as empty. The copy returned by value_or() lives until
    // the loop ends, because the range-for binds it to a reference.
    for (const auto& t : book.teachers.value_or(QList<QEVContactParentProtocolTeacher>()))
        people << QStringLiteral("%1:%2:%3:%4").arg(t.teacherID).arg(t.teacherFriendState)
                      .arg(t.teacherPreset).arg(t.teacherAliase);
    for (const auto& p : book.parents.value_or(QList<QEVContactParentProtocolParent>()))
        people << QStringLiteral("%1:%2:%3:%4").arg(p.parentID).arg(p.parentFriendState)
                      .arg(p.parentPreset).arg(p.parentAliase);
    return people;
}

} // namespace

// A parent of another class asks to be a friend: the request reaches the addressee at once and
// in every full download until it is accepted with the relation id of that entry; then both
// are friends, not preset, in pushes and downloads. Removals and remark names show in later
// downloads.
TEST_F(DevCodecCommandsTest, FriendRequestsAcceptanceRemovalAndRemarksInTheAddressBooks)
{
    constexpr qint64 kOther = 3003; // class 102; the parent is in class 101
    std::unique_ptr<RawClient> other = signIn(kOther, QStringLiteral("parent3003"));
    // A synType of 2 asks for the whole book. Since call() drops what comes before its reply, a
    // download would also swallow a waiting 0x1224 push; each expected push is therefore read with
    // pushed() before the next download on that connection.
    const auto download = [this](RawClient& client) {
        QEVContactParentProtocol request;
        request.synType = 2;
        return bookOf(call<QEVContactParentProtocol>(client, 0x1211, request, 0x1212));
    };
    // The push carries the same body as a download reply under another command code, so one codec
    // decodes both.
    const auto pushed = [this](RawClient& client) {
        QEVContactParentProtocol push;
        std::optional<QEVMessagePacket> packet = next(client, 0x1224, 0);
        EXPECT_TRUE(packet.has_value());
        if (packet)
            push.clientUnpackImpl(*packet);
        return push;
    };
    // The preset contacts of class 101 are the starting point. The test stops if they differ,
    // because later lists are this one with user 3003 added or removed.
    ASSERT_EQ(download(*parent), (QStringList{"2001:1:1:王芳", "3002:1:1:张华爸爸"}));

    QEVContactAddRequestProtocol add;
    // In an add request, guest is the user being asked, not the one asking.
    add.guest = kParent;
    add.verifyStr = QStringLiteral("我是赵雪妈妈");
    // This reply only tells the requester that the request was taken; what the addressee gets
    // arrives separately on the parent's connection.
    call(*other, 0x1209, add, 0x1210);
    const QEVContactParentProtocol request = pushed(*parent);
    ASSERT_EQ(bookOf(request), QStringList{"3003:0:0:赵雪妈妈"});
    // This id is read from the pushed entry and reused below to accept, to rename and to remove.
    // The exact comparison just before guarantees that the push holds one person, so first() has
    // an element to return if user 3003 is listed among the parents.
    const qint64 relation = request.parents->first().parentContactID;
    EXPECT_EQ(request.parents->first().parentVerifyText, QStringLiteral("我是赵雪妈妈"));
    // The entry belongs to the addressee's book, so the parent comes first as owner and the
    // requester second.
    EXPECT_EQ(relation, contactRelationId(kParent, kOther));
    EXPECT_EQ(download(*parent),
              (QStringList{"2001:1:1:王芳", "3002:1:1:张华爸爸", "3003:0:0:赵雪妈妈"}));
    // The requester gains nobody yet.
    EXPECT_EQ(download(*other), (QStringList{"2001:1:1:王芳", "2002:1:1:陈刚"}));

    // Only the addressee accepts, with the id of the entry.
    QEVContactAddConfirmProtocol confirm;
    // This is the relation seen from the requester's side. The requester has no open request to
    // answer, so a user cannot accept on the addressee's behalf.
    confirm.contactId = contactRelationId(kOther, kParent);
    refused(*other, 0x1213, confirm, 0x1214);
    confirm.contactId = relation;
    call(*parent, 0x1213, confirm, 0x1214);
    // Accepting changes the state from 0 to 1 and leaves preset at 0, and each side is pushed the
    // other person. The requester's new entry for user 3001 appears only now, having been absent
    // from the earlier download.
    EXPECT_EQ(bookOf(pushed(*parent)), QStringList{"3003:1:0:赵雪妈妈"});
    EXPECT_EQ(bookOf(pushed(*other)), QStringList{"3001:1:0:李明妈妈"});
    EXPECT_EQ(download(*other), (QStringList{"2001:1:1:王芳", "2002:1:1:陈刚", "3001:1:0:李明妈妈"}));
    refused(*parent, 0x1213, confirm, 0x1214); // answered already
    add.guest = kOther;
    refused(*parent, 0x1209, add, 0x1210, 2); // a friend already

    QEVContactAliasModifyProtocol alias;
    alias.contactId = relation;
    alias.alias = QStringLiteral("小雪妈妈");
    // The remark name takes the place of the shown name in the parent's own downloads; the
    // relation id stays the same, so it also serves for the removal below.
    call<QEVContactAliasModifyProtocol>(*parent, 0x1245, alias, 0x1246);
    EXPECT_TRUE(download(*parent).contains(QStringLiteral("3003:1:0:小雪妈妈")));

    QEVContactCustomDeleteProtocol remove;
    remove.contactId = relation;
    // Removal works on one book only: the entry disappears for the parent, while the other side
    // still lists user 3001 as a friend.
    call<QEVContactCustomDeleteProtocol>(*parent, 0x1239, remove, 0x1240);
    EXPECT_EQ(download(*parent), (QStringList{"2001:1:1:王芳", "3002:1:1:张华爸爸"}));
    EXPECT_TRUE(download(*other).contains(QStringLiteral("3001:1:0:李明妈妈")));
}

// The changes of an address book since its last download: the login after them says so, an
// incremental download brings them alone (changed records and the relation ids dropped), and
// they stay until acknowledged by those ids. A change made while the parent is away counts too.
TEST_F(DevCodecCommandsTest, ChangesSinceTheLastDownloadComeUntilAcknowledged)
{
    constexpr qint64 kClassmate = 3002;
    constexpr qint64 kOther = 3003;
    // One change of each kind for the parent's book: user 3003 joins, the teacher gets a new name
    // and user 3002 leaves. They are written straight to the store, without any client sending a
    // command.
    const QJsonObject fixture{
        {QStringLiteral("addressBookChanges"),
         QJsonArray{QJsonObject{
             {QStringLiteral("owner"), kParent},
             {QStringLiteral("added"), QJsonArray{kOther}},
             {QStringLiteral("renamed"),
              QJsonArray{QJsonObject{{QStringLiteral("userId"), kTeacher},
                                     {QStringLiteral("name"), QStringLiteral("王丽芳")}}}},
             {QStringLiteral("removed"), QJsonArray{kClassmate}}}}}};
    QString error;
    ASSERT_TRUE(seedAddressBookChangesFromFixture(store, fixture, &error)) << qPrintable(error);
    // Signs the same parent in on a second, short-lived connection and reads the flag from the
    // login reply. The connection closes when the lambda returns, and the long-lived one goes on
    // serving the downloads.
    const auto loginAnnouncesChanges = [this] {
        RawClient client(port);
        client.send(loginRequest(kParent, QStringLiteral("demo1234"), QStringLiteral("DEV-3001")));
        std::optional<QEVMessagePacket> reply = next(client, 0x1102, 0);
        QEVUserLoginProtocol login;
        if (reply)
            login.clientUnpackImpl(*reply);
        return login.bSynSign != 0;
    };
    // The two modes used here are 1 for the changes alone and 2 for the whole book.
    const auto download = [this](qint8 synType) {
        QEVContactParentProtocol request;
        request.synType = synType;
        return call<QEVContactParentProtocol>(*parent, 0x1211, request, 0x1212);
    };
    // Acknowledgement goes by relation ids, not user ids, and the same call covers changed entries
    // and dropped ones.
    const auto acknowledge = [this](const QList<qint64>& ids) {
        QEVContactSignProtocol ack;
        ack.contactIds = ids;
        call(*parent, 0x1205, ack, 0x1206);
    };
    // The id is worked out here because a dropped contact has no record in the download any more;
    // only this relation id is sent.
    const qint64 dropped = contactRelationId(kParent, kClassmate);

    // Changes come after the first download.
    EXPECT_FALSE(loginAnnouncesChanges());
    // The seeded changes are held back until the owner has downloaded once. This first download
    // still shows the old name and user 3002, and only the login after it announces something new.
    ASSERT_EQ(bookOf(download(2)), (QStringList{"2001:1:1:王芳", "3002:1:1:张华爸爸"}));
    EXPECT_TRUE(loginAnnouncesChanges());

    const QEVContactParentProtocol changes = download(1);
    // User 3002 is missing although never named as changed in this list; the removal shows only in
    // delContactIds. User 3003 arrives as a friend who is not preset, and the teacher keeps the
    // preset mark under the new name.
    EXPECT_EQ(bookOf(changes), (QStringList{"2001:1:1:王丽芳", "3003:1:0:赵雪妈妈"}));
    EXPECT_EQ(changes.delContactIds.value_or(QList<qint64>()), QList<qint64>{dropped});
    // Either form passes, a missing list or an empty one; an incremental download just must not
    // bring public accounts.
    EXPECT_FALSE(changes.pubAccounts.has_value() && !changes.pubAccounts->isEmpty());
    // A whole download names the dropped ones too.
    const QEVContactParentProtocol whole = download(2);
    EXPECT_EQ(bookOf(whole), (QStringList{"2001:1:1:王丽芳", "3003:1:0:赵雪妈妈"}));
    EXPECT_EQ(whole.delContactIds.value_or(QList<qint64>()), QList<qint64>{dropped});

    // Acknowledged in part, the rest stays announced and downloaded.
    acknowledge({contactRelationId(kParent, kTeacher), contactRelationId(kParent, kOther)});
    EXPECT_TRUE(loginAnnouncesChanges());
    EXPECT_TRUE(bookOf(download(1)).isEmpty());
    acknowledge({dropped});
    EXPECT_FALSE(loginAnnouncesChanges());
    // The fallback list has one element, so a missing delContactIds fails this check. The reply
    // has to carry the list, and it has to be empty.
    EXPECT_TRUE(download(1).delContactIds.value_or(QList<qint64>{0}).isEmpty());

    // A friend request that is not acknowledged waits for the next sign-in's download.
    std::unique_ptr<RawClient> stranger = signIn(2002, QStringLiteral("teacher2002"));
    QEVContactAddRequestProtocol add;
    add.guest = kParent;
    add.verifyStr = QStringLiteral("我是陈老师");
    // User 2002 teaches only class 102 and is not in the parent's book, so the request creates a
    // new entry with state 0. It counts as a change until acknowledged, even though the parent is
    // connected while it is made.
    call(*stranger, 0x1209, add, 0x1210);
    EXPECT_TRUE(loginAnnouncesChanges());
    EXPECT_EQ(bookOf(download(1)), QStringList{"2002:0:0:陈刚"});
}

// The teacher is the administrator of school 10 and sees one school with its two classes and their
// contacts. The same request from the parent is refused outright; it does not return an empty
// tree.
TEST_F(DevCodecCommandsTest, AdministratorContactTreeOnlyForSchoolAdministrators)
{
    QEVMasterContactProtocol request;
    request.groupType = 1;
    const auto tree = call<QEVMasterContactProtocol>(*teacher, 0x6101, request, 0x6102);
    EXPECT_EQ(tree.groupType, 1);
    ASSERT_TRUE(tree.groups.has_value());
    ASSERT_EQ(tree.groups->size(), 1);
    const auto& school = tree.groups->first();
    EXPECT_EQ(school->schoolId, 10);
    ASSERT_TRUE(school->classes.has_value());
    ASSERT_EQ(school->classes->size(), 2);
    ASSERT_TRUE(school->classes->first()->contacts.has_value());
    EXPECT_EQ(school->classes->first()->contacts->first()->classId, kClass);
    refused(*parent, 0x6101, request, 0x6102);
}

TEST_F(DevCodecCommandsTest, SettingsRoundTrip)
{
    QEVUserPrivacyProtocol privacy;
    // The phone search switch is not set here, and the profile read back below must show it as
    // false next to the friend check that was switched on.
    privacy.bAddFriendCheck = true;
    privacy.bTeacherPhoneShow = true;
    call(*parent, 0x1235, privacy, 0x1236);
    QEVUserInfoGetProtocol info;
    info.userID = kParent;
    const auto profile = call<QEVUserInfoGetProtocol>(*parent, 0x1237, info, 0x1238);
    ASSERT_TRUE(profile.user.has_value());
    // The profile name differs from the one address books show for this user, which has a suffix
    // for the parent.
    EXPECT_EQ(profile.user->userName, QStringLiteral("李明"));
    EXPECT_TRUE(profile.bAddFriendCheck);
    EXPECT_FALSE(profile.bSearchPhoneCheck);
    EXPECT_EQ(profile.role, 2);
    ASSERT_TRUE(profile.parentInfos.has_value());
    EXPECT_EQ(profile.parentInfos->first().classId, kClass);
    // The same command describes a teacher through teachInfos, one entry for each of the two
    // classes taught, where a parent's profile has parentInfos.
    info.userID = kTeacher;
    const auto teacherProfile = call<QEVUserInfoGetProtocol>(*parent, 0x1237, info, 0x1238);
    ASSERT_TRUE(teacherProfile.teachInfos.has_value());
    EXPECT_EQ(teacherProfile.teachInfos->size(), 2);
    EXPECT_TRUE(teacherProfile.vNet);

    QEVUserInfoUpdateNewProtocol rename;
    // The type selects which part of the profile is written, 2 for the name and 1 for the picture,
    // and the reply repeats it.
    rename.type = 2;
    rename.userName = QStringLiteral("李明的妈妈");
    EXPECT_EQ(call<QEVUserInfoUpdateNewProtocol>(*parent, 0x1261, rename, 0x1262).type, 2);
    QEVUserInfoUpdateNewProtocol avatar;
    avatar.type = 1;
    // For a picture, filename holds just the extension; the service makes up the URL and ends it
    // with that extension.
    avatar.filename = QStringLiteral("webp");
    avatar.content = "RIFF....WEBP";
    const auto changed = call<QEVUserInfoUpdateNewProtocol>(*parent, 0x1261, avatar, 0x1262);
    EXPECT_TRUE(changed.avatarURL.endsWith(".webp"));
    // Reading the profile again shows both updates together, so changing the picture did not put
    // the old name back.
    info.userID = kParent;
    const auto after = call<QEVUserInfoGetProtocol>(*parent, 0x1237, info, 0x1238);
    EXPECT_EQ(after.user->userName, QStringLiteral("李明的妈妈"));
    EXPECT_EQ(after.user->avatarURL, changed.avatarURL);

    QEVSetMessageSmartSilentProtocol silent;
    silent.isSilent = 1;
    // Setting and getting this switch use one code for request and reply alike, so the same number
    // is passed twice.
    call(*parent, 0x2124, silent, 0x2124);
    EXPECT_EQ(call<QEVGetMessageSmartSilentProtocol>(*parent, 0x2122,
                                                     QEVGetMessageSmartSilentProtocol(), 0x2122)
                  .isSilent,
              1);

    QEVSafflowerCountProtocol flowers;
    flowers.parentID = kParent;
    EXPECT_EQ(call<QEVSafflowerCountProtocol>(*parent, 0x210B, flowers, 0x210C).totalCount, 45);
    QEVSafflowerRecordsProtocol records;
    // With 45 flowers in total, starting at position 40 leaves 45 - 40 = 5 records. The reply's
    // length is the number returned, not the 20 asked for.
    records.length = 20;
    records.position = 40;
    records.parentID = kParent;
    const auto page = call<QEVSafflowerRecordsProtocol>(*parent, 0x210D, records, 0x210E);
    EXPECT_EQ(page.length, 5);
    ASSERT_TRUE(page.contents.has_value());
    EXPECT_TRUE(page.contents->at(0).contains(QStringLiteral("小红花")));

    QEVCourseTableUpdateProtocol update;
    update.classID = kClass;
    // The table travels as JSON text, an array of days that each hold an array of lessons; this
    // one has a single day with two lessons. It must come back to the parent character for
    // character.
    update.courseTable = QStringLiteral("[[\"语文\",\"数学\"]]");
    call(*teacher, 0x1129, update, 0x1130);
    refused(*parent, 0x1129, update, 0x1130);
    QEVCourseTableSearchProtocol course;
    course.classID = kClass;
    const auto table = call<QEVCourseTableSearchProtocol>(*parent, 0x1127, course, 0x1128);
    EXPECT_EQ(table.classID, kClass);
    EXPECT_EQ(table.courseTable, update.courseTable);
}

// A user who switched the phone search off is found by nobody. A profile's privacy switches go to
// its user alone, the child's classes and the teaching records to the people who share a class
// with its user; anyone else signed in sees the name and the pictures only.
TEST_F(DevCodecCommandsTest, PhoneSearchAndProfilesKeepWhatIsPrivate)
{
    QEVContactSearchProtocol search;
    search.search = QStringLiteral("13900000003");
    // The lookup works before the switch is changed, so the refusals that follow are caused by the
    // switch and not by an unknown number.
    EXPECT_EQ(call<QEVContactSearchProtocol>(*parent, 0x1207, search, 0x1208).guest, 3003);
    auto hidden = signIn(3003, QStringLiteral("parent3003"));
    QEVUserPrivacyProtocol privacy;
    privacy.bAddFriendCheck = true; // and not to be found by phone
    call(*hidden, 0x1235, privacy, 0x1236);
    for (RawClient* asker : {parent.get(), teacher.get()}) // the teacher shares class 102
        refused(*asker, 0x1207, search, 0x1208);

    // One row is a profile request and what it may reveal. The classes number is checked against
    // both parentInfos and childClassInfos, and switches tells whether the friend check may be
    // seen.
    struct Case {
        RawClient* asker;
        qint64 user;
        bool switches;
        qsizetype classes;
        qsizetype teaching;
    };
    // User 2001 shares class 102 with user 3003 and so sees the child's class, but not the
    // switches. The parent shares only class 101 with user 2001, yet gets both teaching records:
    // sharing one class opens the whole list.
    const Case cases[] = {
        {hidden.get(), 3003, true, 1, 0},   // the own profile
        {teacher.get(), 3003, false, 1, 0}, // a teacher of the child's class
        {parent.get(), 3003, false, 0, 0},  // a parent of another class
        {parent.get(), kTeacher, false, 0, 2},
        {parent.get(), 2002, false, 0, 0}, // teaches another class only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        QEVUserInfoGetProtocol info;
        info.userID = c.user;
        const auto profile = call<QEVUserInfoGetProtocol>(*c.asker, 0x1237, info, 0x1238);
        ASSERT_TRUE(profile.user.has_value());
        EXPECT_EQ(profile.user->userId, c.user);
        EXPECT_FALSE(profile.user->userName.isEmpty());
        // User 3003 has the friend check on, so false in the rows where others ask means the value
        // was withheld, not that it was off.
        EXPECT_EQ(profile.bAddFriendCheck, c.switches);
        EXPECT_EQ(profile.parentInfos.value_or(QList<QEVParentClassInfo>()).size(), c.classes);
        EXPECT_EQ(profile.childClassInfos.value_or(QStringList()).size(), c.classes);
        EXPECT_EQ(profile.teachInfos.value_or(QList<QEVTeachInfo>()).size(), c.teaching);
    }
}

// Follows one topic from publishing to deletion: the class is notified, a comment reaches the
// topic's author, a like is added and taken back, and the home page and the topic count show what
// remains. The topic and comment ids gained early on are used by the later steps.
TEST_F(DevCodecCommandsTest, BoardTopicsCommentsLikesAndTheirNotices)
{
    QEVForumPublishTopicProtocol publish;
    publish.forumId = kClass;
    publish.text = QStringLiteral("今天春游");
    // Suffixes and picture bytes are parallel lists, so the first suffix belongs to the first
    // picture.
    publish.imageSuffixs = {QStringLiteral("webp")};
    publish.image = {QByteArray("RIFF....WEBP")};
    call(*teacher, 0x4105, publish, 0x4106);
    auto topicNotice = next(*parent, 0x4128, 0);
    ASSERT_TRUE(topicNotice);
    QEVNoticeForumTopicProtocol pushed;
    pushed.clientUnpackImpl(*topicNotice);
    EXPECT_EQ(pushed.forumID, kClass);
    // The publish reply was not decoded above, so the id comes from the notice sent to the parent.
    // The notice has to be read before the parent's next call, which would otherwise drop it.
    const qint64 topicId = pushed.topicID;

    QEVForumBrowseProtocol browse;
    browse.forumId = kClass;
    browse.mode = 1;
    const auto changes = call<QEVForumBrowseProtocol>(*parent, 0x4103, browse, 0x4104);
    ASSERT_TRUE(changes.topics.has_value());
    EXPECT_EQ(changes.topics->first()->aId, topicId);
    // An oper of 1 marks a new topic among the changes; the deleted comment further down comes
    // with 2.
    EXPECT_EQ(changes.topics->first()->oper, 1);

    QEVForumPublishCommentProtocol comment;
    comment.forumId = kClass;
    comment.topicId = topicId;
    comment.text = QStringLiteral("好开心");
    const qint64 commentId =
        call<QEVForumPublishCommentProtocol>(*parent, 0x4107, comment, 0x4108).commentId;
    EXPECT_GT(commentId, 0);
    // The comment is announced to the teacher, who wrote the topic. The notice names the comment
    // and its author, and also says that the topic has a picture.
    auto commentNotice = next(*teacher, 0x4127, 0);
    ASSERT_TRUE(commentNotice);
    QEVNoticeForumCommentProtocol noticed;
    noticed.clientUnpackImpl(*commentNotice);
    ASSERT_TRUE(noticed.notice);
    EXPECT_EQ(noticed.notice->replyID, commentId);
    EXPECT_EQ(noticed.notice->followerID, kParent);
    EXPECT_EQ(noticed.notice->topicWithGfx, 1);

    QEVForumPublishLikeProtocol like;
    like.forumid = kClass;
    like.topicid = topicId;
    call(*parent, 0x4109, like, 0x4110);

    QEVForumGetTopicProtocol get;
    // No topic has the second id. It is left out of the reply without failing the request, so the
    // list holds one topic.
    get.topicIds = {topicId, 999999};
    const auto full = call<QEVForumGetTopicProtocol>(*parent, 0x4121, get, 0x4122);
    ASSERT_TRUE(full.topics.has_value());
    ASSERT_EQ(full.topics->size(), 1);
    const auto& topic = *full.topics->first();
    EXPECT_EQ(topic.content(), publish.text);
    EXPECT_EQ(topic.imgUrl.size(), 1);
    EXPECT_EQ(topic.authorName, QStringLiteral("王芳"));
    EXPECT_TRUE(topic.time.isValid());
    ASSERT_EQ(topic.comments().size(), 1);
    EXPECT_EQ(topic.comments().first()->content, comment.text);
    ASSERT_EQ(topic.likes.size(), 1);
    EXPECT_EQ(topic.likes.first()->author, kParent);
    EXPECT_EQ(topic.forumId, kClass);

    QEVForumCancelLikeProtocol unlike;
    unlike.topicid = topicId;
    call(*parent, 0x4131, unlike, 0x4132);
    QEVForumDeleteCommentProtocol dropComment;
    dropComment.commentId = commentId;
    // The parent may delete the comment because it is their own; the teacher's topic just below is
    // not, so that deletion is refused.
    call(*parent, 0x4113, dropComment, 0x4114);
    QEVForumDeletePublishProtocol dropTopic;
    dropTopic.topicId = topicId;
    refused(*parent, 0x4111, dropTopic, 0x4112);

    QEVForumHomepageProtocol page;
    page.forumIds = {kClass};
    page.mode = 1;
    page.userId = kTeacher;
    const auto own = call<QEVForumHomepageProtocol>(*parent, 0x4115, page, 0x4116);
    ASSERT_TRUE(own.topics.has_value());
    // The deleted comment is still listed, marked with oper 2, so a client that already holds it
    // can learn that it is gone.
    ASSERT_EQ(own.topics->first()->comments().size(), 1);
    EXPECT_EQ(own.topics->first()->comments().first()->oper, 2);

    QEVHomePageTopicCountProtocol count;
    count.userId = kTeacher;
    // The count is still 1 because the parent's attempt to delete the topic was refused. It falls
    // to 0 only after the author deletes it.
    EXPECT_EQ(call<QEVHomePageTopicCountProtocol>(*parent, 0x1259, count, 0x1260).topicCount, 1);
    call(*teacher, 0x4111, dropTopic, 0x4112);
    EXPECT_EQ(call<QEVHomePageTopicCountProtocol>(*parent, 0x1259, count, 0x1260).topicCount, 0);

    // The class board's cover is changed by the teacher, while the parent changes the cover of
    // their own home page, a request that names no board.
    QEVForumChangeBGImageProtocol cover;
    cover.forumId = kClass;
    cover.imageSuffix = QStringLiteral("webp");
    call(*teacher, 0x4117, cover, 0x4118);
    QEVForumChangeHomepageBGImageProtocol homeCover;
    homeCover.imageSuffix = QStringLiteral("webp");
    homeCover.image = "RIFF";
    call(*parent, 0x4125, homeCover, 0x4126);
}

// Stores three items, each sent twice, then checks that pages run from the newest to the oldest
// and that the last id of a page leads to the next one.
TEST_F(DevCodecCommandsTest, FavouritesPageNewestFirst)
{
    for (const char* text : {"第一条", "第二条", "第三条"}) {
        QEVUserAddFavoriteProtocol add;
        add.authorId = kTeacher;
        add.authorName = QStringLiteral("王芳");
        add.type = 1;
        add.content = QStringLiteral("{\"text\":\"%1\"}").arg(QString::fromUtf8(text));
        EXPECT_GT(call<QEVUserAddFavoriteProtocol>(*parent, 0x1273, add, 0x1274).favoriteID, 0);
        // The same item again is answered below 1 and not stored twice; another author's is new.
        EXPECT_LT(call<QEVUserAddFavoriteProtocol>(*parent, 0x1273, add, 0x1274).favoriteID, 1);
    }
    // The text equals the third item's and only the author differs, so it is stored as a separate
    // favourite. It is removed again at once, leaving exactly three items for the paging checks.
    QEVUserAddFavoriteProtocol other;
    other.authorId = kTeacher + 1;
    other.authorName = QStringLiteral("李老师");
    other.type = 1;
    other.content = QStringLiteral("{\"text\":\"第三条\"}");
    const qint64 otherId =
        call<QEVUserAddFavoriteProtocol>(*parent, 0x1273, other, 0x1274).favoriteID;
    ASSERT_GT(otherId, 0);
    QEVUserDelFavoriteProtocol dropOther;
    dropOther.favoriteIDs = {otherId};
    call(*parent, 0x1275, dropOther, 0x1276);
    QEVUserGetFavoriteListProtocol list;
    // Two of the three items fit, the third and then the second, and the newest comes first.
    list.pageSize = 2;
    const auto first = call<QEVUserGetFavoriteListProtocol>(*parent, 0x1271, list, 0x1272);
    ASSERT_TRUE(first.favorites.has_value());
    ASSERT_EQ(first.favorites->size(), 2);
    EXPECT_TRUE(first.favorites->first()->content.contains(QStringLiteral("第三条")));

    QEVUserDelFavoriteProtocol remove;
    // The newest item is removed between two pages. The next page starts from the id of the second
    // item, so this must not shift it: only the first item is older, which gives a size of 1.
    remove.favoriteIDs = {first.favorites->first()->favoriteID};
    call(*parent, 0x1275, remove, 0x1276);
    list.favoriteID = first.favorites->last()->favoriteID;
    const auto rest = call<QEVUserGetFavoriteListProtocol>(*parent, 0x1271, list, 0x1272);
    ASSERT_TRUE(rest.favorites.has_value());
    EXPECT_EQ(rest.favorites->size(), 1);
    // An id of 0 starts again from the newest. The second and first items remain, so one page
    // holds them both.
    list.favoriteID = 0;
    const auto again = call<QEVUserGetFavoriteListProtocol>(*parent, 0x1271, list, 0x1272);
    EXPECT_EQ(again.favorites->size(), 2);
}

TEST_F(DevCodecCommandsTest, AdministratorNoticesArePushedAndPaged)
{
    QEVSendNoticeMessageProtocol send;
    // The receivers are JSON text inside a string field, and the line breaks and spaces in it must
    // not matter. Class 101 is the parent's class, which is why the push arrives on the parent's
    // connection.
    send.receiverIDs = QStringLiteral("{\n    \"classes\": [101]\n}");
    send.schoolId = 10;
    send.text = QStringLiteral("周五下午放假");
    call(*teacher, 0x6103, send, 0x6104);
    auto push = next(*parent, 0x6107, 0);
    ASSERT_TRUE(push);
    QEVPushMessageProtocol pushed;
    pushed.clientUnpackImpl(*push);
    ASSERT_TRUE(pushed.messages.has_value());
    EXPECT_EQ(pushed.messages->first()->mContent, send.text);
    EXPECT_EQ(pushed.messages->first()->mSenderId, kTeacher);
    // Sending needs an administrator, so the parent is refused although they belong to the class
    // named.
    refused(*parent, 0x6103, send, 0x6104);

    const auto received =
        call<QEVNoticeMessageListProtocol>(*parent, 0x6105, QEVNoticeMessageListProtocol(), 0x6106);
    ASSERT_TRUE(received.messages.has_value());
    EXPECT_EQ(received.messages->first()->content, send.text);
    EXPECT_EQ(received.messages->first()->authorName, QStringLiteral("王芳"));
    EXPECT_TRUE(received.messages->first()->time.isValid());
    // Received and sent notices are separate lists: the notice shows among the teacher's sent ones
    // and among those the parent received.
    const auto sent = call<QEVNoticeSendedMessageProtocol>(
        *teacher, 0x6109, QEVNoticeSendedMessageProtocol(), 0x6110);
    ASSERT_TRUE(sent.messages.has_value());
    EXPECT_EQ(sent.messages->size(), 1);
    const auto none = call<QEVNoticeSendedMessageProtocol>(
        *parent, 0x6109, QEVNoticeSendedMessageProtocol(), 0x6110);
    // With nothing sent, the decoded reply has no list at all, not an empty one.
    EXPECT_FALSE(none.messages.has_value());
}

TEST_F(DevCodecCommandsTest, FixtureNoticesWithPicturesBannedWordsAndCourseTables)
{
    QString error;
    const auto fixture = DevStore::readFixture(falen::test::schoolFixturePath(), &error);
    // The notices and tables go straight into the store while both clients are already signed in,
    // so no pushes are expected; the pages below are read on request.
    ASSERT_TRUE(seedNoticesFromFixture(store, *fixture, &error)) << qPrintable(error);
    ASSERT_TRUE(seedCourseTablesFromFixture(store, *fixture, &error)) << qPrintable(error);

    // Newest first; picture pairs in order.
    const auto page =
        call<QEVNoticeMessageListProtocol>(*parent, 0x6105, QEVNoticeMessageListProtocol(), 0x6106);
    ASSERT_TRUE(page.messages.has_value());
    // Four notices reach the parent. By index, the first has one picture, the second none and the
    // third two. Thumbnails and full pictures are parallel lists matched by position.
    ASSERT_EQ(page.messages->size(), 4);
    const QEVMasterMessage& newest = *page.messages->first();
    EXPECT_EQ(newest.imgCount, 1);
    EXPECT_EQ(newest.thumbUrl, QStringList{QStringLiteral("/pictures/holiday-calendar-thumb.jpg")});
    EXPECT_EQ(newest.imgUrl, QStringList{QStringLiteral("/pictures/holiday-calendar.jpg")});
    EXPECT_EQ(page.messages->at(2)->imgUrl.size(), 2);
    EXPECT_TRUE(page.messages->at(1)->imgUrl.isEmpty());
    QEVNoticeMessageListProtocol older;
    // A mode of 2 asks for notices older than msgId. Starting from index 1 of the four, indexes 2
    // and 3 remain, hence two.
    older.mode = 2;
    older.msgId = page.messages->at(1)->messageId;
    const auto rest = call<QEVNoticeMessageListProtocol>(*parent, 0x6105, older, 0x6106);
    ASSERT_TRUE(rest.messages.has_value());
    EXPECT_EQ(rest.messages->size(), 2);

    // A banned word is refused with result 3, naming the word; nothing is kept.
    QEVSendNoticeMessageProtocol send;
    send.receiverIDs = QStringLiteral("{}");
    send.schoolId = 10;
    send.text = QStringLiteral("含有违禁词的通知");
    // The packet is sent by hand because call() expects result 0 and refused() throws the refusal
    // away, while this check needs the text that follows the result code.
    QEVMessagePacket packet = RawClient::request(0x6103);
    send.clientPackImpl(packet);
    teacher->send(packet);
    auto refusal = next(*teacher, 0x6104, 3);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->readUTF8String(), QStringLiteral("违禁词"));
    const auto after =
        call<QEVNoticeMessageListProtocol>(*parent, 0x6105, QEVNoticeMessageListProtocol(), 0x6106);
    // The parent still sees the four seeded notices, so the refused one was not stored.
    EXPECT_EQ(after.messages->size(), 4);

    // Class 101 has a table of 7 days of 9 lessons; class 102 none.
    QEVCourseTableSearchProtocol course;
    course.classID = kClass;
    const auto table = call<QEVCourseTableSearchProtocol>(*parent, 0x1127, course, 0x1128);
    const QJsonArray days = QJsonDocument::fromJson(table.courseTable.toUtf8()).array();
    ASSERT_EQ(days.size(), 7);
    EXPECT_EQ(days.at(0).toArray().size(), 9);
    EXPECT_EQ(days.at(0).toArray().at(0).toString(), QStringLiteral("语文"));
    // A class without a table is answered with an empty JSON array and result 0. The teacher asks
    // here because the parent does not belong to class 102 and would be refused.
    course.classID = 102;
    EXPECT_EQ(call<QEVCourseTableSearchProtocol>(*teacher, 0x1127, course, 0x1128).courseTable,
              QStringLiteral("[]"));
}

// Traces one message from parent to teacher and its quick reply back, then reads the sender's
// status list and deletes the message.
TEST_F(DevCodecCommandsTest, QuickReplyReachesTheSenderAndShowsInTheMassStatus)
{
    QEVSendMessageProtocol message;
    message.clientMessageID = 1;
    message.receiverIDs = {kTeacher};
    message.contentType = 1;
    message.content = QStringLiteral("老师好").toUtf8();
    message.msgtype = 2;
    const auto sent = call<QEVSendMessageProtocol>(*parent, 0x2101, message, 0x2102);
    ASSERT_TRUE(sent.terminateMessageIDs.has_value());
    auto push = next(*teacher, 0x2103, 0);
    ASSERT_TRUE(push);
    QEVPushMessageProtocol received;
    received.clientUnpackImpl(*push);
    ASSERT_TRUE(received.messages.has_value());

    QEVReplyMessageProtocol reply;
    // The teacher replies with the originate id found in the push, and the parent later asks for
    // the status with the originate id from the send reply. Both have to lead to the same message,
    // or the status would not show the reply.
    reply.messageID = received.messages->first()->mOriginateMessageID();
    reply.content = QStringLiteral("收到");
    EXPECT_EQ(call<QEVReplyMessageProtocol>(*teacher, 0x2116, reply, 0x2117).messageID,
              reply.messageID);
    EXPECT_TRUE(next(*parent, 0x2118, 0));

    QEVMassMessageStatusProtocol status;
    status.messageID = sent.originateMessageID;
    const auto states = call<QEVMassMessageStatusProtocol>(*parent, 0x2119, status, 0x211A);
    ASSERT_TRUE(states.status.has_value());
    // The status has an entry for the receiver with the reply flag and the reply's text. The
    // message had one receiver, so the first entry is the teacher's.
    EXPECT_EQ(states.status->first().receiver, kTeacher);
    EXPECT_EQ(states.status->first().isReply, 1);
    EXPECT_EQ(states.status->first().content, reply.content);

    QEVDeleteMessageProtocol remove;
    remove.originateMessageIDs = {sent.originateMessageID};
    remove.sessions = {{0, 4}};
    const auto removed = call<QEVDeleteMessageProtocol>(*parent, 0x211B, remove, 0x211C);
    ASSERT_TRUE(removed.originateResults.has_value());
    // The fallback of -1 makes a missing id fail, so the message must be listed with result 0. No
    // terminate ids were sent, hence no such list comes back, and the one session named gives one
    // result.
    EXPECT_EQ(removed.originateResults->value(sent.originateMessageID, -1), 0);
    EXPECT_FALSE(removed.terminateResults.has_value());
    ASSERT_TRUE(removed.sessionResults.has_value());
    EXPECT_EQ(removed.sessionResults->size(), 1);
}

TEST_F(DevCodecCommandsTest, UnaskedPushesDecodeWithTheClientsCodecs)
{
    // The pushes in this test are started by calling the service directly, with no client request
    // before them. They still carry a result code of 0, which next() reads before the codec takes
    // over.
    pushAppMessage(service, kParent, QByteArray("{\"app\":\"study\"}"));
    auto app = next(*parent, 0x7101, 0);
    ASSERT_TRUE(app);
    QEVPushAppMessageProtocol appMessage;
    appMessage.clientUnpackImpl(*app);
    EXPECT_EQ(appMessage.receiver, kParent);
    EXPECT_EQ(appMessage.content, QByteArray("{\"app\":\"study\"}"));

    DevMessageRecord record;
    record.messageId = 5;
    record.senderId = kTeacher;
    record.kind = 4;
    record.length = 7;
    record.timeMs = 1'500;
    record.content = "voice.amr";
    // The 1 and the 2 must come out as session type and session index, and the record's length and
    // content have to survive the trip unchanged.
    pushCloudPreview(service, kParent, 1, 2, {record});
    auto preview = next(*parent, 0x2115, 0);
    ASSERT_TRUE(preview);
    QEVSyncCloudMessageProtocol page;
    page.clientUnpackImpl(*preview);
    EXPECT_EQ(page.sessionType, 1);
    EXPECT_EQ(page.sessionIndex, 2);
    ASSERT_TRUE(page.messages.has_value());
    EXPECT_EQ(page.messages->first()->length, 7);
    EXPECT_EQ(page.messages->first()->mContent, "voice.amr");
}

// The service lets people into their own classes only, as the real one does: every read and
// write of a class's board, chat, course table, a parent's red flowers and a school's notices is
// refused to someone outside it, and the same request inside it is answered.
TEST_F(DevCodecCommandsTest, ClassesAndSchoolsAreOpenToTheirMembersOnly)
{
    constexpr qint64 kOtherClass = 102; // no class of the fixture parent kParent
    constexpr qint64 kOtherParent = 3003;
    const auto otherTeacher = signIn(2002, QStringLiteral("teacher2002")); // of class 102 only
    const auto otherParent = signIn(kOtherParent, QStringLiteral("parent3003"));
    // Builds a request without sending it, so the table below can hold both requests of a row
    // before the loop sends the first one.
    const auto packed = [](qint16 command, const QEVProtocol& codec) {
        QEVMessagePacket packet = RawClient::request(command);
        codec.clientPackImpl(packet);
        return packet;
    };
    // Publishes as a member of the board and then browses it, taking the first topic as the
    // newest. It returns 0 when the page is empty, and the assertions below stop the test in that
    // case.
    const auto newestTopic = [&](RawClient& client, qint64 forum) {
        QEVForumPublishTopicProtocol publish;
        publish.forumId = forum;
        publish.text = QStringLiteral("班级通知");
        call(client, 0x4105, publish, 0x4106);
        QEVForumBrowseProtocol browse;
        browse.forumId = forum;
        browse.mode = 1;
        const auto page = call<QEVForumBrowseProtocol>(client, 0x4103, browse, 0x4104);
        return page.topics && !page.topics->isEmpty() ? page.topics->first()->aId : qint64(0);
    };
    const qint64 ownTopic = newestTopic(*parent, kClass);
    const qint64 otherTopic = newestTopic(*otherParent, kOtherClass);
    ASSERT_GT(ownTopic, 0);
    ASSERT_GT(otherTopic, 0);

    const auto browse = [&](qint64 forum) {
        QEVForumBrowseProtocol c;
        c.forumId = forum;
        c.mode = 1;
        return packed(0x4103, c);
    };
    const auto getTopic = [&](qint64 topic) {
        QEVForumGetTopicProtocol c;
        c.topicIds = {topic};
        return packed(0x4121, c);
    };
    const auto publish = [&](qint64 forum) {
        QEVForumPublishTopicProtocol c;
        c.forumId = forum;
        c.text = QStringLiteral("你好");
        return packed(0x4105, c);
    };
    const auto comment = [&](qint64 topic) {
        QEVForumPublishCommentProtocol c;
        c.forumId = kClass; // the board named never opens another board's topic
        c.topicId = topic;
        c.text = QStringLiteral("赞");
        return packed(0x4107, c);
    };
    const auto like = [&](qint64 topic) {
        QEVForumPublishLikeProtocol c;
        c.forumid = kClass;
        c.topicid = topic;
        return packed(0x4109, c);
    };
    const auto cover = [&](qint64 forum) {
        QEVForumChangeBGImageProtocol c;
        c.forumId = forum;
        c.imageSuffix = QStringLiteral("webp");
        return packed(0x4117, c);
    };
    // The page asked for is that of user 2001, who belongs to both classes, so only the board's
    // class can decide between refusal and answer.
    const auto homepage = [&](qint64 forum) {
        QEVForumHomepageProtocol c;
        c.forumIds = {forum};
        c.mode = 1;
        c.userId = kTeacher;
        return packed(0x4115, c);
    };
    // With receiverType 1 the receiver list holds a class id, not user ids.
    const auto classMessage = [&](qint64 classId) {
        QEVSendMessageProtocol c;
        c.clientMessageID = 7;
        c.receiverType = 1;
        c.receiverIDs = {classId};
        c.contentType = 1;
        c.content = QByteArray("大家好");
        c.sessionType = 1;
        return packed(0x2101, c);
    };
    const auto flowers = [&](qint64 parentId) {
        QEVSafflowerCountProtocol c;
        c.parentID = parentId;
        return packed(0x210B, c);
    };
    const auto flowerRecords = [&](qint64 parentId) {
        QEVSafflowerRecordsProtocol c;
        c.length = 10;
        c.parentID = parentId;
        return packed(0x210D, c);
    };
    const auto courseTable = [&](qint64 classId) {
        QEVCourseTableSearchProtocol c;
        c.classID = classId;
        return packed(0x1127, c);
    };
    const auto editCourseTable = [&](qint64 classId) {
        QEVCourseTableUpdateProtocol c;
        c.classID = classId;
        c.courseTable = QStringLiteral("[[\"数学\"]]");
        return packed(0x1129, c);
    };
    // The receivers are the same for both schools, so only the school id makes the difference: the
    // teacher administers 10 and not 11.
    const auto notice = [&](qint64 school) {
        QEVSendNoticeMessageProtocol c;
        c.receiverIDs = QStringLiteral("{\"classes\": [101]}");
        c.schoolId = school;
        c.text = QStringLiteral("放假通知");
        return packed(0x6103, c);
    };

    struct Attempt {
        RawClient* client;
        QEVMessagePacket packet;
    };
    // A row pairs a request from outside a class or school with the same kind of request from
    // inside. Both are answered under one reply code, with result 1 for the first and 0 for the
    // second.
    struct Case {
        const char* what;
        qint16 reply;
        Attempt outside;
        Attempt inside;
    };
    // Most rows keep the client and change the target. In the row for red flowers asked by a
    // teacher the target stays and the client changes: user 2002 teaches only class 102 and is
    // refused for the parent in 101, while user 2001 is answered. The course table edit lets user
    // 2002 write to 102 but not to 101.
    const Case cases[] = {
        {"browse", 0x4104, {parent.get(), browse(kOtherClass)}, {parent.get(), browse(kClass)}},
        {"get topic", 0x4122, {parent.get(), getTopic(otherTopic)},
         {parent.get(), getTopic(ownTopic)}},
        {"publish", 0x4106, {parent.get(), publish(kOtherClass)}, {parent.get(), publish(kClass)}},
        {"comment", 0x4108, {parent.get(), comment(otherTopic)}, {parent.get(), comment(ownTopic)}},
        {"like", 0x4110, {parent.get(), like(otherTopic)}, {parent.get(), like(ownTopic)}},
        {"cover", 0x4118, {parent.get(), cover(kOtherClass)}, {teacher.get(), cover(kClass)}},
        {"home page", 0x4116, {parent.get(), homepage(kOtherClass)},
         {parent.get(), homepage(kClass)}},
        {"class message", 0x2102, {parent.get(), classMessage(kOtherClass)},
         {parent.get(), classMessage(kClass)}},
        {"course table", 0x1128, {parent.get(), courseTable(kOtherClass)},
         {parent.get(), courseTable(kClass)}},
        {"red flowers", 0x210C, {parent.get(), flowers(kOtherParent)},
         {parent.get(), flowers(kParent)}},
        {"red flower records", 0x210E, {parent.get(), flowerRecords(kOtherParent)},
         {parent.get(), flowerRecords(kParent)}},
        {"red flowers by a teacher", 0x210C, {otherTeacher.get(), flowers(kParent)},
         {teacher.get(), flowers(kParent)}},
        {"course table edit", 0x1130, {otherTeacher.get(), editCourseTable(kClass)},
         {otherTeacher.get(), editCourseTable(kOtherClass)}},
        {"school notice", 0x6104, {teacher.get(), notice(11)}, {teacher.get(), notice(10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.outside.client->send(c.outside.packet);
        std::optional<QEVMessagePacket> refusal;
        // Skips packets of other commands as next() does. A match leaves the packet just after its
        // command code with the result still unread, so the result can be examined before the
        // text.
        for (int i = 0; i < 50 && !refusal; ++i) {
            refusal = c.outside.client->next();
            if (!refusal)
                break;
            if (refusal->readShort() != c.reply)
                refusal.reset();
        }
        EXPECT_TRUE(refusal.has_value());
        if (refusal) {
            const qint16 result = refusal->readShort();
            EXPECT_EQ(result, 1);
            // The text is read only after a refusal, since the body of a successful reply holds
            // other fields.
            if (result == 1) {
                EXPECT_EQ(refusal->readUTF8String(), QStringLiteral("没有权限"));
            }
        }
        // The inside request follows the refusal, in most rows on the same connection, so a
        // refusal must not end the session.
        c.inside.client->send(c.inside.packet);
        EXPECT_TRUE(next(*c.inside.client, c.reply, 0));
    }

    // Nothing refused was written: the other class's topic has no comment or like from us, and
    // its board holds only its own member's topic.
    QEVForumGetTopicProtocol get;
    // The parent of class 102 looks, because the topic can be read only by members of its class.
    get.topicIds = {otherTopic};
    const auto seen = call<QEVForumGetTopicProtocol>(*otherParent, 0x4121, get, 0x4122);
    ASSERT_TRUE(seen.topics.has_value());
    EXPECT_TRUE(seen.topics->first()->comments().isEmpty());
    EXPECT_TRUE(seen.topics->first()->likes.isEmpty());
    QEVHomePageTopicCountProtocol count;
    count.userId = kParent;
    // The count depends on who asks. User 3003 shares no class with the parent and would see only
    // a topic that had slipped into board 102, so 0 shows the refused publish left nothing.
    EXPECT_EQ(call<QEVHomePageTopicCountProtocol>(*otherParent, 0x1259, count, 0x1260).topicCount,
              0);
    // The teacher sees the parent's topics on board 101: the one published at the start and the
    // one from the publish row's inside request, 1 + 1 = 2.
    EXPECT_EQ(call<QEVHomePageTopicCountProtocol>(*teacher, 0x1259, count, 0x1260).topicCount, 2);
}

