#pragma once

#include "entity/QEVParentClassInfo.h"
#include "entity/QEVTeachInfo.h"
#include "entity/QEVUserInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QEVTimer;
class QJsonObject;

// Plain fields: a getter and a setter under the field's name, nobody observes them.
#define QEV_SETTING_FIELD(Type, name, Setter)                                                      \
public:                                                                                            \
    Type name() const { return m_##name; }                                                         \
    void Setter(const Type& value) { m_##name = value; }                                           \
                                                                                                   \
private:                                                                                           \
    Type m_##name{};

// Stored fields: the setter writes the field's column as soon as the value changes.
#define QEV_STORED_FIELD(Type, name, Setter)                                                       \
public:                                                                                            \
    Type name() const { return m_##name; }                                                         \
    void Setter(const Type& value);                                                                \
                                                                                                   \
private:                                                                                           \
    Type m_##name{};

//! The signed-in user's account and preferences, one instance for the process. Persisted in the
//! `user`, `setting`, `teachInfo` and `parentInfo` tables of the user's database; the fields
//! that screens follow are properties with change signals. A stored field is written to the
//! open user database by its setter as soon as it changes, so a choice is kept from the moment
//! it is made and a later read of the store (each sign-in reads the preferences again) finds it.
class QEVSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString avatarURL READ avatarURL WRITE setAvatarURL NOTIFY avatarURLChanged)
    Q_PROPERTY(qint32 topicCount READ topicCount WRITE setTopicCount NOTIFY topicCountChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(qint8 sex READ sex WRITE setSex NOTIFY sexChanged)
    Q_PROPERTY(QString signature READ signature WRITE setSignature NOTIFY signatureChanged)
    Q_PROPERTY(QDateTime birthday READ birthday WRITE setBirthday NOTIFY birthdayChanged)
    Q_PROPERTY(QString childName READ childName WRITE setChildName NOTIFY childNameChanged)
    Q_PROPERTY(qint8 childSex READ childSex WRITE setChildSex NOTIFY childSexChanged)
    Q_PROPERTY(qint64 fontSizeType READ fontSizeType WRITE setFontSizeType NOTIFY
                   fontSizeTypeChanged)
    Q_PROPERTY(qint64 notifySoundId READ notifySoundId WRITE setNotifySoundId NOTIFY
                   notifySoundIdChanged)

public:
    //! Remind all day ("全天提醒"): all ones in the low 32 bits of notifyTime.
    static constexpr qint64 kNotifyAllDay = 4294967295LL;
    //! 08:00-20:00, the window used when all-day reminding is turned off.
    static constexpr qint64 kNotifyDaytime = 0x08001400LL;

    //! What the activation reply gives the record.
    struct ActivationData {
        qint64 userId = 0;
        QString userName;
        qint32 exp = 0;
        qint32 level = 0;
        qint8 sex = 0;
        QString signature;
        QString avatarURL;
        //! "yyyy-MM-dd".
        QString birthday;
        qint8 role = 0;
        QString province;
        qint8 isSchoolMaster = 0;
        QString childName;
        qint8 childSex = 0;
        QStringList classTexts;
        QList<QEVTeachInfo> teachInfos;
    };
    //! Everything the profile reply carries: the object of QEVNotifyGetUserInfo, so that every
    //! observer (this record, the personal page) finds what it needs in it.
    struct ProfileData {
        //! The ticket of the request answered (QEVClaimedReply): only its requester acts on it.
        quint64 ticket = 0;
        //! Id, name, avatar and home-page cover; absent when the reply was cut before them.
        std::optional<QEVUserInfo> user;
        qint8 bTeacherPhoneShow = 0;
        qint8 bSearchPhoneCheck = 0;
        qint8 bAddFriendCheck = 0;
        //! The profile's role: 1 teacher, 2 parent.
        qint8 role = 0;
        //! A parent's account state and EC code.
        qint8 state = 0;
        QString ecCode;
        QStringList classTexts;
        QList<QEVParentClassInfo> parentClasses;
        QList<QEVTeachInfo> teachInfos;
        bool vNet = false;
    };
    //! What the topic-count reply gives the record.
    struct TopicCountData {
        qint64 userId = 0;
        qint32 topicCount = 0;
    };

    //! The parts of sign-out and of the profile requests that live in the connection, the
    //! handlers and the application delegate. Whoever owns them sets them at start-up; an unset
    //! hook is skipped.
    struct Hooks {
        //! Push-token command 0x1257 with an empty token.
        std::function<void()> clearDeviceToken;
        //! Logout command 0x1103.
        std::function<void()> sendLogout;
        std::function<void()> syncSessionManagerLogout;
        std::function<void()> noticeHandlerLogout;
        std::function<void()> messageHandlerLogout;
        std::function<void()> contactHandlerLogout;
        std::function<void()> masterContactHandlerLogout;
        //! The learning and discovery tabs' counts go back to 0.
        std::function<void()> appMsgHandlerLogout;
        //! The board list is emptied; the next account's comes from its own store.
        std::function<void()> forumModelLogout;
        //! The tips counters go back to 0, so the next account starts without these badges.
        std::function<void()> tipsHandlerLogout;
        //! The browser forgets the account's web session; later pages use the next account's.
        std::function<void()> endWebSession;
        //! Stops reconnecting and closes the socket.
        std::function<void()> disconnect;
        //! The application delegate shows sign-in.
        std::function<void()> loadLoginPage;
        //! Sends the profile request for a user id; the ticket its reply will carry, 0 when
        //! nothing was sent.
        std::function<quint64(qint64 userId)> getUserInfo;
        //! Asks for the topic count of a user id.
        std::function<void(qint64 userId)> getUserTopicCount;
    };

    //! The one record, created on first use by reading the last signed-in account.
    static QEVSetting* sharedSetting();
    //! Test-only: drops the record (its hooks with it).
    static void resetForTesting();
    ~QEVSetting() override;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    Hooks& hooks() { return m_hooks; }

    //! Opens the database of userId (when not 0) and reads the record from it. A database that
    //! cannot be opened (another program holds it whole, say) is waited for: meanwhile whether
    //! the account is signed in, and its phone number, come from the account folder's own small
    //! record (accountRecordPath()), and the record is read from the database once it opens
    //! (readLate()), tried every kStoreRetryMs. A database this version cannot read is not
    //! waited for.
    void readFromDB();
    //! How often a database that could not be opened at start is tried again.
    static constexpr int kStoreRetryMs = 1000;
    //! The signed-in account's database is open, opened now (with its `user` and `setting` rows)
    //! when it was not; false when there is no account or the file cannot be opened yet. The
    //! first opening after one that failed at start reads the record from it.
    bool openUserStore();
    //! Whether she is signed in is not known yet: the database could not be opened at start and
    //! the account folder holds no record of it (an older version made the account).
    bool isSignInUnknown() const { return m_storeUnread && m_accountRecord.isEmpty(); }
    //! "<Users>/<userId>/account": whether the account is signed in and its phone number, kept
    //! beside the database (which another program may hold) whenever they change.
    static QString accountRecordPath(qint64 userId);
    //! False, and nothing read, when the `user` table could not be read (no row is no failure).
    bool readTableUser();
    void readTableSetting();
    //! Writes every stored field in one transaction; nothing without an open user database.
    bool saveToDB();
    bool updateTableUserValue(const QVariant& value, const QString& key);
    bool updateTableSettingValue(const QVariant& value, const QString& key);
    //! Closes the user's database and clears the account; phone number and password stay.
    void reset();
    //! After a successful socket login: history row, settings row read, save.
    void loginSucess();
    //! The whole sign-out sequence.
    void logout();

    void getUserInfo();
    void getUserPageTopicCount();

    //! The signed-in user as other people see her: a teacher by her name, a parent by her name
    //! followed by her relation to the child ("李明妈妈"), as the service names her in the
    //! address book and on the class boards. What she writes herself carries this name.
    QString shownName() const;

    void activeNotify(const ActivationData& reply);
    void getUserInfoNotify(const ProfileData& reply);
    void getTopicCountNotify(const TopicCountData& reply);

    // Observed fields.
    QString avatarURL() const { return m_avatarURL; }
    void setAvatarURL(const QString& value);
    qint32 topicCount() const { return m_topicCount; }
    void setTopicCount(qint32 value);
    QString userName() const { return m_userName; }
    void setUserName(const QString& value);
    qint8 sex() const { return m_sex; }
    void setSex(qint8 value);
    QString signature() const { return m_signature; }
    void setSignature(const QString& value);
    QDateTime birthday() const { return m_birthday; }
    void setBirthday(const QDateTime& value);
    QString childName() const { return m_childName; }
    void setChildName(const QString& value);
    qint8 childSex() const { return m_childSex; }
    void setChildSex(qint8 value);
    qint64 fontSizeType() const { return m_fontSizeType; }
    void setFontSizeType(qint64 value);
    qint64 notifySoundId() const { return m_notifySoundId; }
    void setNotifySoundId(qint64 value);

Q_SIGNALS:
    //! The account's database, which could not be opened at start, opened: the record was read
    //! from it now (auto-login too), and what read nothing from it meanwhile may read it again.
    void readLate();
    void avatarURLChanged();
    void topicCountChanged();
    void userNameChanged();
    void sexChanged();
    void signatureChanged();
    void birthdayChanged();
    void childNameChanged();
    void childSexChanged();
    void fontSizeTypeChanged();
    void notifySoundIdChanged();

    // Identity and profile.
    QEV_SETTING_FIELD(qint64, userId, setUserId)
    QEV_STORED_FIELD(QString, phoneNumber, setPhoneNumber)
public:
    //! Plain in memory; encrypted in the database. A stored password is decrypted when first
    //! asked for, not with the record's read at start-up.
    QString password() const;
    void setPassword(const QString& value);

private:
    mutable QString m_password;
    //! The stored cipher text while it has not been decrypted.
    mutable std::optional<QString> m_passwordColumn;

public:
    QEV_STORED_FIELD(qint8, role, setRole)
    QEV_STORED_FIELD(qint8, isSchoolMaster, setIsSchoolMaster)
    QEV_STORED_FIELD(QString, province, setProvince)
    QEV_SETTING_FIELD(QString, city, setCity)
    QEV_STORED_FIELD(qint32, exp, setExp)
    QEV_STORED_FIELD(qint32, level, setLevel)
    QEV_STORED_FIELD(bool, vNet, setVNet)
    QEV_STORED_FIELD(bool, isHiden, setIsHiden)
    QEV_STORED_FIELD(qint8, relation, setRelation)
    // Child and teaching data.
    QEV_STORED_FIELD(QString, childClassInfo, setChildClassInfo)
    QEV_STORED_FIELD(QList<QEVTeachInfo>, teachInfos, setTeachInfos)
    // Sign-in state.
    QEV_STORED_FIELD(bool, isAutoLogin, setIsAutoLogin)
    QEV_STORED_FIELD(QDateTime, loginDate, setLoginDate)
    QEV_SETTING_FIELD(QByteArray, deviceToken, setDeviceToken)
    QEV_SETTING_FIELD(QString, appURL, setAppURL)
    QEV_SETTING_FIELD(QString, pxURL, setPxURL)
    QEV_SETTING_FIELD(bool, isManualRefreshClassCirecle, setIsManualRefreshClassCirecle)
    // Preferences.
    QEV_STORED_FIELD(qint64, notifyTime, setNotifyTime)
    //! notifyTime was changed here and the service has not given it back yet: the next sign-in
    //! sends it before it reads the service's.
    QEV_STORED_FIELD(bool, notifyTimeUnsent, setNotifyTimeUnsent)
    QEV_STORED_FIELD(bool, isFilterConfirmMsg, setIsFilterConfirmMsg)
    QEV_STORED_FIELD(bool, isSpeakerMode, setIsSpeakerMode)
    QEV_STORED_FIELD(qint8, bAddFriendCheck, setBAddFriendCheck)
    QEV_STORED_FIELD(qint8, bSearchPhoneCheck, setBSearchPhoneCheck)
    QEV_STORED_FIELD(qint8, bTeacherPhoneShow, setBTeacherPhoneShow)
    // Guest sign-in draft (not stored).
    QEV_SETTING_FIELD(QString, visitorPhone, setVisitorPhone)
    QEV_SETTING_FIELD(QString, visitorPassword, setVisitorPassword)
    QEV_SETTING_FIELD(QString, visitorVerifycode, setVisitorVerifycode)
    QEV_SETTING_FIELD(bool, isShowVerifyButton, setIsShowVerifyButton)
    QEV_SETTING_FIELD(qint64, visitorSelectIndex, setVisitorSelectIndex)
    // Composer drafts (not stored, not reset).
    QEV_SETTING_FIELD(QString, draftNoticeText, setDraftNoticeText)
    QEV_SETTING_FIELD(QString, draftHomeWorkText, setDraftHomeWorkText)
    QEV_SETTING_FIELD(bool, isNoticeText, setIsNoticeText)
    // Stored placeholders nothing gives a value.
    QEV_STORED_FIELD(QString, splashURL, setSplashURL)
    QEV_STORED_FIELD(QDateTime, expireTime, setExpireTime)
    QEV_STORED_FIELD(bool, appAdIsOpen, setAppAdIsOpen)
    QEV_STORED_FIELD(qint64, appAdFrequence, setAppAdFrequence)
    QEV_STORED_FIELD(bool, isSyncFavorite, setIsSyncFavorite)

public:
    //! The password column's cipher text; nothing when there is no password or no key.
    static std::optional<QString> encryptPassword(const QString& password);
    //! The password of a column; nothing when it does not decrypt.
    static std::optional<QString> decryptPassword(const QString& column);

private:
    enum class Table { User, Setting };

    explicit QEVSetting(QObject* parent = nullptr);
    void registerObservers();
    //! Writes one column of the open user database, unless the record is being read from it.
    void storeColumn(Table table, const char* column, const QVariant& value);
    //! Tries the database that could not be opened at start again.
    void retryStore();
    //! Writes the account folder's record when what it holds changed.
    void writeAccountRecord();
    //! The account folder's record of userId: "signedIn" and "phone"; empty when there is none.
    QJsonObject readAccountRecord();

    QString m_avatarURL;
    qint32 m_topicCount = 0;
    QString m_userName;
    qint8 m_sex = 0;
    QString m_signature;
    QDateTime m_birthday;
    QString m_childName;
    qint8 m_childSex = 0;
    qint64 m_fontSizeType = 0;
    qint64 m_notifySoundId = 0;
    Hooks m_hooks;
    //! The own profile request waiting for its reply.
    quint64 m_profileTicket = 0;
    //! Set while the record reads itself from the store: what it reads is there already.
    bool m_readingStore = false;
    //! The account's database could not be opened at start; the record waits to be read from it.
    bool m_storeUnread = false;
    std::unique_ptr<QEVTimer> m_storeRetry;
    //! What the account folder's record holds, as last written or read ("" before).
    QByteArray m_accountRecord;
};

#undef QEV_SETTING_FIELD
#undef QEV_STORED_FIELD

Q_DECLARE_METATYPE(QEVSetting::ActivationData)
Q_DECLARE_METATYPE(QEVSetting::ProfileData)
Q_DECLARE_METATYPE(QEVSetting::TopicCountData)
