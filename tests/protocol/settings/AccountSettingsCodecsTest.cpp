/*
 * Checks the account and settings codecs against exact bytes: what a request packs, which texts
 * are refused as too long, and how replies read when whole or cut short. A codec object holds
 * request and reply fields together, so some replies write over values that a request would have
 * set. forEachCut runs a check on shortened copies of a body, where n is the number of leading
 * fields that arrived whole and a string or a begin/end group counts as one. Fields past that
 * point are expected at their defaults. In several replies a role, flag or type byte decides which
 * fields follow, and the tests put different layouts behind different values.
 */
#include "protocol/CodecTestSupport.h"

#include "protocol/common/QEVClientUpgradeCheckProtocol.h"
#include "protocol/common/QEVCodecSupport.h"
#include "protocol/common/QEVIOSTokenProtocol.h"
#include "protocol/common/QEVUserActiveProtocol.h"
#include "protocol/common/QEVUserLoginProtocol.h"
#include "protocol/settings/QEVCourseTableSearchProtocol.h"
#include "protocol/settings/QEVCourseTableUpdateProtocol.h"
#include "protocol/settings/QEVGetMessageNoticeTimeProtocol.h"
#include "protocol/settings/QEVGetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVSafflowerCountProtocol.h"
#include "protocol/settings/QEVSafflowerRecordsProtocol.h"
#include "protocol/settings/QEVSetMessageNoticeTimeProtocol.h"
#include "protocol/settings/QEVSetMessageSmartSilentProtocol.h"
#include "protocol/settings/QEVUserInfoGetProtocol.h"
#include "protocol/settings/QEVUserInfoUpdateNewProtocol.h"
#include "protocol/settings/QEVUserPrivacyProtocol.h"

using namespace falen::test;

// No lambda sets the 02020001 seen in login, activation and version check; the codecs supply it.
// Its place differs: behind the password in the first two, in front of the version text in the
// third.
TEST(AccountSettingsCodecs, RequestBodies)
{
    expectPacks({
        {"login",
         packed<QEVUserLoginProtocol>([](auto& c) {
             c.userId = 1;
             c.password = "pw";
             c.currentDeviceId = "D";
             c.clientVersion = "1.0";
             c.phoneModel = "M";
             c.systemVersion = "Linux 6";
         }),
         "0000000000000001 0002 7077 02020001 0001 44 0003 312E30 0001 4D 0007 4C696E75782036"},
        {"activation",
         packed<QEVUserActiveProtocol>([](auto& c) {
             c.phoneNumber = "138";
             c.password = "pw";
         }),
         "0003 313338 0002 7077 02020001"},
        {"version check",
         packed<QEVClientUpgradeCheckProtocol>([](auto& c) { c.versionNum = "1.0"; }),
         "02020001 0003 312E30"},
        {"token cleared", packed<QEVIOSTokenProtocol>([](auto& c) { c.userId = 5; }),
         "0000000000000005 0000"},
        {"privacy",
         packed<QEVUserPrivacyProtocol>([](auto& c) {
             // Three one-byte flags go out. The middle one is not set here and still takes its
             // place as 00.
             c.bAddFriendCheck = true;
             c.bTeacherPhoneShow = true;
         }),
         "01 00 01"},
        {"profile", packed<QEVUserInfoGetProtocol>([](auto& c) { c.userID = 3; }),
         "0000000000000003"},
        {"avatar without picture",
         packed<QEVUserInfoUpdateNewProtocol>([](auto& c) {
             // The type decides what follows it, and the rows below go through its values. For 1
             // that is the file name and the picture, whose four-byte size is written even when
             // there is no picture.
             c.type = 1;
             c.filename = "webp";
         }),
         "01 0004 77656270 00000000"},
        {"avatar with picture",
         packed<QEVUserInfoUpdateNewProtocol>([](auto& c) {
             c.type = 1;
             c.filename = "webp";
             c.content = "AB";
         }),
         "01 0004 77656270 00000002 4142"},
        {"name", packed<QEVUserInfoUpdateNewProtocol>([](auto& c) {
             c.type = 2;
             c.userName = "A";
         }),
         "02 0001 41"},
        {"birthday", packed<QEVUserInfoUpdateNewProtocol>([](auto& c) {
             c.type = 3;
             c.birthday = "2015-09-01";
         }),
         "03 000A 323031352D30392D3031"},
        {"sex", packed<QEVUserInfoUpdateNewProtocol>([](auto& c) {
             // Type 4 is followed by a bare byte, while 2, 3 and 5 are followed by a string with a
             // two-byte length, 0000 if the string is unset. A type without a field of its own,
             // such as 9, sends just the type byte.
             c.type = 4;
             c.sex = 1;
         }),
         "04 01"},
        {"signature, absent", packed<QEVUserInfoUpdateNewProtocol>([](auto& c) { c.type = 5; }),
         "05 0000"},
        {"unknown field", packed<QEVUserInfoUpdateNewProtocol>([](auto& c) { c.type = 9; }), "09"},
        {"notice window",
         packed<QEVSetMessageNoticeTimeProtocol>([](auto& c) {
             // The order is start hour, start minute, end hour, end minute. The minutes are left
             // at 0, and 20 is 14 in hex.
             c.startHour = 8;
             c.endHour = 20;
         }),
         "08 00 14 00"},
        {"notice window query", packed<QEVGetMessageNoticeTimeProtocol>([](auto&) {}), ""},
        {"silent filter query", packed<QEVGetMessageSmartSilentProtocol>([](auto&) {}), ""},
        {"silent filter", packed<QEVSetMessageSmartSilentProtocol>([](auto& c) { c.isSilent = 1; }),
         "01"},
        {"flower total", packed<QEVSafflowerCountProtocol>([](auto& c) { c.parentID = 7; }),
         "0000000000000007"},
        {"second flower page",
         packed<QEVSafflowerRecordsProtocol>([](auto& c) {
             // Position takes four bytes and length only one, so the same 20 appears first as
             // 00000014 and then as 14.
             c.position = 20;
             c.length = 20;
             c.parentID = 7;
         }),
         "00000014 14 0000000000000007"},
        {"course table", packed<QEVCourseTableSearchProtocol>([](auto& c) { c.classID = 4; }),
         "0000000000000004"},
        {"course table update",
         packed<QEVCourseTableUpdateProtocol>([](auto& c) {
             c.classID = 4;
             c.courseTable = "[]";
         }),
         "0000000000000004 0002 5B5D"},
    });
}

TEST(AccountSettingsCodecs, TextsLongerThanAStringFieldAreRefusedNotCut)
{
    struct Case {
        const char* name;
        QString text;
        bool fits;
    };
    // One QString unit but three UTF-8 bytes: 21,845 of them make exactly 65,535 bytes, and 21,846
    // make 65,538. A limit tested on QString::size() would let both pass.
    const QString cjk = QStringLiteral("课");
    // The two-byte length of a string field allows 65,535 bytes. In the last case 65,532 bytes and
    // a four-byte character make 65,536, and the text is refused as a whole instead of ending at
    // the last character that fits.
    const QList<Case> cases = {
        {"65,535 ASCII bytes", QString(65535, QLatin1Char('a')), true},
        {"65,536 ASCII bytes", QString(65536, QLatin1Char('a')), false},
        {"21,845 three-byte characters", cjk.repeated(21845), true},
        {"21,846 three-byte characters", cjk.repeated(21846), false},
        {"a four-byte character across the limit",
         QString(65532, QLatin1Char('a')) + QStringLiteral("😀"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEVCourseTableUpdateProtocol codec;
        codec.courseTable = c.text;
        QString error;
        const auto packet = falen::codec::buildRequest(0x1129, &codec, &error);
        EXPECT_EQ(packet.has_value(), c.fits);
        if (c.fits) {
            const QByteArray utf8 = c.text.toUtf8();
            // The course table is the last field of the body, so the end of the packet must equal
            // the full UTF-8 text. A shortened text would show up here.
            EXPECT_EQ(packet->data().right(utf8.size()), utf8);
        } else {
            EXPECT_TRUE(error.contains("65535")) << error.toStdString();
        }
    }
}

TEST(AccountSettingsCodecs, PackingARefusedBodyDirectlyAppendsNothingAndNeverThrows)
{
    QEVCourseTableUpdateProtocol codec;
    // This id comes before the text and would fit by itself. It must be missing from the packet
    // too, so the codec may not leave half a body behind.
    codec.classID = 4;
    codec.courseTable = QString(65536, QLatin1Char('a'));
    QEVMessagePacket packet;
    // These two bytes are in the packet before the codec runs, and they must be exactly what is
    // left after the refusal.
    packet.appendShort(0x1129);
    EXPECT_NO_THROW(codec.clientPackImpl(packet));
    EXPECT_EQ(hex(packet.data()), QStringLiteral("1129"));
    // A refusal must not stick to the codec: the same object packs normally once its text is short
    // enough.
    codec.courseTable = QStringLiteral("[]");
    EXPECT_TRUE(falen::codec::buildRequest(0x1129, &codec).has_value());
}

TEST(AccountSettingsCodecs, LoginReplyKeepsFieldsBeforeACut)
{
    Body body;
    // The 999 ms are missing from the expected time, because this reply keeps whole seconds,
    // unlike chat messages. The byte after the time is not checked but counts as the eighth field,
    // so relation is expected only from n = 9.
    body.i64(9).i32(100).i32(3).byte(1).byte(1).str("old").i64(1'500'000'000'999).byte(0);
    body.i32(0x0102).byte(1);
    forEachCut<QEVUserLoginProtocol>(body, [](const QEVUserLoginProtocol& c, int n) {
        EXPECT_EQ(c.userId, n > 0 ? 9 : 0);
        EXPECT_EQ(c.exp, n > 1 ? 100 : 0);
        EXPECT_EQ(c.level, n > 2 ? 3 : 0);
        EXPECT_EQ(c.bSynSign, n > 3 ? 1 : 0);
        EXPECT_EQ(c.hiden, n > 4 ? 1 : 0);
        EXPECT_EQ(c.lastDeviceId, n > 5 ? "old" : QString());
        EXPECT_EQ(c.lastLoginTime, n > 6 ? seconds(1'500'000'000) : QDateTime());
        EXPECT_EQ(c.relation, n > 8 ? 0x0102 : 0);
        EXPECT_EQ(c.bSynContactSign, n > 9 ? 1 : 0);
    });
}

TEST(AccountSettingsCodecs, ActivationReplyReadsTheBlockOfItsRole)
{
    Body parent;
    // The closing 2 is the role, which decides the block that comes next. Role 2 brings a child
    // with its classes; the bodies further down use 1, which brings a teaching list, and 3, which
    // brings no block.
    parent.i64(9).str("王").i32(1).i32(2).byte(1).str("sig").str("b#s").str("2015-09-01").byte(2);
    parent.begin().str("小明").byte(1).i32(2).str("一班").str("二班").end();
    // An entry is an id and a name, which the codec splits into two lists. Both are expected from
    // the same n, so neither appears without the other.
    parent.begin().i32(1).i64(5).str("fav").end();
    parent.str("广东").byte(1);
    forEachCut<QEVUserActiveProtocol>(parent, [](const QEVUserActiveProtocol& c, int n) {
        EXPECT_EQ(c.userId, n > 0 ? 9 : 0);
        EXPECT_EQ(c.birthday, n > 7 ? "2015-09-01" : QString());
        EXPECT_EQ(c.role, n > 8 ? 2 : 0);
        if (n > 9) {
            EXPECT_EQ(c.childName, QStringLiteral("小明"));
            EXPECT_EQ(c.childClassInfos, QStringList({"一班", "二班"}));
        } else {
            // While the child block is incomplete only the class list is required to be absent;
            // the check leaves the child's name open.
            EXPECT_FALSE(c.childClassInfos.has_value());
        }
        EXPECT_EQ(c.favoriteIDs.has_value(), n > 10);
        EXPECT_EQ(c.favoriteNames.has_value(), n > 10);
        EXPECT_EQ(c.province, n > 11 ? QStringLiteral("广东") : QString());
        EXPECT_EQ(c.isSchoolMaster, n > 12 ? 1 : 0);
        EXPECT_FALSE(c.teachInfos.has_value());
    });

    Body teacher;
    teacher.i64(9).str("王").i32(1).i32(2).byte(1).str("").str("").str("").byte(1);
    // A count of 1, then one teaching entry of four texts. The third is read as teachClassName and
    // the fourth as subjectName.
    teacher.i32(1).str("实验小学").str("一班").str("二班").str("语文");
    // A favorite count of 0 leaves favoriteIDs without a value, not with an empty list.
    teacher.i32(0).str("").byte(0);
    QEVUserActiveProtocol t;
    QEVMessagePacket tp(teacher.bytes());
    t.clientUnpackImpl(tp);
    ASSERT_TRUE(t.teachInfos.has_value());
    EXPECT_EQ(t.teachInfos->at(0).subjectName, QStringLiteral("语文"));
    EXPECT_EQ(t.teachInfos->at(0).teachClassName, QStringLiteral("二班"));
    EXPECT_FALSE(t.favoriteIDs.has_value());

    Body other;
    other.i64(9).str("").i32(0).i32(0).byte(0).str("").str("").str("").byte(3);
    // After role 3 the favorite count follows at once. A reader that looked for a block here would
    // take these bytes for it, and the province would not come out right.
    other.i32(0).str("北京").byte(0);
    QEVUserActiveProtocol o;
    QEVMessagePacket op(other.bytes());
    o.clientUnpackImpl(op);
    EXPECT_EQ(o.province, QStringLiteral("北京"));
}

TEST(AccountSettingsCodecs, VersionCheckReadsAddressesWithOrWithoutAnUpgrade)
{
    Body upgrade;
    // With the flag at 1, four fields stand between it and the last two addresses. With 0, as in
    // the second body, those addresses follow directly, so "app" is the sixth field here and the
    // second one there.
    upgrade.byte(1).byte(2).str("2.0").str("new").str("https://u").str("app").str("px");
    forEachCut<QEVClientUpgradeCheckProtocol>(upgrade, [](const auto& c, int n) {
        EXPECT_EQ(c.bUpgrade, n > 0 ? 1 : 0);
        EXPECT_EQ(c.upgradeType, n > 1 ? 2 : 0);
        EXPECT_EQ(c.upgradeURL, n > 4 ? "https://u" : QString());
        EXPECT_EQ(c.appURL, n > 5 ? "app" : QString());
        EXPECT_EQ(c.pxURL, n > 6 ? "px" : QString());
    });
    Body none;
    none.byte(0).str("app").str("px");
    forEachCut<QEVClientUpgradeCheckProtocol>(none, [](const auto& c, int n) {
        EXPECT_EQ(c.appURL, n > 1 ? "app" : QString());
        EXPECT_EQ(c.pxURL, n > 2 ? "px" : QString());
        // The flag is 0, so no upgrade text may be set at whatever point the body is cut.
        EXPECT_TRUE(c.upgradeText.isNull());
    });
}

TEST(AccountSettingsCodecs, ProfileReplyDropsATeachingListCutShort)
{
    Body teacher;
    // The user record is one group, so user has no value until its last text, the cover, is in.
    teacher.begin().i64(3).str("王").str("b#s").str("cover").end();
    // Three flags, then role 1. The second flag is not checked but counts, so the third is
    // expected from n = 4.
    teacher.byte(1).byte(0).byte(1).byte(1);
    // The list is expected with its three entries or not at all; a cut after the first or second
    // must not leave a shorter list that looks complete.
    teacher.begin().i32(3);
    for (int i = 0; i < 3; ++i)
        teacher.str("学校").str("一班").str("二班").str("数学");
    teacher.end();
    teacher.byte(1);
    forEachCut<QEVUserInfoGetProtocol>(teacher, [](const QEVUserInfoGetProtocol& c, int n) {
        EXPECT_EQ(c.user.has_value(), n > 0);
        if (c.user) {
            EXPECT_EQ(c.user->homepageBackgroundURL, "cover");
        }
        EXPECT_EQ(c.bAddFriendCheck, n > 1);
        EXPECT_EQ(c.bTeacherPhoneShow, n > 3);
        EXPECT_EQ(c.role, n > 4 ? 1 : 0);
        EXPECT_EQ(c.teachInfos.has_value(), n > 5);
        if (c.teachInfos) {
            EXPECT_EQ(c.teachInfos->size(), 3);
        }
        EXPECT_EQ(c.vNet, n > 6);
        // The id 3 in the reply belongs to the user record and must not land in userID, the field
        // that the request sends.
        EXPECT_EQ(c.userID, 0);
    });

    Body parent;
    parent.i64(3).str("李").str("").str("").byte(0).byte(1).byte(0).byte(2);
    // Role 2 brings class data instead of a teaching list. The first class text goes to
    // childClassInfos, while the id 44 and the longer name go to parentInfos, so the two names
    // must not be mixed up.
    parent.byte(1).str("ec").i32(1).str("一班").i64(44).str("一年级一班").byte(0);
    QEVUserInfoGetProtocol p;
    QEVMessagePacket pp(parent.bytes());
    p.clientUnpackImpl(pp);
    ASSERT_TRUE(p.parentInfos.has_value());
    EXPECT_EQ(p.parentInfos->at(0).classId, 44);
    EXPECT_EQ(p.parentInfos->at(0).className, QStringLiteral("一年级一班"));
    EXPECT_EQ(p.childClassInfos, QStringList({"一班"}));
    EXPECT_FALSE(p.vNet);
}

TEST(AccountSettingsCodecs, SmallSettingsReplies)
{
    Body update;
    update.byte(1).str("http://a");
    forEachCut<QEVUserInfoUpdateNewProtocol>(update, [](const auto& c, int n) {
        EXPECT_EQ(c.type, n > 0 ? 1 : 0);
        EXPECT_EQ(c.avatarURL, n > 1 ? "http://a" : QString());
    });
    QEVUserInfoUpdateNewProtocol name;
    // Type 2 with the name "A" behind it. The type is taken over, but the text must not be
    // mistaken for an address, so avatarURL stays null.
    QEVMessagePacket namePacket(unhex("02 0001 41"));
    name.clientUnpackImpl(namePacket);
    EXPECT_EQ(name.type, 2);
    EXPECT_TRUE(name.avatarURL.isNull());

    Body window;
    // The window runs from 22:00 to 7:30, across midnight. The codec hands the four numbers on as
    // they are, so an end before the start is not an error here.
    window.byte(22).byte(0).byte(7).byte(30);
    forEachCut<QEVGetMessageNoticeTimeProtocol>(window, [](const auto& c, int n) {
        EXPECT_EQ(c.startHour, n > 0 ? 22 : 0);
        EXPECT_EQ(c.startMinute, 0);
        EXPECT_EQ(c.endHour, n > 2 ? 7 : 0);
        EXPECT_EQ(c.endMinute, n > 3 ? 30 : 0);
    });

    Body silent;
    silent.byte(1);
    // The byte is 1 and n is 0 or 1, so n itself is the expected value.
    forEachCut<QEVGetMessageSmartSilentProtocol>(
        silent, [](const auto& c, int n) { EXPECT_EQ(c.isSilent, n); });

    Body total;
    total.i32(12);
    forEachCut<QEVSafflowerCountProtocol>(
        total, [](const auto& c, int n) { EXPECT_EQ(c.totalCount, n ? 12 : 0); });

    Body course;
    // The codec treats the table as plain text: brackets and quotes come back unchanged.
    course.i64(4).str("[[\"语文\"]]");
    forEachCut<QEVCourseTableSearchProtocol>(course, [](const auto& c, int n) {
        EXPECT_EQ(c.classID, n > 0 ? 4 : 0);
        EXPECT_EQ(c.courseTable, n > 1 ? QStringLiteral("[[\"语文\"]]") : QString());
    });
}

TEST(AccountSettingsCodecs, FlowerRecordsAreGuardedLikeEveryReply)
{
    Body body;
    // The leading byte is the number of entries, read into the same length that a request fills.
    // Each entry is a text and a time, split into contents and dates by position, and the first
    // date loses its 999 ms.
    body.byte(2).begin().str("表现好").i64(1'500'000'000'999).str("进步").i64(0).end();
    forEachCut<QEVSafflowerRecordsProtocol>(body, [](const QEVSafflowerRecordsProtocol& c, int n) {
        EXPECT_EQ(c.length, n > 0 ? 2 : 0);
        EXPECT_EQ(c.contents.has_value(), n > 1);
        EXPECT_EQ(c.dates.has_value(), n > 1);
        if (c.dates) {
            EXPECT_EQ(c.dates->at(0), seconds(1'500'000'000));
        }
    });
    QEVSafflowerRecordsProtocol negative;
    // 0x90 is -112 as a signed byte. It is kept in length as it came, but no list is made, so
    // callers must test contents before they use length as a size.
    QEVMessagePacket packet(unhex("90"));
    negative.clientUnpackImpl(packet);
    EXPECT_EQ(negative.length, qint8(0x90));
    EXPECT_FALSE(negative.contents.has_value());
}
