#include "model/QEVSetting.h"

#include "foundation/FalenConfig.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "foundation/QEVNotificationCenter.h"
#include "foundation/Utils.h"
#include "foundation/platform/QEVAudioSession.h"
#include "foundation/platform/QEVPlatform.h"
#include "store/QEVSQLiteHandler.h"

#include <QGuiApplication>
#include <QScopedValueRollback>

#include <memory>

namespace {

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
        s.reset(new QEVSetting());
        s->readFromDB();
        Utils::setNotifySoundIdSource([] { return sharedSetting()->notifySoundId(); });
    }
    return s.get();
}

void QEVSetting::resetForTesting()
{
    storage().reset();
}

QEVSetting::QEVSetting(QObject* parent)
    : QObject(parent)
{
    m_userId = QEVSQLiteHandler::handler().queryLastLoginUserId();
    registerObservers();
}

void QEVSetting::registerObservers()
{
    auto* center = QEVNotificationCenter::defaultCenter();
    center->observe(QEVNotifyUserActive, this, [this](const QVariant& v) {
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
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden)
                        saveToDB();
                });
    }
}

// ---- Password column

std::optional<QString> QEVSetting::encryptPassword(const QString& password)
{
    if (password.isNull())
        return std::nullopt;
    const QString key = passwordKey();
    return Utils::AES256EncryptWithPlainText(password, key, key);
}

std::optional<QString> QEVSetting::decryptPassword(const QString& column)
{
    if (column.isEmpty())
        return std::nullopt;
    const QString key = passwordKey();
    return Utils::AES256DecryptWithCiphertext(column, key, key);
}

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
    m_passwordColumn.reset();
    m_password = value;
}

// ---- Persistence

void QEVSetting::readFromDB()
{
    if (m_userId == 0)
        return;
    if (!QEVSQLiteHandler::handler().setUserDBWithUserId(m_userId))
        return;
    readTableUser();
    readTableSetting();
}

bool QEVSetting::openUserStore()
{
    if (m_userId == 0)
        return false;
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (store.userDBUserId() == m_userId)
        return true;
    if (!store.setUserDBWithUserId(m_userId))
        return false;
    store.insertUserWithUserId(m_userId);
    store.insertSettingWithUserId(m_userId);
    return true;
}

void QEVSetting::readTableUser()
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    const QEVSQLiteResult r = store.queryUser();
    if (r.isEmpty())
        return;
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
    m_isAutoLogin = r.boolean(0, QStringLiteral("isAutoLogin"));
    m_teachInfos = store.queryTeachInfo();
    m_province = r.text(0, QStringLiteral("province"));
    m_isSchoolMaster = r.int8(0, QStringLiteral("isSchoolMaster"));
    m_appAdIsOpen = r.boolean(0, QStringLiteral("appAdIsOpen"));
    m_appAdFrequence = r.int64(0, QStringLiteral("appAdFrequence"));
    m_vNet = r.boolean(0, QStringLiteral("vNet"));
    // Kept so that the name others see of the account is whole before the next login reply.
    m_relation = r.int8(0, QStringLiteral("relation"));
}

void QEVSetting::readTableSetting()
{
    const QEVSQLiteResult r = QEVSQLiteHandler::handler().querySetting();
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
    QEVPlatform::audioSession()->setCategory(m_isSpeakerMode
                                                 ? QEVAudioSession::Category::Playback
                                                 : QEVAudioSession::Category::PlayAndRecord);
}

bool QEVSetting::saveToDB()
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (!store.db())
        return false;
    // A password that cannot be encrypted is not written at all: neither in the clear nor as
    // NULL over the cipher text stored before. An absent password is written as NULL.
    const QString plainPassword = this->password();
    const std::optional<QString> password = encryptPassword(plainPassword);
    const bool skipPassword = !password && !plainPassword.isNull();
    if (skipPassword)
        qCWarning(lcFalen) << "settings: the password could not be encrypted and is not saved";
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
        if (!store.updateUserValue(value, QString::fromLatin1(column)))
            return false;
    }
    for (const auto& [column, value] : setting) {
        if (!store.updateSettingValue(value, QString::fromLatin1(column)))
            return false;
    }
    if (!store.insertTeacherInfos(m_teachInfos))
        return false;
    return t.commit();
}

bool QEVSetting::updateTableUserValue(const QVariant& value, const QString& key)
{
    return QEVSQLiteHandler::handler().updateUserValue(value, key);
}

bool QEVSetting::updateTableSettingValue(const QVariant& value, const QString& key)
{
    return QEVSQLiteHandler::handler().updateSettingValue(value, key);
}

void QEVSetting::reset()
{
    QEVSQLiteHandler::handler().releaseUserDB();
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
    readTableSetting();
    saveToDB();
}

void QEVSetting::logout()
{
    m_isAutoLogin = false;
    saveToDB();
    if (m_userId > 0 && m_hooks.clearDeviceToken)
        m_hooks.clearDeviceToken();
    if (m_hooks.sendLogout)
        m_hooks.sendLogout();
    reset();
    for (const auto* hook :
         {&m_hooks.syncSessionManagerLogout, &m_hooks.noticeHandlerLogout,
          &m_hooks.messageHandlerLogout, &m_hooks.contactHandlerLogout,
          &m_hooks.masterContactHandlerLogout, &m_hooks.appMsgHandlerLogout,
          &m_hooks.forumModelLogout, &m_hooks.tipsHandlerLogout, &m_hooks.endWebSession,
          &m_hooks.disconnect, &m_hooks.loadLoginPage}) {
        if (*hook)
            (*hook)();
    }
}

void QEVSetting::getUserInfo()
{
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
    return m_role == 1 ? m_userName : m_userName + Utils::stringWithRelation(m_relation);
}

// ---- Replies

void QEVSetting::activeNotify(const ActivationData& reply)
{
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
    setBirthday(birthday.isValid() ? birthday : QDateTime());
    setRole(reply.role);
    setIsAutoLogin(true);
    setProvince(reply.province);
    setIsSchoolMaster(reply.isSchoolMaster);
    if (m_role == 2) {
        setChildName(reply.childName);
        setChildSex(reply.childSex);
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
    if (m_role == 2) {
        setUserName(reply.user->userName);
        setChildClassInfo(texts(reply.classTexts));
        QEVSQLiteHandler::handler().insertParentInfos(reply.parentClasses);
    } else if (m_role == 1) {
        setTeachInfos(reply.teachInfos);
    }
    setVNet(reply.vNet);
}

void QEVSetting::getTopicCountNotify(const TopicCountData& reply)
{
    if (reply.userId == m_userId)
        setTopicCount(reply.topicCount);
}

// ---- Setters: observers hear only of a change, and a stored field's column is written with it.

void QEVSetting::storeColumn(Table table, const char* column, const QVariant& value)
{
    QEVSQLiteHandler& store = QEVSQLiteHandler::handler();
    if (m_readingStore || !store.db())
        return;
    const QString key = QString::fromLatin1(column);
    const bool written = table == Table::User ? store.updateUserValue(value, key)
                                              : store.updateSettingValue(value, key);
    if (!written)
        qCWarning(lcFalen) << "settings: could not store" << key;
}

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
    if (m_topicCount == value)
        return;
    m_topicCount = value;
    Q_EMIT topicCountChanged();
}

#define QEV_STORED_SETTER(Type, name, Setter, table)                                               \
    void QEVSetting::Setter(const Type& value)                                                     \
    {                                                                                              \
        if (m_##name == value)                                                                     \
            return;                                                                                \
        m_##name = value;                                                                          \
        storeColumn(table, #name, columnValue(m_##name));                                          \
    }

QEV_STORED_SETTER(QString, phoneNumber, setPhoneNumber, Table::User)
QEV_STORED_SETTER(qint8, role, setRole, Table::User)
QEV_STORED_SETTER(qint8, isSchoolMaster, setIsSchoolMaster, Table::User)
QEV_STORED_SETTER(QString, province, setProvince, Table::User)
QEV_STORED_SETTER(qint32, exp, setExp, Table::User)
QEV_STORED_SETTER(qint32, level, setLevel, Table::User)
QEV_STORED_SETTER(bool, vNet, setVNet, Table::User)
QEV_STORED_SETTER(qint8, relation, setRelation, Table::User)
QEV_STORED_SETTER(QString, childClassInfo, setChildClassInfo, Table::User)
QEV_STORED_SETTER(bool, isAutoLogin, setIsAutoLogin, Table::User)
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

void QEVSetting::setTeachInfos(const QList<QEVTeachInfo>& value)
{
    if (m_teachInfos == value)
        return;
    m_teachInfos = value;
    if (!m_readingStore && QEVSQLiteHandler::handler().db()
        && !QEVSQLiteHandler::handler().insertTeacherInfos(m_teachInfos))
        qCWarning(lcFalen) << "settings: could not store the teaching records";
}
