/*
 * Takes the settings singleton through the life of an account: activation, login, changed
 * preferences, sign-out and restart, over real database files in a temporary folder. Tests of
 * stored values call activeNotify and then loginSucess, in that order, so that the account's rows
 * exist before they are read or updated. restart() drops the settings and the store objects but
 * keeps the files, so what the next instance reports has to come from disk. Hooks and
 * notifications stand in for the connection and the other handlers.
 */
#include "model/QEVSetting.h"
#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "foundation/QEVManualTimeline.h"
#include "store/QEVSQLiteHandler.h"
#include "support/OutsideStoreLock.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The documents root must point to the temporary folder before the singletons are created, and
// they must be gone before the old root returns, or they could work on files of the wrong root.
// The folder is a member, so it is deleted after TearDown has dropped the store.
class QEVSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousRoot = QEVEnvironment::documentsRoot();
        QEVEnvironment::setDocumentsRoot(m_root.path());
        restart();
    }
    void TearDown() override
    {
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        QEVEnvironment::setDocumentsRoot(m_previousRoot);
    }
    //! A new process over the same files.
    static QEVSetting* restart()
    {
        // The settings go before the store they save to. Go on with the returned pointer after
        // this call, not with one taken earlier.
        QEVSetting::resetForTesting();
        QEVSQLiteHandler::resetForTesting();
        return QEVSetting::sharedSetting();
    }
    // Only the id and the classes vary; the other values are fixed so that later checks can name
    // them. The birthday goes in as text and is expected back as a date.
    static QEVSetting::ActivationData parent(qint64 id, QStringList classes)
    {
        QEVSetting::ActivationData a;
        a.userId = id;
        a.userName = QStringLiteral("家长");
        a.role = 2;
        a.birthday = QStringLiteral("1985-03-01");
        a.childName = QStringLiteral("小明");
        a.childSex = 1;
        a.classTexts = std::move(classes);
        return a;
    }

    QString m_previousRoot;
    QTemporaryDir m_root;
};

TEST_F(QEVSettingTest, FirstStartOpensNothingAndSavesNothing)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    EXPECT_EQ(s->userId(), 0);
    EXPECT_EQ(s->notifyTime(), 0);
    EXPECT_FALSE(s->isSpeakerMode());
    // With no account there is no database to open, and so saveToDB has nowhere to write and
    // returns false. The zero notifyTime above is the value before any setting row exists; the
    // stored default appears at login.
    EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    EXPECT_FALSE(s->saveToDB());
}

TEST_F(QEVSettingTest, ActivationLoginAndRestartRestoreTheAccount)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    // Larger than 2147483647, the highest signed 32-bit value, so an id narrowed on its way
    // through the record or the database would come back changed.
    const qint64 id = 3000000000LL;
    // Posted through the notification centre instead of calling activeNotify, so the subscription
    // is tested as well. The three class texts are joined with commas.
    QEVNotificationCenter::defaultCenter()->postObject(
        QEVNotifyUserActive, parent(id, {QStringLiteral("一班"), QStringLiteral("二班"), QStringLiteral("三班")}));
    EXPECT_EQ(s->userId(), id);
    EXPECT_TRUE(s->isAutoLogin());
    EXPECT_EQ(s->childClassInfo(), QStringLiteral("一班,二班,三班"));
    s->setPhoneNumber(QStringLiteral("13800000000"));
    // The quote mark and the non-ASCII characters must survive encryption, storage and decryption
    // unchanged.
    s->setPassword(QStringLiteral("密码\"1"));
    s->loginSucess();
    // The new setting row brings its defaults with it.
    EXPECT_EQ(s->notifyTime(), QEVSetting::kNotifyAllDay);
    EXPECT_EQ(s->fontSizeType(), 1);
    EXPECT_TRUE(s->isSpeakerMode());

    // Reads the column itself, past the settings object: something must be stored, but not the
    // readable password.
    const QEVSQLiteResult row = QEVSQLiteHandler::handler().queryUser();
    const QString stored = row.text(0, QStringLiteral("password"));
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QStringLiteral("密码")));

    QEVSetting* again = restart();
    EXPECT_EQ(again->userId(), id);
    EXPECT_EQ(again->password(), QStringLiteral("密码\"1"));
    EXPECT_EQ(again->userName(), QStringLiteral("家长"));
    EXPECT_EQ(again->childSex(), 1);
    EXPECT_EQ(again->birthday().date(), QDate(1985, 3, 1));
    EXPECT_EQ(again->role(), 2);
    EXPECT_EQ(again->notifyTime(), QEVSetting::kNotifyAllDay);
}

TEST_F(QEVSettingTest, ParentWithoutClassesHasEmptyClassText)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    EXPECT_TRUE(s->childClassInfo().isEmpty());
}

TEST_F(QEVSettingTest, PasswordThatDoesNotDecryptIsAbsent)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    s->loginSucess();
    // Written straight to the column, since setPassword would encrypt it. The failure must stay
    // limited to the password: the account id is still restored, and the password is null, not the
    // stored text.
    ASSERT_TRUE(QEVSQLiteHandler::handler().updateUserValue(QStringLiteral("bm90IGNpcGhlcg=="),
                                                            QStringLiteral("password")));
    s = restart();
    EXPECT_EQ(s->userId(), 8);
    EXPECT_TRUE(s->password().isNull());
}

// The stored password is decrypted when first asked for: a save or a new password before that
// must not lose or revive the stored one.
TEST_F(QEVSettingTest, PasswordNotYetAskedForAfterARestart)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    s->setPassword(QStringLiteral("pw"));
    s->loginSucess();

    s = restart();
    // Nothing asks for the password between the restart and this save. A call to password() here
    // would decrypt it first and the case would no longer be tested.
    EXPECT_TRUE(s->saveToDB());
    EXPECT_EQ(restart()->password(), QStringLiteral("pw"));

    s = restart();
    // Set before the stored password was ever decrypted: the getter below must return the new one
    // and not fetch "pw" from the store.
    s->setPassword(QStringLiteral("new"));
    EXPECT_EQ(s->password(), QStringLiteral("new"));
    EXPECT_TRUE(s->saveToDB());
    EXPECT_EQ(restart()->password(), QStringLiteral("new"));
}

TEST_F(QEVSettingTest, PasswordThatCannotBeEncryptedKeepsTheStoredOne)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    s->setPassword(QStringLiteral("pw"));
    s->loginSucess();
    // Returns the column as stored, so the comparison below is between ciphertexts and does not
    // depend on decryption.
    const auto stored = [] {
        return QEVSQLiteHandler::handler().queryUser().text(0, QStringLiteral("password"));
    };
    const QString cipher = stored();
    ASSERT_FALSE(cipher.isEmpty());

    const QString key = FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
    // The configuration is shared by the whole process, so the key is put back right after the
    // save. The check in between is an EXPECT, which lets the test go on to that line even when
    // the save fails.
    FalenConfig::instance().set(QStringLiteral("crypto/tokenKey"), QStringLiteral("not hex"));
    s->setPassword(QStringLiteral("new"));
    s->setUserName(QStringLiteral("改名"));
    EXPECT_TRUE(s->saveToDB());
    FalenConfig::instance().set(QStringLiteral("crypto/tokenKey"), key);
    // The save as a whole succeeds: the new name is written, while the password column keeps its
    // former ciphertext instead of being emptied.
    EXPECT_EQ(stored(), cipher);
    EXPECT_EQ(QEVSQLiteHandler::handler().queryUser().text(0, QStringLiteral("userName")),
              QStringLiteral("改名"));

    // No password at all is stored as none.
    s->setPassword(QString());
    EXPECT_TRUE(s->saveToDB());
    EXPECT_TRUE(stored().isNull());
}

TEST_F(QEVSettingTest, ChoicesAreStoredWhenMadeAndNoLaterReadTakesThemBack)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    s->loginSucess();
    // What the parent picks on the settings screens and what the connection sets after a login.
    s->setFontSizeType(2);
    s->setIsSpeakerMode(false);
    s->setNotifySoundId(3);
    s->setNotifyTime(QEVSetting::kNotifyDaytime);
    s->setIsFilterConfirmMsg(true);
    s->setIsHiden(true);
    s->setBAddFriendCheck(1);
    s->setBSearchPhoneCheck(1);
    s->setBTeacherPhoneShow(1);
    s->setRelation(2);
    s->setSignature(QStringLiteral("每天进步一点点"));
    s->setChildClassInfo(QStringLiteral("一年级(1)班"));
    // Takes the object as an argument so that the same checks run on the living instance and on
    // the one made by the restart.
    const auto expectKept = [](const QEVSetting* r) {
        EXPECT_EQ(r->fontSizeType(), 2);
        EXPECT_FALSE(r->isSpeakerMode());
        EXPECT_EQ(r->notifySoundId(), 3);
        EXPECT_EQ(r->notifyTime(), QEVSetting::kNotifyDaytime);
        EXPECT_TRUE(r->isFilterConfirmMsg());
        EXPECT_TRUE(r->isHiden());
        EXPECT_EQ(r->bAddFriendCheck(), 1);
        EXPECT_EQ(r->bSearchPhoneCheck(), 1);
        EXPECT_EQ(r->bTeacherPhoneShow(), 1);
        EXPECT_EQ(r->relation(), 2);
        EXPECT_EQ(r->signature(), QStringLiteral("每天进步一点点"));
        EXPECT_EQ(r->childClassInfo(), QStringLiteral("一年级(1)班"));
    };
    {
        SCOPED_TRACE("the next login reads the preferences again");
        // Login reads the setting row again. A choice held in memory alone would be overwritten
        // here by the older stored value.
        s->loginSucess();
        expectKept(s);
    }
    {
        SCOPED_TRACE("a restart that never saved on leaving");
        expectKept(restart());
    }
}

TEST_F(QEVSettingTest, ReadingPreferencesRoutesVoiceByTheSpeakerSwitch)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    s->loginSucess();
    using Category = QEVAudioSession::Category;
    // The third case repeats the first to show that the route also changes back, not just away
    // from its starting state.
    const std::pair<int, Category> cases[] = {
        {0, Category::PlayAndRecord}, {1, Category::Playback}, {0, Category::PlayAndRecord}};
    for (const auto& [speaker, category] : cases) {
        // Changes the row behind the object's back, so the new route can come only from
        // readTableSetting.
        ASSERT_TRUE(QEVSQLiteHandler::handler().updateSettingValue(
            speaker, QStringLiteral("isSpeakerMode")));
        s->readTableSetting();
        EXPECT_EQ(s->isSpeakerMode(), speaker != 0);
        EXPECT_EQ(QEVPlatform::audioSession()->category(), category) << speaker;
    }
    // The audio session belongs to the platform object, not to the settings, so the fixture's
    // reset would leave its category to the next test.
    QEVPlatform::resetForTesting();
}

TEST_F(QEVSettingTest, SignOutRunsInOrderStoresAutoLoginOffAndKeepsTheCredentials)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {QStringLiteral("一班")}));
    s->setPhoneNumber(QStringLiteral("13800000000"));
    s->setPassword(QStringLiteral("pw"));
    s->loginSucess();
    s->setNotifyTime(QEVSetting::kNotifyDaytime);

    QStringList calls;
    QEVSetting::Hooks hooks;
    hooks.clearDeviceToken = [&] { calls << QStringLiteral("token"); };
    hooks.sendLogout = [&] {
        calls << QStringLiteral("logout");
        // The two checks inside the hooks fix when the store closes: it is still open while the
        // logout command is sent and closed once the session manager is told. Moving the close
        // across either hook fails the test.
        EXPECT_NE(QEVSQLiteHandler::handler().db(), nullptr);
    };
    hooks.syncSessionManagerLogout = [&] {
        calls << QStringLiteral("sessions");
        EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
    };
    hooks.noticeHandlerLogout = [&] { calls << QStringLiteral("notices"); };
    hooks.messageHandlerLogout = [&] { calls << QStringLiteral("messages"); };
    hooks.contactHandlerLogout = [&] { calls << QStringLiteral("contacts"); };
    hooks.masterContactHandlerLogout = [&] { calls << QStringLiteral("master"); };
    hooks.appMsgHandlerLogout = [&] { calls << QStringLiteral("apps"); };
    hooks.disconnect = [&] { calls << QStringLiteral("disconnect"); };
    hooks.loadLoginPage = [&] { calls << QStringLiteral("login page"); };
    s->setHooks(hooks);
    QSignalSpy nameSpy(s, &QEVSetting::userNameChanged);
    s->logout();

    EXPECT_EQ(calls, (QStringList{QStringLiteral("token"), QStringLiteral("logout"),
                                  QStringLiteral("sessions"), QStringLiteral("notices"),
                                  QStringLiteral("messages"), QStringLiteral("contacts"),
                                  QStringLiteral("master"), QStringLiteral("apps"),
                                  QStringLiteral("disconnect"),
                                  QStringLiteral("login page")}));
    // The record is emptied without a change signal for the name.
    EXPECT_EQ(nameSpy.count(), 0);
    EXPECT_EQ(s->userId(), 0);
    // In memory the preference returns to its default, while phone number and password stay for
    // the next login.
    EXPECT_EQ(s->notifyTime(), QEVSetting::kNotifyAllDay);
    EXPECT_EQ(s->phoneNumber(), QStringLiteral("13800000000"));
    EXPECT_EQ(s->password(), QStringLiteral("pw"));

    // Sign-out closed the database, so it is opened again by hand to look at the rows. Auto login
    // is stored as off, but the child's name and the daytime choice remain: the emptied record
    // must not be written over the account's data.
    ASSERT_TRUE(QEVSQLiteHandler::handler().setUserDBWithUserId(8));
    const QEVSQLiteResult row = QEVSQLiteHandler::handler().queryUser();
    EXPECT_EQ(row.int64(0, QStringLiteral("isAutoLogin")), 0);
    EXPECT_EQ(row.text(0, QStringLiteral("childName")), QStringLiteral("小明"));
    EXPECT_EQ(QEVSQLiteHandler::handler().querySetting().int64(0, QStringLiteral("notifyTime")),
              QEVSetting::kNotifyDaytime);

    // Signed out already: no push-token command, but the logout command still goes.
    calls.clear();
    s->logout();
    EXPECT_FALSE(calls.contains(QStringLiteral("token")));
    EXPECT_TRUE(calls.contains(QStringLiteral("logout")));
}

// Another program holds the whole store at a start: whether she is signed in and her phone number
// come from the account folder, the rest from the store once it opens; and a sign-out the store
// could not take (another program held its write lock) stays a sign-out at the next start.
TEST_F(QEVSettingTest, AStoreThatCannotBeReadAtStartIsNotTakenForNoAccount)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(9, {QStringLiteral("一班")}));
    s->setPhoneNumber(QStringLiteral("13800000000"));
    s->setPassword(QStringLiteral("pw"));
    s->loginSucess();
    const QString path = QEVSQLiteHandler::userDatabasePath(9);
    // Both objects are dropped before the lock is taken, so this process has no open store when
    // the next start meets the lock.
    QEVSetting::resetForTesting();
    QEVSQLiteHandler::resetForTesting();
    QEVManualTimeline timeline;
    {
        falen::test::OutsideStoreLock whole(path, falen::test::OutsideStoreLock::Everything);
        ASSERT_TRUE(whole.isHolding());
        s = QEVSetting::sharedSetting();
        EXPECT_EQ(s->userId(), 9);
        EXPECT_TRUE(s->isAutoLogin());
        EXPECT_EQ(s->phoneNumber(), QStringLiteral("13800000000"));
        EXPECT_EQ(QEVSQLiteHandler::handler().db(), nullptr);
        QSignalSpy late(s, &QEVSetting::readLate);
        // Three retry periods pass with the store still locked, and none may report a read. After
        // the release, one more period is enough, and readLate comes once.
        timeline.advance(QEVSetting::kStoreRetryMs * 3);
        EXPECT_EQ(late.count(), 0);
        whole.release();
        timeline.advance(QEVSetting::kStoreRetryMs);
        EXPECT_EQ(late.count(), 1);
        EXPECT_EQ(s->password(), QStringLiteral("pw"));
        EXPECT_EQ(s->childName(), QStringLiteral("小明"));
        EXPECT_TRUE(s->isAutoLogin());
    }
    {
        falen::test::OutsideStoreLock writes(path);
        ASSERT_TRUE(writes.isHolding());
        // The store cannot record this sign-out, so the next start must learn of it from
        // elsewhere. The lock's block ends before the restart, which means the store can be read
        // again and still must not bring auto login back.
        s->logout();
    }
    s = restart();
    EXPECT_FALSE(s->isAutoLogin());
    EXPECT_EQ(s->phoneNumber(), QStringLiteral("13800000000"));
}

TEST_F(QEVSettingTest, RepliesForOthersAreIgnoredAndSettersTellOnlyChanges)
{
    QEVSetting* s = QEVSetting::sharedSetting();
    s->activeNotify(parent(8, {}));
    // A profile reply to someone else's request (another ticket, or none) is not the record's.
    QEVSetting::ProfileData profile;
    profile.user = QEVUserInfo{8, QStringLiteral("新名"), QStringLiteral("a#b"), QString()};
    profile.parentClasses = {{QStringLiteral("一班"), 1}};
    // No request is pending yet: neither the reply without a ticket nor the one with 41 may touch
    // the record.
    s->getUserInfoNotify(profile);
    profile.ticket = 41;
    s->getUserInfoNotify(profile);
    EXPECT_TRUE(s->avatarURL().isEmpty());
    // The hook's return value is the ticket of the request, so from getUserInfo on the record
    // waits for 42.
    s->hooks().getUserInfo = [](qint64) { return quint64(42); };
    s->getUserInfo();
    profile.ticket = 42;
    // The record's own request, but the profile of another user, or one cut before its id.
    QEVSetting::ProfileData other = profile;
    other.user->userId = 9;
    // Both replies carry the right ticket but not user 8. They are refused without using up the
    // request, since the proper profile with ticket 42 is still accepted afterwards.
    s->getUserInfoNotify(other);
    other.user.reset();
    s->getUserInfoNotify(other);
    EXPECT_TRUE(s->avatarURL().isEmpty());
    EXPECT_TRUE(QEVSQLiteHandler::handler().queryParentInfo().isEmpty());
    QSignalSpy avatarSpy(s, &QEVSetting::avatarURLChanged);
    s->getUserInfoNotify(profile);
    // The same reply delivered twice gives one avatar signal and one parent row, not two.
    s->getUserInfoNotify(profile);
    EXPECT_EQ(avatarSpy.count(), 1);
    EXPECT_EQ(s->userName(), QStringLiteral("新名"));
    EXPECT_EQ(QEVSQLiteHandler::handler().queryParentInfo().size(), 1);

    QSignalSpy countSpy(s, &QEVSetting::topicCountChanged);
    // Topic counts are matched by user id: 9 is not the active user 8, so its 40 is ignored, and
    // the same count for 8 is taken with one signal.
    s->getTopicCountNotify({9, 40});
    EXPECT_EQ(s->topicCount(), 0);
    s->getTopicCountNotify({8, 40});
    EXPECT_EQ(s->topicCount(), 40);
    EXPECT_EQ(countSpy.count(), 1);
}

} // namespace
