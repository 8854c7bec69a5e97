/*
 * Holds the signed-in user's record and settings in memory, in step with the user's store and a
 * small JSON record in the account folder. sharedSetting() builds the object and fills it from
 * both; server replies then arrive as notifications and pass through setters, which write a
 * changed field's column at once, while saveToDB() writes the whole record in one transaction.
 * When the store cannot be read at the start, the folder's record supplies the sign-in flag and
 * phone number, and a timer retries until openUserStore() has read the rest.
 */
#include "model/QEVSetting.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/QEVTimer.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "store/QEVSQLiteHandler.h"
#include "store/QEVStoreWatch.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QScopedValueRollback>

#include <memory>

namespace {

// Held through a pointer rather than as a plain static object, so that resetForTesting() can
// destroy the setting and the next sharedSetting() builds it again.
std::unique_ptr<QEVSetting>& storage()
{
    static std::unique_ptr<QEVSetting> setting;
    return setting;
}

// Key and IV of the password column are one 32-hex-digit configuration text.
QString passwordKey()
{
    return FalenConfig::instance().string(QStringLiteral("crypto/tokenKey"));
}

QString texts(const QStringList& list)
{
    return list.join(QLatin1Char(','));
}

// A field's value as its column takes it: the byte-wide fields are integer columns.
QVariant columnValue(qint8 value)
{
    // Chosen over the template below for a qint8, which would otherwise become a QVariant of a
    // character type instead of an integer.
    return int(value);
}

template <typename T> QVariant columnValue(const T& value)
{
    return QVariant::fromValue(value);
}

} // namespace

QEVSetting* QEVSetting::sharedSetting()
{
    auto& s = storage();
    if (!s) {
        // The object is in storage before it reads, so code that asks for sharedSetting() during
        // the read gets this one and does not build a second.
        s.reset(new QEVSetting());
        s->readFromDB();
        // Looks the object up at each call instead of capturing its address, which would dangle
        // after resetForTesting().
        Utils::setNotifySoundIdSource([] { return sharedSetting()->notifySoundId(); });
    }
    return s.get();
}

// Pointers obtained from sharedSetting() earlier are invalid after this.
void QEVSetting::resetForTesting()
{
    storage().reset();
}

QEVSetting::QEVSetting(QObject* parent)
    : QObject(parent)
    , m_storeRetry(std::make_unique<QEVTimer>())
{
    m_storeRetry->setSingleShot(true);
    connect(m_storeRetry.get(), &QEVTimer::timeout, this, [this] { retryStore(); });
    // Only the id is fetched here. sharedSetting() calls readFromDB() for the rest once the object
    // is in its storage.
    m_userId = QEVSQLiteHandler::handler().queryLastLoginUserId();
    registerObservers();
}

QEVSetting::~QEVSetting() = default;

void QEVSetting::registerObservers()
{
    auto* center = QEVNotificationCenter::defaultCenter();
    center->observe(QEVNotifyUserActive, this, [this](const QVariant& v) {
        // A payload of another type is ignored; value() would otherwise hand on a
        // default-constructed reply.
        if (v.canConvert<ActivationData>())
            activeNotify(v.value<ActivationData>());
    });
    center->observe(QEVNotifyGetUserInfo, this, [this](const QVariant& v) {
        if (v.canConvert<ProfileData>())
            getUserInfoNotify(v.value<ProfileData>());
    });
    center->observe(QEVNotifyGetHomePageTopicCount, this, [this](const QVariant& v) {
        if (v.canConvert<TopicCountData>())
            getTopicCountNotify(v.value<TopicCountData>());
    });
    // Leaving the foreground (or, on the desktop, quitting) is the last moment the record is sure
    // to be saved.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { saveToDB(); });
    // A process with only a QCoreApplication has no foreground state, so there the save on
    // quitting is the only one connected here.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    // Merely losing the focus (Qt::ApplicationInactive) does not save; hiding or
                    // suspending does.
                    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
                        saveToDB();
                });
    }
}

// ---- Password column

std::optional<QString> QEVSetting::encryptPassword(const QString& password)
{
    // Null means that there is no password; an empty but non-null text is still encrypted.
    // saveToDB() relies on the difference to tell an absent password from one that failed to
    // encrypt.
    if (password.isNull())
        return std::nullopt;
    const QString key = passwordKey();
    return Utils::AES256EncryptWithPlainText(password, key, key);
}

std::optional<QString> QEVSetting::decryptPassword(const QString& column)
{
    // An empty or NULL column means no password was stored, so the cipher is not started for it.
    if (column.isEmpty())
        return std::nullopt;
    const QString key = passwordKey();
    return Utils::AES256DecryptWithCiphertext(column, key, key);
}

// Decrypts on the first request: readTableUser() leaves the cipher text in m_passwordColumn, and
// this call turns it into m_password and drops it, so that later calls return the plain text
// without running the cipher again.
QString QEVSetting::password() const
{
    if (m_passwordColumn) {
        m_password = decryptPassword(*m_passwordColumn).value_or(QString());
        m_passwordColumn.reset();
    }
    return m_password;
}

void QEVSetting::setPassword(const QString& value)
{
    // Drops cipher text not yet decrypted; otherwise the next password() would put the old
    // password over the new one.
    m_passwordColumn.reset();
    m_password = value;
}

// ---- Persistence

void QEVSetting::readFromDB()
{
    // With no last user there is neither a store nor an account folder to read, and the fields
    // keep their initial values.
    if (m_userId == 0)
        return;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    // Neither a store that cannot be opened nor one whose rows cannot be read says that nobody
    // is signed in.
    if (store.setUserDBWithUserId(m_userId) && readTableUser()) {
        readTableSetting();
        const QJsonObject record = readAccountRecord();
        // The folder's record says whether she is signed in even when the store could not take
        // it: a sign-out while another program held the store stays one. A store made anew
        // holds no account to sign in with.
        const QJsonValue signedIn = record.value(QLatin1String("signedIn"));
        // The record wins over the column only when it holds a real boolean and the store has a
        // user row. With the column true and the record false she starts signed out; with no flag
        // in the record the column stands.
        if (signedIn.isBool() && !store.queryUser().isEmpty())
            m_isAutoLogin = signedIn.toBool();
        // A store made anew holds no phone number; the sign-in form shows the one kept beside it.
        if (m_phoneNumber.isEmpty())
            m_phoneNumber = record.value(QLatin1String("phone")).toString();
        // Brings the record up to the merged result, and creates it for an account that has none
        // yet.
        writeAccountRecord();
        return;
    }
    // What the account folder keeps tells whether she is signed in; the rest waits for the
    // store. A store of a newer version does not open by waiting: she signs in again once it
    // reads.
    const QJsonObject record = readAccountRecord();
    m_phoneNumber = record.value(QLatin1String("phone")).toString();
    if (store.lastFailure() == QEVSQLiteHandler::Failure::UnreadableSchema)
        return;
    m_isAutoLogin = record.value(QLatin1String("signedIn")).toBool();
    qCWarning(lcFalen) << "settings: the store cannot be read; signed in" << m_isAutoLogin
                       << "as the account folder says, the rest read once it can be";
    // Tells openUserStore() that the fields were never loaded, so that an open store alone does
    // not count as done.
    m_storeUnread = true;
    QEVStoreWatch::instance()->writeFailed();
    // The timer is single-shot; retryStore() starts it again after each failed attempt.
    m_storeRetry->start(kStoreRetryMs);
}

void QEVSetting::retryStore()
{
    // The account may have been closed, or the store read by way of activeNotify(), since the
    // timer was started.
    if (!m_storeUnread || m_userId == 0)
        return;
    if (!openUserStore()) {
        QEVStoreWatch::instance()->writeFailed();
        m_storeRetry->start(kStoreRetryMs);
    }
}

// Makes the store of m_userId open, its rows present and, after a failed start, the fields loaded.
// True means that all of this holds, so a caller may repeat the call until it succeeds; a repeat
// after success returns at once.
bool QEVSetting::openUserStore()
{
    if (m_userId == 0)
        return false;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const bool open = store.userDBUserId() == m_userId;
    // An open store is not enough while m_storeUnread is set: the fields would still hold initial
    // values, and a save would write those over the stored ones.
    if (open && !m_storeUnread)
        return true;
    if (!open && !store.setUserDBWithUserId(m_userId))
        return false;
    // Remembered because the flag is cleared below, while the last step still needs to know
    // whether this was a late read.
    const bool lateRead = m_storeUnread;
    if (lateRead) {
        // Before the rows are made: a store without them leaves what the folder's record said,
        // and so does one that holds them.
        const bool signedIn = m_isAutoLogin;
        // Overwrites m_isAutoLogin with the column's value, which is why it was copied first. On
        // failure m_storeUnread stays set, and the next attempt reads again.
        if (!readTableUser())
            return false;
        // A non-empty m_accountRecord means that the folder had a record, or has been given one
        // since. If it said signed out while the column still says signed in, she stays signed
        // out; without a record the column decides.
        if (!m_accountRecord.isEmpty())
            m_isAutoLogin = signedIn;
        m_storeUnread = false;
        m_storeRetry->stop();
        readTableSetting();
        qCInfo(lcFalen) << "settings: read from the store once it opened";
    }
    // Reached after a plain open as well as after a late read, so the account has its user and
    // settings rows in both cases.
    store.insertUserWithUserId(m_userId);
    store.insertSettingWithUserId(m_userId);
    if (lateRead) {
        writeAccountRecord();
        // Sent last, so that listeners find the fields, the rows and the folder's record already
        // settled.
        Q_EMIT readLate();
    }
    return true;
}

QString QEVSetting::accountRecordPath(qint64 userId)
{
    return QEVEnvironment::userDirectory(userId) + QStringLiteral("/account");
}

// Keeps the bytes it read in m_accountRecord, against which writeAccountRecord() compares. A file
// that is absent or is not a JSON object gives an empty object, from which the callers get false
// for the flag and an empty phone number.
QJsonObject QEVSetting::readAccountRecord()
{
    QFile file(accountRecordPath(m_userId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bounded, since the record holds two short fields; anything past 4096 bytes is not read.
    m_accountRecord = file.read(4096);
    return QJsonDocument::fromJson(m_accountRecord).object();
}

// Saves the sign-in flag and phone number beside the store, so that they survive a store that
// cannot be opened. Setters call it freely, because unchanged content costs no disk write.
void QEVSetting::writeAccountRecord()
{
    // After reset() the id is 0 and there is no account folder to write to.
    if (m_userId <= 0)
        return;
    QJsonObject record;
    record.insert(QLatin1String("signedIn"), m_isAutoLogin);
    record.insert(QLatin1String("phone"), m_phoneNumber);
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    // The comparison works on bytes because QJsonObject keeps its keys sorted: signed out with no
    // phone number is {"phone":"","signedIn":false} each time, whatever the order of the inserts.
    if (bytes == m_accountRecord)
        return;
    // Whole or not at all, and on disk before it counts: a start reads it when nothing else
    // can be read.
    QSaveFile file(accountRecordPath(m_userId));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcFalen) << "settings: the account folder's record cannot be written:"
                           << file.errorString();
        return;
    }
    // Done after the commit, which puts a new file in the place of the earlier one.
    QEVEnvironment::makePrivateFile(accountRecordPath(m_userId));
    // Set only after a successful commit; after a failed write the old bytes remain here, so the
    // next call sees a difference and tries again.
    m_accountRecord = bytes;
}

// Loads the user row. The result says whether the store could be read, not whether a row was
// found: an empty table gives true and leaves the fields alone, and only a failed query gives
// false.
bool QEVSetting::readTableUser()
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const QEVSQLiteResult r = store.queryUser();
    if (r.isEmpty())
        return !r.failed();
    // Fields with a changed signal go through their setters below so that observers hear of them.
    // While this flag is set, storeColumn() does not write the values straight back; the previous
    // state returns on leaving the function.
    const QScopedValueRollback reading(m_readingStore, true);
    m_phoneNumber = r.text(0, QStringLiteral("phoneNumber"));
    // The cipher needs the crypto library started, which the first screen can do without.
    m_password.clear();
    m_passwordColumn = r.text(0, QStringLiteral("password"));
    m_userId = r.int64(0, QStringLiteral("userId"));
    setUserName(r.text(0, QStringLiteral("userName")));
    setSex(r.int8(0, QStringLiteral("sex")));
    m_exp = r.int32(0, QStringLiteral("exp"));
    m_level = r.int32(0, QStringLiteral("level"));
    setSignature(r.text(0, QStringLiteral("signature")));
    setAvatarURL(r.text(0, QStringLiteral("avatarURL")));
    setBirthday(r.date(0, QStringLiteral("birthday")));
    m_role = r.int8(0, QStringLiteral("role"));
    m_loginDate = r.date(0, QStringLiteral("loginDate"));
    setChildName(r.text(0, QStringLiteral("childName")));
    setChildSex(r.int8(0, QStringLiteral("childSex")));
    m_childClassInfo = r.text(0, QStringLiteral("childClassInfo"));
    m_expireTime = r.date(0, QStringLiteral("expireTime"));
    // Provisional: both callers may replace it with what the account folder's record says.
    m_isAutoLogin = r.boolean(0, QStringLiteral("isAutoLogin"));
    m_teachInfos = store.queryTeachInfo();
    m_province = r.text(0, QStringLiteral("province"));
    m_isSchoolMaster = r.int8(0, QStringLiteral("isSchoolMaster"));
    m_appAdIsOpen = r.boolean(0, QStringLiteral("appAdIsOpen"));
    m_appAdFrequence = r.int64(0, QStringLiteral("appAdFrequence"));
    m_vNet = r.boolean(0, QStringLiteral("vNet"));
    // Kept so that the name others see of the account is whole before the next login reply.
    m_relation = r.int8(0, QStringLiteral("relation"));
    return true;
}

void QEVSetting::readTableSetting()
{
    const QEVSQLiteResult r = QEVSQLiteHandler::handler().querySetting();
    // Without a row, or after a failed query, the settings in memory stay as they are.
    if (r.isEmpty())
        return;
    const QScopedValueRollback reading(m_readingStore, true);
    m_notifyTime = r.int64(0, QStringLiteral("notifyTime"));
    m_notifyTimeUnsent = r.boolean(0, QStringLiteral("notifyTimeUnsent"));
    setNotifySoundId(r.int64(0, QStringLiteral("notifySoundId")));
    setFontSizeType(r.int64(0, QStringLiteral("fontSizeType")));
    m_isFilterConfirmMsg = r.boolean(0, QStringLiteral("isFilterConfirmMsg"));
    m_bAddFriendCheck = r.int8(0, QStringLiteral("bAddFriendCheck"));
    m_bSearchPhoneCheck = r.int8(0, QStringLiteral("bSearchPhoneCheck"));
    m_bTeacherPhoneShow = r.int8(0, QStringLiteral("bTeacherPhoneShow"));
    m_isSpeakerMode = r.boolean(0, QStringLiteral("isSpeakerMode"));
    m_isHiden = r.boolean(0, QStringLiteral("isHiden"));
    m_isSyncFavorite = r.boolean(0, QStringLiteral("isSyncFavorite"));
    // The stored mode is applied to the audio session here: speaker mode selects Playback,
    // otherwise PlayAndRecord. setIsSpeakerMode() only stores the flag and leaves the session as
    // it is.
    QEVPlatform::audioSession()->setCategory(m_isSpeakerMode
                                                 ? QEVAudioSession::Category::Playback
                                                 : QEVAudioSession::Category::PlayAndRecord);
}

// Writes each listed column, changed or not, and the teaching records. True means that the
// transaction was committed; with no open store only the folder's record is brought up to date and
// the result is false.
bool QEVSetting::saveToDB()
{
    // Also while the store cannot take it: a sign-out then is not undone by the next start.
    writeAccountRecord();
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (!store.db())
        return false;
    // A password that cannot be encrypted is not written at all: neither in the clear nor as
    // NULL over the cipher text stored before. An absent password is written as NULL.
    const QString plainPassword = this->password();
    const std::optional<QString> password = encryptPassword(plainPassword);
    // Three cases: a null password is written as NULL, an encrypted one as its cipher text, and
    // one that exists but did not encrypt sets this flag, so the loop below passes over its
    // column.
    const bool skipPassword = !password && !plainPassword.isNull();
    if (skipPassword)
        qCWarning(lcFalen) << "settings: the password could not be encrypted and is not saved";
    // The byte-wide fields are cast to int for the same reason as in columnValue(). A field added
    // to the record needs an entry here as well as in readTableUser().
    const std::pair<const char*, QVariant> user[] = {
        {"childClassInfo", m_childClassInfo},
        {"role", int(m_role)},
        {"childName", m_childName},
        {"childSex", int(m_childSex)},
        {"loginDate", m_loginDate},
        {"phoneNumber", m_phoneNumber},
        {"password", password ? QVariant(*password) : QVariant()},
        {"splashURL", m_splashURL},
        {"isAutoLogin", m_isAutoLogin},
        {"userName", m_userName},
        {"level", m_level},
        {"exp", m_exp},
        {"sex", int(m_sex)},
        {"signature", m_signature},
        {"birthday", m_birthday},
        {"avatarURL", m_avatarURL},
        {"expireTime", m_expireTime},
        {"province", m_province},
        {"isSchoolMaster", int(m_isSchoolMaster)},
        {"appAdIsOpen", m_appAdIsOpen},
        {"appAdFrequence", m_appAdFrequence},
        {"vNet", m_vNet},
        {"relation", int(m_relation)},
    };
    const std::pair<const char*, QVariant> setting[] = {
        {"isFilterConfirmMsg", m_isFilterConfirmMsg},
        {"bAddFriendCheck", int(m_bAddFriendCheck)},
        {"bSearchPhoneCheck", int(m_bSearchPhoneCheck)},
        {"bTeacherPhoneShow", int(m_bTeacherPhoneShow)},
        {"isSpeakerMode", m_isSpeakerMode},
        {"isSyncFavorite", m_isSyncFavorite},
        {"notifySoundId", m_notifySoundId},
        {"fontSizeType", m_fontSizeType},
        {"isHiden", m_isHiden},
        {"notifyTime", m_notifyTime},
        {"notifyTimeUnsent", m_notifyTimeUnsent},
    };
    // One transaction: a save that fails half-way leaves the previous record whole.
    QEVSQLiteHandler::Transaction t(store);
    for (const auto& [column, value] : user) {
        if (skipPassword && qstrcmp(column, "password") == 0)
            continue;
        // Leaving early skips the commit, so the columns updated so far are not kept.
        if (!store.updateUserValue(value, QString::fromLatin1(column)))
            return false;
    }
    for (const auto& [column, value] : setting) {
        if (!store.updateSettingValue(value, QString::fromLatin1(column)))
            return false;
    }
    // Inside the same transaction, so the teaching records and the user row change together or not
    // at all.
    if (!store.insertTeacherInfos(m_teachInfos))
        return false;
    return t.commit();
}

// Writes the column alone. The member behind it keeps its value, and the next saveToDB() writes
// that value over this one if the column is among those it saves.
bool QEVSetting::updateTableUserValue(const QVariant& value, const QString& key)
{
    return QEVSQLiteHandler::handler().updateUserValue(value, key);
}

bool QEVSetting::updateTableSettingValue(const QVariant& value, const QString& key)
{
    return QEVSQLiteHandler::handler().updateSettingValue(value, key);
}

// Closes the account in memory and leaves its stored rows as they are. Whatever has to be saved or
// sent for the account must be done before, since the store is released first and the id is gone
// afterwards.
void QEVSetting::reset()
{
    QEVSQLiteHandler::handler().releaseUserDB();
    QEVStoreWatch::instance()->accountClosed();
    m_storeUnread = false;
    // A pending retry would otherwise fire for an account that is closed.
    m_storeRetry->stop();
    // Belongs to the closed account. Kept, it could equal the next account's bytes and keep that
    // account's record from being written, or count in openUserStore() as a record that account
    // has.
    m_accountRecord.clear();
    // Assigned directly: observers are not told about the sign-out's clearing.
    m_userId = 0;
    m_userName.clear();
    m_role = 0;
    m_province = QString();
    m_sex = 0;
    m_birthday = QDateTime();
    m_signature.clear();
    m_avatarURL.clear();
    m_exp = 0;
    m_level = 0;
    m_vNet = false;
    m_isHiden = false;
    m_childName.clear();
    m_childSex = 0;
    m_childClassInfo.clear();
    m_teachInfos.clear();
    m_isAutoLogin = false;
    m_loginDate = QDateTime();
    m_deviceToken = QByteArray();
    m_topicCount = 0;
    m_isManualRefreshClassCirecle = false;
    // Not everything returns to zero: notification time, font size type and speaker mode have
    // defaults of their own.
    m_notifyTime = kNotifyAllDay;
    m_notifyTimeUnsent = false;
    m_notifySoundId = 0;
    m_fontSizeType = 1;
    m_isFilterConfirmMsg = false;
    m_isSpeakerMode = true;
    m_bAddFriendCheck = 0;
    m_bSearchPhoneCheck = 0;
    m_bTeacherPhoneShow = 0;
    m_visitorPhone.clear();
    m_visitorPassword.clear();
    m_visitorVerifycode.clear();
    m_isShowVerifyButton = false;
    m_visitorSelectIndex = 0;
    m_splashURL = QString();
    m_expireTime = QDateTime();
    m_appAdIsOpen = false;
    m_appAdFrequence = 0;
    m_isSyncFavorite = false;
}

void QEVSetting::loginSucess()
{
    QEVSQLiteHandler::handler().insertLoginUserWithUserId(m_userId);
    // Before the save, because saveToDB() writes the settings columns too; in the other order the
    // values in memory would replace those stored for this account.
    readTableSetting();
    saveToDB();
}

// Signs the user out in a fixed order: first the flag is saved while the id and store are still
// there, then the two hooks that concern the account run, then the fields are cleared, and last
// the other parts of the app are told.
void QEVSetting::logout()
{
    m_isAutoLogin = false;
    saveToDB();
    // Skipped when no account is set. It runs before reset(), which clears the id and the device
    // token.
    if (m_userId > 0 && m_hooks.clearDeviceToken)
        m_hooks.clearDeviceToken();
    if (m_hooks.sendLogout)
        m_hooks.sendLogout();
    reset();
    // Runs in the order listed: the handlers first, then the web session and the connection, and
    // the login page last, when the rest has been shut down. These hooks already see an empty
    // record.
    for (const auto* hook :
         {&m_hooks.syncSessionManagerLogout, &m_hooks.noticeHandlerLogout,
          &m_hooks.messageHandlerLogout, &m_hooks.contactHandlerLogout,
          &m_hooks.masterContactHandlerLogout, &m_hooks.appMsgHandlerLogout,
          &m_hooks.forumModelLogout, &m_hooks.tipsHandlerLogout, &m_hooks.endWebSession,
          &m_hooks.disconnect, &m_hooks.loadLoginPage}) {
        // A hook that was not set is passed over.
        if (*hook)
            (*hook)();
    }
}

void QEVSetting::getUserInfo()
{
    // The ticket is kept so that getUserInfoNotify() can tell this request's answer from replies
    // to other profile requests; a second call replaces it, and the first answer is then ignored.
    if (m_hooks.getUserInfo)
        m_profileTicket = m_hooks.getUserInfo(m_userId);
}

void QEVSetting::getUserPageTopicCount()
{
    if (m_hooks.getUserTopicCount)
        m_hooks.getUserTopicCount(m_userId);
}

QString QEVSetting::shownName() const
{
    // Role 1 is shown by the plain name; for other roles the text for the relation is appended
    // directly.
    return m_role == 1 ? m_userName : m_userName + Utils::stringWithRelation(m_relation);
}

// ---- Replies

void QEVSetting::activeNotify(const ActivationData& reply)
{
    // Set first, because openUserStore() opens the store of whatever id is held here, and the
    // setters after it write into that store.
    m_userId = reply.userId;
    // The store may be held by another program for a moment: the connection signs in only once
    // it opens (openUserStore again).
    openUserStore();
    setUserName(reply.userName);
    setExp(reply.exp);
    setLevel(reply.level);
    setSex(reply.sex);
    setSignature(reply.signature);
    setAvatarURL(reply.avatarURL);
    QDateTime birthday = QDateTime::fromString(reply.birthday, QStringLiteral("yyyy-MM-dd"));
    // A text that is no date in this form, such as "2015-02-30" or an empty one, is kept as a null
    // date.
    setBirthday(birthday.isValid() ? birthday : QDateTime());
    // Must precede the test of m_role below, which decides whether the child's fields or the
    // teaching records are taken from the reply.
    setRole(reply.role);
    // Also updates the account folder's record, so the next start knows of the sign-in even if the
    // store cannot be read then.
    setIsAutoLogin(true);
    setProvince(reply.province);
    setIsSchoolMaster(reply.isSchoolMaster);
    if (m_role == 2) {
        setChildName(reply.childName);
        setChildSex(reply.childSex);
        // The class texts share one column: "A" and "B" are stored as "A,B".
        setChildClassInfo(texts(reply.classTexts));
    } else if (m_role == 1) {
        setTeachInfos(reply.teachInfos);
    }
}

void QEVSetting::getUserInfoNotify(const ProfileData& reply)
{
    // Only the answer to this record's own request, and only the signed-in user's own profile
    // fills the record: another user's (or one cut before its id) would overwrite this account
    // with someone else's.
    if (reply.ticket == 0 || reply.ticket != m_profileTicket)
        return;
    if (!reply.user || reply.user->userId != m_userId)
        return;
    setBTeacherPhoneShow(reply.bTeacherPhoneShow);
    setBSearchPhoneCheck(reply.bSearchPhoneCheck);
    setBAddFriendCheck(reply.bAddFriendCheck);
    setAvatarURL(reply.user->avatarURL);
    // For role 2 the name and the classes are taken from the profile; for role 1 only the teaching
    // records are.
    if (m_role == 2) {
        setUserName(reply.user->userName);
        setChildClassInfo(texts(reply.classTexts));
        // The parent's classes go to the store only; this object keeps just the joined class
        // texts.
        QEVSQLiteHandler::handler().insertParentInfos(reply.parentClasses);
    } else if (m_role == 1) {
        setTeachInfos(reply.teachInfos);
    }
    setVNet(reply.vNet);
}

void QEVSetting::getTopicCountNotify(const TopicCountData& reply)
{
    // Counts can arrive for other users' pages; only the signed-in user's own is kept.
    if (reply.userId == m_userId)
        setTopicCount(reply.topicCount);
}

// ---- Setters: observers hear only of a change, and a stored field's column is written with it.

void QEVSetting::storeColumn(Table table, const char* column, const QVariant& value)
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    // Writes nothing while fields are being loaded from the store, or while no store is open; the
    // member keeps its value and a later saveToDB() writes it.
    if (m_readingStore || !store.db())
        return;
    const QString key = QString::fromLatin1(column);
    const bool written = table == Table::User ? store.updateUserValue(value, key)
                                              : store.updateSettingValue(value, key);
    // Only logged: the member already has the new value, and saveToDB() tries the column again.
    if (!written)
        qCWarning(lcFalen) << "settings: could not store" << key;
}

// The name serves three times: as the member after m_, as the column's name and as the start of
// the signal's name, so renaming a member here also changes the column it writes. The signal comes
// last, when the member is set and the write has been tried. An equal value returns early, so a
// slot that sets the same value again does not start a loop.
#define QEV_OBSERVED_SETTER(Type, name, Setter, table)                                             \
    void QEVSetting::Setter(Type value)                                                            \
    {                                                                                              \
        if (m_##name == value)                                                                     \
            return;                                                                                \
        m_##name = value;                                                                          \
        storeColumn(table, #name, columnValue(m_##name));                                          \
        Q_EMIT name##Changed();                                                                    \
    }

QEV_OBSERVED_SETTER(const QString&, avatarURL, setAvatarURL, Table::User)
QEV_OBSERVED_SETTER(const QString&, userName, setUserName, Table::User)
QEV_OBSERVED_SETTER(qint8, sex, setSex, Table::User)
QEV_OBSERVED_SETTER(const QString&, signature, setSignature, Table::User)
QEV_OBSERVED_SETTER(const QDateTime&, birthday, setBirthday, Table::User)
QEV_OBSERVED_SETTER(const QString&, childName, setChildName, Table::User)
QEV_OBSERVED_SETTER(qint8, childSex, setChildSex, Table::User)
QEV_OBSERVED_SETTER(qint64, fontSizeType, setFontSizeType, Table::Setting)
QEV_OBSERVED_SETTER(qint64, notifySoundId, setNotifySoundId, Table::Setting)

#undef QEV_OBSERVED_SETTER

void QEVSetting::setTopicCount(qint32 value)
{
    // This count has no column: it lives in memory, and observers hear of a change.
    if (m_topicCount == value)
        return;
    m_topicCount = value;
    Q_EMIT topicCountChanged();
}

// Like the macro above but without a signal: code that shows one of these fields is not told when
// it changes and has to read it again.
#define QEV_STORED_SETTER(Type, name, Setter, table)                                               \
    void QEVSetting::Setter(const Type& value)                                                     \
    {                                                                                              \
        if (m_##name == value)                                                                     \
            return;                                                                                \
        m_##name = value;                                                                          \
        storeColumn(table, #name, columnValue(m_##name));                                          \
    }

QEV_STORED_SETTER(qint8, role, setRole, Table::User)
QEV_STORED_SETTER(qint8, isSchoolMaster, setIsSchoolMaster, Table::User)
QEV_STORED_SETTER(QString, province, setProvince, Table::User)
QEV_STORED_SETTER(qint32, exp, setExp, Table::User)
QEV_STORED_SETTER(qint32, level, setLevel, Table::User)
QEV_STORED_SETTER(bool, vNet, setVNet, Table::User)
QEV_STORED_SETTER(qint8, relation, setRelation, Table::User)
QEV_STORED_SETTER(QString, childClassInfo, setChildClassInfo, Table::User)
QEV_STORED_SETTER(QDateTime, loginDate, setLoginDate, Table::User)
QEV_STORED_SETTER(QString, splashURL, setSplashURL, Table::User)
QEV_STORED_SETTER(QDateTime, expireTime, setExpireTime, Table::User)
QEV_STORED_SETTER(bool, appAdIsOpen, setAppAdIsOpen, Table::User)
QEV_STORED_SETTER(qint64, appAdFrequence, setAppAdFrequence, Table::User)
QEV_STORED_SETTER(bool, isHiden, setIsHiden, Table::Setting)
QEV_STORED_SETTER(qint64, notifyTime, setNotifyTime, Table::Setting)
QEV_STORED_SETTER(bool, notifyTimeUnsent, setNotifyTimeUnsent, Table::Setting)
QEV_STORED_SETTER(bool, isFilterConfirmMsg, setIsFilterConfirmMsg, Table::Setting)
QEV_STORED_SETTER(bool, isSpeakerMode, setIsSpeakerMode, Table::Setting)
QEV_STORED_SETTER(qint8, bAddFriendCheck, setBAddFriendCheck, Table::Setting)
QEV_STORED_SETTER(qint8, bSearchPhoneCheck, setBSearchPhoneCheck, Table::Setting)
QEV_STORED_SETTER(qint8, bTeacherPhoneShow, setBTeacherPhoneShow, Table::Setting)
QEV_STORED_SETTER(bool, isSyncFavorite, setIsSyncFavorite, Table::Setting)

#undef QEV_STORED_SETTER

// Kept in the account folder's record as well, which a start reads when the store cannot be.
void QEVSetting::setPhoneNumber(const QString& value)
{
    if (m_phoneNumber == value)
        return;
    m_phoneNumber = value;
    // Does nothing when no store is open, whereas the folder's record on the next line is still
    // written.
    storeColumn(Table::User, "phoneNumber", m_phoneNumber);
    writeAccountRecord();
}

void QEVSetting::setIsAutoLogin(const bool& value)
{
    if (m_isAutoLogin == value)
        return;
    m_isAutoLogin = value;
    storeColumn(Table::User, "isAutoLogin", m_isAutoLogin);
    // Written whether or not the column took the value. At the next start this record overrides
    // the column, so a sign-out holds even if the store missed it.
    writeAccountRecord();
}

void QEVSetting::setTeachInfos(const QList<QEVTeachInfo>& value)
{
    if (m_teachInfos == value)
        return;
    m_teachInfos = value;
    // The teaching records are stored as a list through a call of their own, so the conditions of
    // storeColumn() are repeated here: no write while loading, and none without an open store.
    if (!m_readingStore && QEVSQLiteHandler::handler().db()
        && !QEVSQLiteHandler::handler().insertTeacherInfos(m_teachInfos))
        qCWarning(lcFalen) << "settings: could not store the teaching records";
}
