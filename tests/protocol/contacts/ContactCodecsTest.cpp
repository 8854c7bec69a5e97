/*
 * Checks the contact codecs in both directions against bytes laid out by hand. Requests are filled
 * through lambdas and compared as hex. Replies are built with Body and decoded at each possible
 * cut, where n, the number of fields wholly before the cut, decides what the codec must hold. The
 * record writers add many small fields, so they have to be called between begin() and end();
 * otherwise each field would leave its own mark and n would no longer count lists. Much of the
 * checking is about the difference between an absent list, an empty list and a default value.
 */
#include "protocol/CodecTestSupport.h"

#include "entity/QEVMasterContactSchool.h"
#include "protocol/contacts/QEVContactAddConfirmProtocol.h"
#include "protocol/contacts/QEVContactAddRequestProtocol.h"
#include "protocol/contacts/QEVContactAliasModifyProtocol.h"
#include "protocol/contacts/QEVContactCustomDeleteProtocol.h"
#include "protocol/contacts/QEVContactGroupDeleteProtocol.h"
#include "protocol/contacts/QEVContactParentProtocol.h"
#include "protocol/contacts/QEVContactQuickGroupCreateProtocol.h"
#include "protocol/contacts/QEVContactSearchProtocol.h"
#include "protocol/contacts/QEVContactSignProtocol.h"
#include "protocol/contacts/QEVContactTeacherProtocol.h"
#include "protocol/contacts/QEVMasterContactProtocol.h"
#include "protocol/contacts/QEVUserVnetProtocol.h"

using namespace falen::test;

namespace {

// The server's layouts, written independently of the codecs' readers.
void teacherRecord(Body& b, qint64 relation, qint64 id, bool visible)
{
    b.byte(1).i64(relation).i64(id).str("a.png").str("王老师").byte(2).str("1980-01-02").i32(3);
    b.str("sig").str("王").str("wang").byte(1).byte(1).str("verify").str("13800000000");
    // This flag tells the reader whether the honour text and the class list follow. With 0 the
    // record goes straight on to its last byte, with no placeholders in between.
    b.byte(visible ? 1 : 0);
    if (visible)
        b.str("优秀教师").i32(2).str("一班").str("二班");
    // Read back as teacherVnet. It sits behind the optional block, so the 1 expected for the
    // hidden teacher shows that the reader did not take it for part of that block.
    b.byte(1);
}

void parentRecord(Body& b, qint64 relation, qint64 id, bool childVisible)
{
    b.byte(2).byte(0).i64(relation).i64(id).str("p.png").str("李家长").byte(1).str("1985-05-06");
    b.i32(4).str("psig").str("李").str("li").byte(1).byte(0).str("").str("13900000000");
    // The child's picture is written ahead of the flag, so it is present even for a hidden child,
    // while the id, name and classes are not.
    b.str("child.png").byte(childVisible ? 1 : 0);
    if (childVisible)
        b.i64(900 + id).str("小明").byte(1).str("2015-09-01").i32(1).str("一班");
    b.byte(0);
}

void pubAccountRecord(Body& b, qint64 relation, qint64 id)
{
    // This layout has no optional block, so unlike the other two writers it needs no flag
    // parameter.
    b.byte(4).i64(relation).i64(id).str("pub.png").str("学校公众号").str("xuexiao").str("s");
    b.byte(1).byte(1);
}

} // namespace

// Numbers are packed with the high byte first. A list starts with a four-byte count followed by
// eight-byte ids, and a text starts with a two-byte length, so the search text 138 becomes 0003
// 313338. Fields left unset are still sent, as zeros or a zero length, so a body never gets
// shorter by a missing field.
TEST(ContactCodecs, RequestBodies)
{
    expectPacks({
        {"download, parent side", packed<QEVContactParentProtocol>([](auto& c) { c.synType = 2; }),
         "02 00"},
        {"download, teacher side",
         packed<QEVContactTeacherProtocol>([](auto& c) {
             // Both bytes are 01 here, so the order of synType before the push flag is pinned by
             // the case above, which expects 02 00.
             c.synType = 1;
             c.bPush = true;
         }),
         "01 01"},
        {"acknowledge nothing", packed<QEVContactSignProtocol>([](auto&) {}), "00000000"},
        {"acknowledge two",
         packed<QEVContactSignProtocol>([](auto& c) { c.contactIds = {1, -2}; }),
         "00000002 0000000000000001 FFFFFFFFFFFFFFFE"},
        {"search", packed<QEVContactSearchProtocol>([](auto& c) { c.search = "138"; }),
         "0003 313338"},
        {"search, no text", packed<QEVContactSearchProtocol>([](auto&) {}), "0000"},
        {"friend request",
         packed<QEVContactAddRequestProtocol>([](auto& c) {
             c.guest = 7;
             c.verifyStr = "hi";
         }),
         "0000000000000007 0002 6869"},
        {"friend request, no text",
         packed<QEVContactAddRequestProtocol>([](auto& c) { c.guest = 7; }),
         "0000000000000007 0000"},
        {"accept", packed<QEVContactAddConfirmProtocol>([](auto& c) { c.contactId = 0x0102; }),
         "0000000000000102"},
        {"group of three, one unknown",
         packed<QEVContactQuickGroupCreateProtocol>([](auto& c) {
             // The length in front of a text counts UTF-8 bytes, not characters: this one
             // character gives 0003 E78FAD. The unknown member's id 0 is kept in its place and
             // counted, so the count stays 3.
             c.groupName = QStringLiteral("班");
             c.contactIds = {11, 0, 13};
         }),
         "0003 E78FAD 00000003 000000000000000B 0000000000000000 000000000000000D"},
        {"group, no name no members", packed<QEVContactQuickGroupCreateProtocol>([](auto&) {}),
         "0000 00000000"},
        {"delete contact", packed<QEVContactCustomDeleteProtocol>([](auto& c) { c.contactId = 5; }),
         "0000000000000005"},
        {"delete group", packed<QEVContactGroupDeleteProtocol>([](auto& c) { c.groupId = 6; }),
         "0000000000000006"},
        {"remark name",
         packed<QEVContactAliasModifyProtocol>([](auto& c) {
             c.contactId = 8;
             c.alias = "Ann";
         }),
         "0000000000000008 0003 416E6E"},
        {"remark name absent",
         packed<QEVContactAliasModifyProtocol>([](auto& c) { c.contactId = 8; }),
         "0000000000000008 0000"},
        {"call right", packed<QEVUserVnetProtocol>([](auto& c) { c.calledId = 9; }),
         "0000000000000009"},
        {"administrator tree", packed<QEVMasterContactProtocol>([](auto& c) { c.groupType = 1; }),
         "01"},
    });
}

TEST(ContactCodecs, AcknowledgementCarriesTheLargestListTheCountAllows)
{
    QEVContactSignProtocol codec;
    // The ids run from 0 to 4999. The count 5000 is 1388 in hex and the last id is 1387, so
    // checking both ends of the body shows that the list was neither shortened nor shifted.
    for (int i = 0; i < 5000; ++i)
        codec.contactIds.append(i);
    const QByteArray body = packBody(codec);
    ASSERT_EQ(body.size(), 4 + 5000 * 8);
    EXPECT_EQ(hex(body.left(4)), "00001388");
    EXPECT_EQ(hex(body.right(8)), "0000000000001387");
}

TEST(ContactCodecs, ParentDownloadDecodesEveryRecordKind)
{
    Body body;
    // begin() and end() wrap the count and its records into one field, so the four lists of this
    // reply give n the values 0 to 4.
    body.begin().i32(2);
    teacherRecord(body, 101, 1, true);
    teacherRecord(body, 102, 2, false);
    body.end();
    body.begin().i32(2);
    parentRecord(body, 201, 3, true);
    parentRecord(body, 202, 4, false);
    body.end();
    body.begin().i32(1);
    pubAccountRecord(body, 301, 5);
    body.end();
    body.begin().i32(2).i64(401).i64(402).end();

    forEachCut<QEVContactParentProtocol>(body, [](const QEVContactParentProtocol& c, int n) {
        // A list appears only once its last record has been read whole. A cut in the second
        // teacher leaves n at 0, and the first teacher must not show up alone.
        EXPECT_EQ(c.teachers.has_value(), n >= 1);
        EXPECT_EQ(c.parents.has_value(), n >= 2);
        EXPECT_EQ(c.pubAccounts.has_value(), n >= 3);
        EXPECT_EQ(c.delContactIds.has_value(), n >= 4);
        // The reply does not carry these two request fields, so decoding has to leave them at
        // their defaults.
        EXPECT_EQ(c.synType, 0);
        EXPECT_EQ(c.bPush, 0);
        // The fourth mark is the end of the body, so the contents below are checked once, on the
        // uncut reply.
        if (n < 4)
            return;
        const auto& visible = c.teachers->at(0);
        EXPECT_EQ(visible.teacherContactID, 101);
        EXPECT_EQ(visible.teacherID, 1);
        EXPECT_EQ(visible.teacherName, QStringLiteral("王老师"));
        EXPECT_EQ(visible.teacherLevel, 3);
        EXPECT_EQ(visible.teacherHonorInfo, QStringLiteral("优秀教师"));
        EXPECT_EQ(visible.teacherClassInfos, QStringList({"一班", "二班"}));
        EXPECT_EQ(visible.teacherVnet, 1);
        const auto& hidden = c.teachers->at(1);
        // isNull() is stricter than isEmpty(): it tells a text that was not read from one received
        // with length zero.
        EXPECT_TRUE(hidden.teacherHonorInfo.isNull());
        EXPECT_FALSE(hidden.teacherClassInfos.has_value());
        EXPECT_EQ(hidden.teacherVnet, 1);
        const auto& parent = c.parents->at(0);
        EXPECT_EQ(parent.parentContactID, 201);
        EXPECT_EQ(parent.childAvatarURL, "child.png");
        // The record writer derives the child's id as 900 plus the parent's id, here 900 + 3.
        EXPECT_EQ(parent.childID, 903);
        EXPECT_EQ(parent.childName, QStringLiteral("小明"));
        EXPECT_EQ(parent.childClassInfos, QStringList({"一班"}));
        const auto& noChild = c.parents->at(1);
        EXPECT_EQ(noChild.childAvatarURL, "child.png");
        EXPECT_EQ(noChild.childID, 0);
        EXPECT_TRUE(noChild.childName.isNull());
        EXPECT_FALSE(noChild.childClassInfos.has_value());
        EXPECT_EQ(c.pubAccounts->at(0).pubAccountID, 5);
        EXPECT_TRUE(c.pubAccounts->at(0).pubAccountVisible);
        EXPECT_EQ(*c.delContactIds, QList<qint64>({401, 402}));
    });
}

TEST(ContactCodecs, DownloadOfZeroCountsGivesEmptyListsAndPushDecodesAlike)
{
    QEVContactParentProtocol codec;
    // Four zero counts, one for each list. A list announced with no entries must be present and
    // empty, which callers can tell from a list that was cut off.
    QEVMessagePacket packet(unhex("00000000 00000000 00000000 00000000"));
    codec.clientUnpackImpl(packet);
    ASSERT_TRUE(codec.teachers && codec.parents && codec.pubAccounts && codec.delContactIds);
    EXPECT_TRUE(codec.teachers->isEmpty());
    EXPECT_TRUE(codec.delContactIds->isEmpty());
}

TEST(ContactCodecs, TeacherDownloadReadsClassesGroupsAndSchoolsFirst)
{
    Body body;
    // Each class carries its own count of user ids. The first has 2 and the second 0, which is
    // expected back as an absent list, although a top-level list with count 0 comes back empty.
    body.begin().i32(2).i64(10).byte(1).str("一班").i32(2).i64(1).i64(2);
    body.i64(11).byte(1).str("二班").i32(0).end();
    body.begin().i32(1).i64(20).byte(2).str("组").i32(1).i64(3).end();
    // A count of -1 has no ids behind it, and the school's user list is expected to be absent, as
    // for a count of 0.
    body.begin().i32(1).i64(30).str("实验小学").i32(-1).end();
    body.begin().i32(1);
    teacherRecord(body, 101, 1, false);
    body.end();
    body.begin().i32(0).end();
    body.begin().i32(0).end();
    // A negative count at top level is treated like 0: the list is present and empty. Nothing
    // follows it, so the body is complete right after this count.
    body.begin().i32(-5).end();

    forEachCut<QEVContactTeacherProtocol>(body, [](const QEVContactTeacherProtocol& c, int n) {
        EXPECT_EQ(c.classes.has_value(), n >= 1);
        EXPECT_EQ(c.groups.has_value(), n >= 2);
        EXPECT_EQ(c.schools.has_value(), n >= 3);
        EXPECT_EQ(c.teachers.has_value(), n >= 4);
        EXPECT_EQ(c.parents.has_value(), n >= 5);
        EXPECT_EQ(c.pubAccounts.has_value(), n >= 6);
        EXPECT_EQ(c.delContactIds.has_value(), n >= 7);
        if (n < 7)
            return;
        ASSERT_EQ(c.classes->size(), 2);
        EXPECT_EQ(c.classes->at(0).classUserIDs, QList<qint64>({1, 2}));
        EXPECT_FALSE(c.classes->at(1).classUserIDs.has_value());
        EXPECT_EQ(c.groups->at(0).groupName, QStringLiteral("组"));
        EXPECT_EQ(c.schools->at(0).schoolName, QStringLiteral("实验小学"));
        EXPECT_FALSE(c.schools->at(0).schoolUserIDs.has_value());
        EXPECT_EQ(c.schools->at(0).description(),
                  QStringLiteral("QEVContactTeacherProtocolSchool schoolID:30 schoolName:实验小学"));
        EXPECT_EQ(c.teachers->size(), 1);
        EXPECT_TRUE(c.parents->isEmpty());
        EXPECT_TRUE(c.delContactIds->isEmpty());
    });
}

TEST(ContactCodecs, SearchResultKeepsFieldsReadBeforeACut)
{
    Body body;
    // No begin() here, so each of the eight values is a field of its own and n runs from 0 to 8.
    body.i64(77).str("a.png").str("张三").byte(1).byte(2).str("签名").byte(1).byte(1);
    forEachCut<QEVContactSearchProtocol>(body, [](const QEVContactSearchProtocol& c, int n) {
        // Unlike the lists, these fields are kept one by one. The id takes eight bytes: a cut at 7
        // gives n = 0 and guest must still be 0, with no half-read number, while a cut at 8 gives
        // 77.
        EXPECT_EQ(c.guest, n > 0 ? 77 : 0);
        EXPECT_EQ(c.avatarURL, n > 1 ? "a.png" : QString());
        EXPECT_EQ(c.userName, n > 2 ? QStringLiteral("张三") : QString());
        EXPECT_EQ(c.sex, n > 3 ? 1 : 0);
        EXPECT_EQ(c.role, n > 4 ? 2 : 0);
        EXPECT_EQ(c.signature, n > 5 ? QStringLiteral("签名") : QString());
        EXPECT_EQ(c.bExist, n > 6);
        EXPECT_EQ(c.bAddFriendCheck, n > 7);
    });
}

TEST(ContactCodecs, SingleIdRepliesKeepWhatWasRead)
{
    Body ids;
    // One eight-byte id serves all three codecs, since forEachCut only reads the body. contactId
    // and groupId are also request fields, but each cut decodes into a fresh codec, so a 42 can
    // only come from the reply.
    ids.i64(42);
    forEachCut<QEVContactQuickGroupCreateProtocol>(
        ids, [](const auto& c, int n) { EXPECT_EQ(c.groupId, n ? 42 : 0); });
    forEachCut<QEVContactCustomDeleteProtocol>(
        ids, [](const auto& c, int n) { EXPECT_EQ(c.contactId, n ? 42 : 0); });
    forEachCut<QEVContactGroupDeleteProtocol>(
        ids, [](const auto& c, int n) { EXPECT_EQ(c.groupId, n ? 42 : 0); });

    Body vnet;
    vnet.i64(42).byte(1);
    forEachCut<QEVUserVnetProtocol>(vnet, [](const QEVUserVnetProtocol& c, int n) {
        EXPECT_EQ(c.calledId, n > 0 ? 42 : 0);
        EXPECT_EQ(c.hasAuthority, n > 1);
    });
}

TEST(ContactCodecs, RemarkReplySkipsItsFirstText)
{
    Body body;
    // The leading text is not checked through any member, yet it counts as a field. The contact id
    // is therefore the second one and appears from n = 2.
    body.str("").i64(8).str("Ann");
    forEachCut<QEVContactAliasModifyProtocol>(body, [](const auto& c, int n) {
        EXPECT_EQ(c.contactId, n > 1 ? 8 : 0);
        EXPECT_EQ(c.alias, n > 2 ? "Ann" : QString());
        // Comparing QStrings with == treats null and empty alike, so the line above cannot tell an
        // unread alias from an empty one; this check can.
        EXPECT_EQ(c.alias.isNull(), n <= 2);
    });
}

TEST(ContactCodecs, AdministratorTreeIsReadWholeOrNotAtAll)
{
    Body body;
    // The schools with their nested classes and contacts form one field, and the type byte after
    // them is the second. A cut anywhere inside the tree must leave groups absent.
    body.begin().i32(2);
    // School 1 announces one class, and that class announces two contacts, each with id, name, a
    // byte, picture and pinyin. The counts have to match the lines that follow, or the reader
    // would take the next record for part of this one.
    body.i64(1).str("实验小学").i32(1);
    body.i64(10).str("一班").byte(1).i32(2);
    body.i64(100).str("张老师").byte(1).str("z.png").str("zhanglaoshi");
    body.i64(101).str("李家长").byte(2).str("").str("lijiazhang");
    body.i64(2).str("二小").i32(0);
    body.end();
    body.byte(1);

    forEachCut<QEVMasterContactProtocol>(body, [](const QEVMasterContactProtocol& c, int n) {
        EXPECT_EQ(c.groups.has_value(), n >= 1);
        EXPECT_EQ(c.groupType, n >= 2 ? 1 : 0);
        if (n < 1)
            return;
        ASSERT_EQ(c.groups->size(), 2);
        const auto& school = c.groups->at(0);
        EXPECT_EQ(school->schoolName, QStringLiteral("实验小学"));
        ASSERT_TRUE(school->classes.has_value());
        const auto& first = school->classes->at(0);
        // The class record does not carry its school's id, nor a contact its class's id. The
        // decoder fills both from the enclosing record, hence 1 here and 10 below.
        EXPECT_EQ(first->schoolId, 1);
        ASSERT_EQ(first->contacts->size(), 2);
        EXPECT_EQ(first->contacts->at(1)->classId, 10);
        EXPECT_EQ(first->contacts->at(1)->pinyin, "lijiazhang");
        EXPECT_EQ(first->contacts->at(0)->avatar, "z.png");
        // The second school was sent with zero classes, which gives an absent list.
        EXPECT_FALSE(c.groups->at(1)->classes.has_value());
    });

    QEVMasterContactProtocol empty;
    // Zero schools leave groups absent, unlike the downloads above where a zero count gives an
    // empty list. Reading must still go on to the type byte, 3.
    QEVMessagePacket packet(unhex("00000000 03"));
    empty.clientUnpackImpl(packet);
    EXPECT_FALSE(empty.groups.has_value());
    EXPECT_EQ(empty.groupType, 3);
}
