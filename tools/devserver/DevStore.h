#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

namespace falen::devserver {

//! One account of the local service (a teacher or a parent).
struct DevUser {
    qint64 userId = 0;
    qint8 role = 0; // 1 teacher, 2 parent
    QString name;
    QString phone;
    qint8 sex = 0;
    QString signature;
    QString avatarURL;
    QString birthday;
    QString province;
    bool isSchoolMaster = false;
    QString childName;
    qint8 childSex = 0;
    qint32 relation = 0;
    qint32 exp = 0;
    qint32 level = 0;

    //! How the service names the account to other people (devShownName).
    QString shownName() const;
};

//! How the service names an account to other people: a parent (role 2) by the name, which is the
//! child's, and the relation to the child ("李明" + "妈妈"), as the client names a parent who likes
//! a topic; a teacher by the name. The account's own records carry the name alone.
QString devShownName(qint8 role, const QString& name, qint32 relation);

//! A public account: a sender of articles that every member of a school follows.
struct DevPublicAccount {
    qint64 accountId = 0;
    QString name;
    QString signature;
    QString avatarURL;
};

//! A teacher's teaching record: school, led class, taught class, subject.
struct DevTeachInfo {
    QString schoolName;
    QString leadClassName;
    QString teachClassName;
    QString subjectName;
};

//! The previous sign-in of an account.
struct DevLastLogin {
    QString deviceId;
    qint64 timeMs = 0;
};

//! The state of the local service in SQLite, seeded from a JSON fixture. Passwords are kept as
//! salted SHA-256 digests only.
class DevStore {
public:
    //! Opens (creating) the state database: "<dataDir>/devserver.sqlite", or memory when
    //! dataDir is empty.
    explicit DevStore(const QString& dataDir);
    ~DevStore();
    DevStore(const DevStore&) = delete;
    DevStore& operator=(const DevStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString errorString() const { return m_error; }

    //! Seeds an empty state from the fixture; a state that already holds accounts is kept.
    //! On a bad fixture nothing is written and the error says why.
    bool seedFromFixture(const QJsonObject& fixture, QString* error);
    static std::optional<QJsonObject> readFixture(const QString& path, QString* error);

    std::optional<DevUser> userById(qint64 userId) const;
    std::optional<DevUser> userByPhone(const QString& phone) const;
    bool checkPassword(qint64 userId, const QString& password) const;
    //! The password the account signs in with from now on (under a new salt).
    void setPassword(qint64 userId, const QString& password);
    //! Class names of a parent's child, in class id order.
    QStringList childClassNames(qint64 userId) const;
    QList<DevTeachInfo> teachInfos(qint64 userId) const;
    //! Whether the account belongs to the class (a class and its board share one id).
    bool isClassMember(qint64 userId, qint64 classId) const;
    //! Whether the account manages the class's board (may delete anything posted on it).
    bool isClassManager(qint64 userId, qint64 classId) const;
    //! Whether the account may send the class notices, homework and performance notes: a
    //! teacher of the class or a manager of its board.
    bool teachesClass(qint64 userId, qint64 classId) const;
    //! Whether the account teachesClass one of the other account's classes.
    bool teachesClassOf(qint64 userId, qint64 otherId) const;
    //! Whether two accounts share a class.
    bool shareClass(qint64 a, qint64 b) const;
    //! The schools of the account's classes.
    QList<qint64> schoolsOf(qint64 userId) const;
    //! The accounts of a class, by id.
    QList<qint64> classMembers(qint64 classId) const;
    //! The accounts of every class of a school, by id, each once.
    QList<qint64> schoolMembers(qint64 schoolId) const;
    QString setting(const QString& key) const;
    //! The public accounts the user follows (those of the schools of the user's classes), by id.
    QList<DevPublicAccount> publicAccountsOf(qint64 userId) const;
    std::optional<DevPublicAccount> publicAccount(qint64 accountId) const;

    //! The previous sign-in (none for a first one), then records this one.
    std::optional<DevLastLogin> recordLogin(qint64 userId, const QString& deviceId, qint64 nowMs);
    //! A connection's session row: opened at login, counting heartbeats, closed at logout.
    qint64 openSession(qint64 userId, const QString& deviceId, qint64 nowMs);
    void recordHeartbeat(qint64 sessionId, qint64 nowMs);
    void closeSession(qint64 sessionId, qint64 nowMs);

    //! The database, for command handlers that keep state of their own.
    SQLite::Database& database() const { return *m_db; }

private:
    void createSchema();
    //! The first column of every row of a query with one id bound.
    QList<qint64> ids(const char* sql, qint64 key) const;
    std::unique_ptr<SQLite::Database> m_db;
    QString m_error;
};

} // namespace falen::devserver
