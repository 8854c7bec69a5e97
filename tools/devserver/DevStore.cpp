/*
 * Keeps the accounts, classes, public accounts, settings and sign-in records of a local service in
 * one SQLite database. The constructor opens the database and creates the tables; if that fails,
 * m_db stays null and m_error holds the reason, so isOpen() must be true before the query methods
 * are used. seedFromFixture then checks a whole JSON fixture and fills an empty state in a single
 * transaction. From there on the rows of user_classes and class_managers answer who belongs to,
 * teaches or follows what. Only the constructor and the seeding turn SQLite::Exception into error
 * text; elsewhere it reaches the caller.
 */
#include "devserver/DevStore.h"

#include "foundation/QEVLog.h"
#include "foundation/Utils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

namespace falen::devserver {

namespace {

// Seeding, setPassword and checkPassword all go through here. Changing the order of salt and
// password, the encoding or the hash would make the digests already stored in a database file stop
// matching.
QString passwordDigest(const QString& salt, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newSalt()
{
    // The count passed to fillRange is in 32-bit words, not bytes: 4 words fill the 16 bytes
    // exactly, which gives 32 hex characters. The buffer size and the count have to change
    // together.
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString text(const SQLite::Column& column)
{
    return QString::fromStdString(column.getString());
}

// Reads columns by position, so the indexes 0 to 14 must follow the order in kUserColumns. The
// statement must already stand on a row, that is, executeStep() has returned true.
DevUser userFromRow(SQLite::Statement& q)
{
    DevUser user;
    user.userId = q.getColumn(0).getInt64();
    user.role = qint8(q.getColumn(1).getInt());
    user.name = text(q.getColumn(2));
    user.phone = text(q.getColumn(3));
    user.sex = qint8(q.getColumn(4).getInt());
    user.signature = text(q.getColumn(5));
    user.avatarURL = text(q.getColumn(6));
    user.birthday = text(q.getColumn(7));
    user.province = text(q.getColumn(8));
    user.isSchoolMaster = q.getColumn(9).getInt() != 0;
    user.childName = text(q.getColumn(10));
    user.childSex = qint8(q.getColumn(11).getInt());
    user.relation = q.getColumn(12).getInt();
    user.exp = q.getColumn(13).getInt();
    user.level = q.getColumn(14).getInt();
    return user;
}

// The trailing space lets callers append a WHERE clause directly. The salt and digest columns are
// left out, so a DevUser does not carry them; a new column belongs at the end here, with a
// matching read in userFromRow.
constexpr const char* kUserColumns =
    "SELECT id, role, name, phone, sex, signature, avatar_url, birthday, province, "
    "is_school_master, child_name, child_sex, relation, exp, level FROM users ";

// Checks the parts of the fixture that the tables rely on, before anything is written.
bool validateFixture(const QJsonObject& fixture, QString* error)
{
    // Returns false so that each failed check can set the message and leave in one statement. The
    // caller may pass a null error pointer when it does not want the text.
    auto fail = [error](const QString& why) {
        if (error)
            *error = QStringLiteral("fixture: ") + why;
        return false;
    };
    const QJsonObject school = fixture.value(QStringLiteral("school")).toObject();
    // toInteger() gives 0 for a missing or non-numeric value, so this one test also refuses a
    // fixture without a school or without an id. The id checks below rely on the same default.
    if (school.value(QStringLiteral("id")).toInteger() <= 0)
        return fail(QStringLiteral("school needs a positive id"));
    // Class ids are gathered before the accounts are looked at, because the accounts refer to
    // them.
    QSet<qint64> classIds;
    for (const QJsonValue& value : fixture.value(QStringLiteral("classes")).toArray()) {
        const qint64 id = value.toObject().value(QStringLiteral("id")).toInteger();
        if (id <= 0 || classIds.contains(id))
            return fail(QStringLiteral("every class needs its own positive id"));
        classIds.insert(id);
    }
    // Both sets span teachers and parents, since the two groups share the users table with its
    // primary key on id and its UNIQUE phone. A teacher 5 and a parent 5 are therefore refused
    // here instead of failing halfway through the inserts.
    QSet<qint64> userIds;
    QSet<QString> phones;
    for (const char* group : {"teachers", "parents"}) {
        for (const QJsonValue& value : fixture.value(QLatin1String(group)).toArray()) {
            const QJsonObject user = value.toObject();
            const qint64 id = user.value(QStringLiteral("id")).toInteger();
            const QString phone = user.value(QStringLiteral("phone")).toString();
            if (id <= 0 || userIds.contains(id))
                return fail(QStringLiteral("every account needs its own positive id"));
            if (phone.isEmpty() || phones.contains(phone))
                return fail(QStringLiteral("every account needs its own phone number"));
            if (user.value(QStringLiteral("password")).toString().isEmpty())
                return fail(QStringLiteral("account %1 has no password").arg(id));
            // Naming the same class twice passes this check; the seeding drops the repeat with
            // INSERT OR IGNORE.
            for (const QJsonValue& c : user.value(QStringLiteral("classes")).toArray()) {
                if (!classIds.contains(c.toInteger()))
                    return fail(QStringLiteral("account %1 names an unknown class").arg(id));
            }
            userIds.insert(id);
            phones.insert(phone);
        }
    }
    // Managers need a second pass over the classes, as userIds is complete only after both account
    // groups are read. A manager may come from either group.
    for (const QJsonValue& value : fixture.value(QStringLiteral("classes")).toArray()) {
        const QJsonArray managers = value.toObject().value(QStringLiteral("managers")).toArray();
        for (const QJsonValue& manager : managers) {
            if (!userIds.contains(manager.toInteger()))
                return fail(QStringLiteral("a class names an unknown manager"));
        }
    }
    // Public accounts send messages like people: their ids are apart from the accounts'.
    const qint64 schoolId = school.value(QStringLiteral("id")).toInteger();
    for (const QJsonValue& value : fixture.value(QStringLiteral("publicAccounts")).toArray()) {
        const QJsonObject account = value.toObject();
        const qint64 id = account.value(QStringLiteral("id")).toInteger();
        if (id <= 0 || userIds.contains(id))
            return fail(QStringLiteral("every public account needs its own positive id"));
        // A missing school reads as 0 and is refused too, because schoolId was found positive
        // above.
        if (account.value(QStringLiteral("school")).toInteger() != schoolId)
            return fail(QStringLiteral("public account %1 names an unknown school").arg(id));
        // Adding the id to the same set also catches two public accounts with equal ids.
        userIds.insert(id);
    }
    return true;
}

} // namespace

// The relation only matters for role 2; for other roles its value is ignored. It is narrowed to
// qint8 for the lookup, so it has to fit that range.
QString devShownName(qint8 role, const QString& name, qint32 relation)
{
    return role == 2 ? name + Utils::stringWithRelation(qint8(relation)) : name;
}

QString DevUser::shownName() const
{
    return devShownName(role, name, relation);
}

// Does not let SQLite errors escape: the object is always built, and the caller learns of a
// failure through isOpen() and errorString().
DevStore::DevStore(const QString& dataDir)
{
    // An in-memory database lives only as long as its connection, so with an empty dataDir the
    // state is gone when the store is destroyed.
    std::string path = ":memory:";
    if (!dataDir.isEmpty()) {
        // SQLite creates the file but not its folder. mkpath also succeeds when the folder already
        // exists, so a restart on the same dataDir passes.
        if (!QDir().mkpath(dataDir)) {
            m_error = QStringLiteral("cannot create the data folder %1").arg(dataDir);
            return;
        }
        path = utf8(QDir(dataDir).filePath(QStringLiteral("devserver.sqlite")));
    }
    try {
        m_db = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        createSchema();
    } catch (const SQLite::Exception& e) {
        m_error = QString::fromUtf8(e.what());
        // The open may have succeeded and createSchema thrown. Dropping the connection keeps
        // isOpen() from reporting a database whose tables are incomplete.
        m_db.reset();
    }
}

// Defined here because the header only forward-declares SQLite::Database, and unique_ptr needs the
// complete type to delete it.
DevStore::~DevStore() = default;

// Runs on every start. IF NOT EXISTS keeps the tables and rows of an existing file, but it also
// means that a column added to a statement below does not reach a file created earlier.
void DevStore::createSchema()
{
    // Write-ahead logging is a property of the database file; an in-memory database keeps its own
    // journal mode and ignores the request without an error.
    m_db->exec("PRAGMA journal_mode=WAL");
    // No foreign keys are declared, so references between tables hold only because validateFixture
    // checks them before seeding. In sessions, AUTOINCREMENT keeps an id from being reused, and
    // last_heartbeat_ms and logged_out_ms stay NULL until the first heartbeat and the logout.
    m_db->exec(R"(
        CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS schools (id INTEGER PRIMARY KEY, name TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS classes (id INTEGER PRIMARY KEY, school_id INTEGER NOT NULL,
            name TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, role INTEGER NOT NULL,
            name TEXT NOT NULL, phone TEXT NOT NULL UNIQUE, password_salt TEXT NOT NULL,
            password_digest TEXT NOT NULL, sex INTEGER NOT NULL DEFAULT 0,
            signature TEXT NOT NULL DEFAULT '', avatar_url TEXT NOT NULL DEFAULT '',
            birthday TEXT NOT NULL DEFAULT '', province TEXT NOT NULL DEFAULT '',
            is_school_master INTEGER NOT NULL DEFAULT 0, child_name TEXT NOT NULL DEFAULT '',
            child_sex INTEGER NOT NULL DEFAULT 0, relation INTEGER NOT NULL DEFAULT 0,
            exp INTEGER NOT NULL DEFAULT 0, level INTEGER NOT NULL DEFAULT 0);
        CREATE TABLE IF NOT EXISTS user_classes (user_id INTEGER NOT NULL,
            class_id INTEGER NOT NULL, PRIMARY KEY (user_id, class_id));
        CREATE TABLE IF NOT EXISTS class_managers (class_id INTEGER NOT NULL,
            user_id INTEGER NOT NULL, PRIMARY KEY (class_id, user_id));
        CREATE TABLE IF NOT EXISTS teach_infos (user_id INTEGER NOT NULL, position INTEGER NOT NULL,
            school_name TEXT NOT NULL, lead_class TEXT NOT NULL, teach_class TEXT NOT NULL,
            subject TEXT NOT NULL, PRIMARY KEY (user_id, position));
        CREATE TABLE IF NOT EXISTS last_logins (user_id INTEGER PRIMARY KEY,
            device_id TEXT NOT NULL, time_ms INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS public_accounts (id INTEGER PRIMARY KEY,
            school_id INTEGER NOT NULL, name TEXT NOT NULL, signature TEXT NOT NULL DEFAULT '',
            avatar_url TEXT NOT NULL DEFAULT '');
        CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY AUTOINCREMENT,
            user_id INTEGER NOT NULL, device_id TEXT NOT NULL, started_ms INTEGER NOT NULL,
            heartbeats INTEGER NOT NULL DEFAULT 0, last_heartbeat_ms INTEGER,
            logged_out_ms INTEGER);
    )");
}

std::optional<QJsonObject> DevStore::readFixture(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the fixture %1").arg(path);
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A parse failure leaves a null document, so this single test covers both broken JSON and
    // valid JSON whose top level is not an object.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("fixture %1 is not a JSON object: %2")
                         .arg(path, parseError.errorString());
        return std::nullopt;
    }
    return doc.object();
}

// The fixture is validated before the check for existing accounts, so a bad fixture returns false
// even when the state is already seeded and would have been kept.
bool DevStore::seedFromFixture(const QJsonObject& fixture, QString* error)
{
    if (!m_db) {
        if (error)
            *error = m_error;
        return false;
    }
    if (!validateFixture(fixture, error))
        return false;
    try {
        // Any row in users marks the state as seeded. Returning true here keeps changes made
        // since, such as new passwords, and means that edits to the fixture do not reach an
        // existing database.
        if (m_db->execAndGet("SELECT COUNT(*) FROM users").getInt64() > 0)
            return true;
        // Rolls back in its destructor unless commit() was reached, so an exception from any
        // insert leaves the tables as they were. The statements are declared after it and are
        // therefore finalized before the rollback.
        SQLite::Transaction transaction(*m_db);
        const QJsonObject school = fixture.value(QStringLiteral("school")).toObject();
        const qint64 schoolId = school.value(QStringLiteral("id")).toInteger();
        const QString schoolName = school.value(QStringLiteral("name")).toString();
        SQLite::Statement insertSchool(*m_db, "INSERT INTO schools (id, name) VALUES (?, ?)");
        insertSchool.bind(1, std::int64_t(schoolId));
        insertSchool.bind(2, utf8(schoolName));
        insertSchool.exec();

        // Kept for the teaching records further down, which store class names where the fixture
        // gives ids.
        QHash<qint64, QString> classNames;
        SQLite::Statement insertClass(*m_db,
                                      "INSERT INTO classes (id, school_id, name) VALUES (?, ?, ?)");
        // OR IGNORE lets a class list the same manager twice; the primary key would otherwise
        // abort the whole seeding.
        SQLite::Statement insertManager(
            *m_db, "INSERT OR IGNORE INTO class_managers (class_id, user_id) VALUES (?, ?)");
        for (const QJsonValue& value : fixture.value(QStringLiteral("classes")).toArray()) {
            const QJsonObject c = value.toObject();
            const qint64 id = c.value(QStringLiteral("id")).toInteger();
            classNames.insert(id, c.value(QStringLiteral("name")).toString());
            // A statement that has been executed must be reset before it can be bound again. Reset
            // keeps the old bindings, so each parameter is bound anew for every row.
            insertClass.reset();
            insertClass.bind(1, std::int64_t(id));
            insertClass.bind(2, std::int64_t(schoolId));
            insertClass.bind(3, utf8(classNames.value(id)));
            insertClass.exec();
            for (const QJsonValue& manager : c.value(QStringLiteral("managers")).toArray()) {
                insertManager.reset();
                insertManager.bind(1, std::int64_t(id));
                insertManager.bind(2, std::int64_t(manager.toInteger()));
                insertManager.exec();
            }
        }

        SQLite::Statement insertUser(*m_db, R"(INSERT INTO users (id, role, name, phone,
            password_salt, password_digest, sex, signature, avatar_url, birthday, province,
            is_school_master, child_name, child_sex, relation, exp, level)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        SQLite::Statement insertMembership(
            *m_db, "INSERT OR IGNORE INTO user_classes (user_id, class_id) VALUES (?, ?)");
        SQLite::Statement insertTeach(*m_db, R"(INSERT INTO teach_infos (user_id, position,
            school_name, lead_class, teach_class, subject) VALUES (?, ?, ?, ?, ?, ?))");
        // The group an account is listed in decides its role; the fixture has no role field of its
        // own. Both groups share the loop body, so optional fields are read the same way for
        // teachers and parents.
        for (const auto& [group, role] : {std::pair{"teachers", 1}, std::pair{"parents", 2}}) {
            for (const QJsonValue& value : fixture.value(QLatin1String(group)).toArray()) {
                const QJsonObject u = value.toObject();
                const qint64 id = u.value(QStringLiteral("id")).toInteger();
                // Each account gets its own salt, so two accounts with the same password still
                // have different digests.
                const QString salt = newSalt();
                // A missing key becomes an empty string rather than NULL, which the NOT NULL
                // columns would reject.
                auto str = [&u](const char* key) {
                    return utf8(u.value(QLatin1String(key)).toString());
                };
                insertUser.reset();
                insertUser.bind(1, std::int64_t(id));
                insertUser.bind(2, role);
                insertUser.bind(3, str("name"));
                insertUser.bind(4, str("phone"));
                insertUser.bind(5, utf8(salt));
                insertUser.bind(6, utf8(passwordDigest(
                                       salt, u.value(QStringLiteral("password")).toString())));
                insertUser.bind(7, u.value(QStringLiteral("sex")).toInt());
                insertUser.bind(8, str("signature"));
                insertUser.bind(9, str("avatarURL"));
                insertUser.bind(10, str("birthday"));
                insertUser.bind(11, str("province"));
                insertUser.bind(12, u.value(QStringLiteral("isSchoolMaster")).toBool() ? 1 : 0);
                insertUser.bind(13, str("childName"));
                insertUser.bind(14, u.value(QStringLiteral("childSex")).toInt());
                insertUser.bind(15, u.value(QStringLiteral("relation")).toInt());
                insertUser.bind(16, u.value(QStringLiteral("exp")).toInt());
                insertUser.bind(17, u.value(QStringLiteral("level")).toInt());
                insertUser.exec();
                for (const QJsonValue& c : u.value(QStringLiteral("classes")).toArray()) {
                    insertMembership.reset();
                    insertMembership.bind(1, std::int64_t(id));
                    insertMembership.bind(2, std::int64_t(c.toInteger()));
                    insertMembership.exec();
                }
                // Numbers the records 0, 1, 2 in fixture order. The number completes the primary
                // key with user_id, and teachInfos sorts by it to give the same order back.
                int position = 0;
                for (const QJsonValue& t : u.value(QStringLiteral("teaching")).toArray()) {
                    const QJsonObject teach = t.toObject();
                    insertTeach.reset();
                    insertTeach.bind(1, std::int64_t(id));
                    insertTeach.bind(2, position++);
                    insertTeach.bind(3, utf8(schoolName));
                    // A record without leadClass looks up id 0, which validation rules out for a
                    // class, so the hash returns an empty name. An id that is not among the
                    // classes ends the same way, without an error.
                    insertTeach.bind(4, utf8(classNames.value(
                                            teach.value(QStringLiteral("leadClass")).toInteger())));
                    insertTeach.bind(5, utf8(classNames.value(
                                            teach.value(QStringLiteral("teachClass")).toInteger())));
                    insertTeach.bind(6, utf8(teach.value(QStringLiteral("subject")).toString()));
                    insertTeach.exec();
                }
            }
        }
        SQLite::Statement insertAccount(*m_db, R"(INSERT INTO public_accounts (id, school_id,
            name, signature, avatar_url) VALUES (?, ?, ?, ?, ?))");
        for (const QJsonValue& value : fixture.value(QStringLiteral("publicAccounts")).toArray()) {
            const QJsonObject account = value.toObject();
            insertAccount.reset();
            insertAccount.bind(1, std::int64_t(account.value(QStringLiteral("id")).toInteger()));
            // The entry's own school value need not be read again, since validation required it to
            // equal schoolId.
            insertAccount.bind(2, std::int64_t(schoolId));
            insertAccount.bind(3, utf8(account.value(QStringLiteral("name")).toString()));
            insertAccount.bind(4, utf8(account.value(QStringLiteral("signature")).toString()));
            insertAccount.bind(5, utf8(account.value(QStringLiteral("avatarURL")).toString()));
            insertAccount.exec();
        }
        SQLite::Statement insertSetting(*m_db,
                                        "INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
        const QJsonObject service = fixture.value(QStringLiteral("service")).toObject();
        for (auto it = service.begin(); it != service.end(); ++it) {
            insertSetting.reset();
            insertSetting.bind(1, utf8(it.key()));
            // Values have to be JSON strings: toString() turns a number or a boolean into an empty
            // string, so 80 would be stored as empty while "80" is kept.
            insertSetting.bind(2, utf8(it.value().toString()));
            insertSetting.exec();
        }
        // Must stay the last step of the block; leaving the scope without it discards everything
        // inserted above.
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        if (error)
            *error = QStringLiteral("seeding failed: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

std::optional<DevUser> DevStore::userById(qint64 userId) const
{
    SQLite::Statement q(*m_db, std::string(kUserColumns) + "WHERE id = ?");
    q.bind(1, std::int64_t(userId));
    if (!q.executeStep())
        return std::nullopt;
    return userFromRow(q);
}

// The phone is compared as exact text, so spaces or a prefix make it a different number. The
// UNIQUE column allows at most one match.
std::optional<DevUser> DevStore::userByPhone(const QString& phone) const
{
    SQLite::Statement q(*m_db, std::string(kUserColumns) + "WHERE phone = ?");
    q.bind(1, utf8(phone));
    if (!q.executeStep())
        return std::nullopt;
    return userFromRow(q);
}

// Hashes the given password with the account's stored salt and compares the hex texts. An unknown
// account gives false just like a wrong password, so the caller cannot tell the two apart from the
// result.
bool DevStore::checkPassword(qint64 userId, const QString& password) const
{
    SQLite::Statement q(*m_db, "SELECT password_salt, password_digest FROM users WHERE id = ?");
    q.bind(1, std::int64_t(userId));
    if (!q.executeStep())
        return false;
    const QString digest = passwordDigest(text(q.getColumn(0)), password);
    return digest == text(q.getColumn(1));
}

// Salt and digest change in one UPDATE, because a new salt beside an old digest would lock the
// account out. An unknown id matches no row and changes nothing, without an error.
void DevStore::setPassword(qint64 userId, const QString& password)
{
    const QString salt = newSalt();
    SQLite::Statement q(*m_db,
                        "UPDATE users SET password_salt = ?, password_digest = ? WHERE id = ?");
    q.bind(1, utf8(salt));
    q.bind(2, utf8(passwordDigest(salt, password)));
    q.bind(3, std::int64_t(userId));
    q.exec();
}

// The role is not checked, so for a teacher this returns the names of the teacher's own classes.
QStringList DevStore::childClassNames(qint64 userId) const
{
    SQLite::Statement q(*m_db, R"(SELECT c.name FROM user_classes m JOIN classes c
        ON c.id = m.class_id WHERE m.user_id = ? ORDER BY c.id)");
    q.bind(1, std::int64_t(userId));
    QStringList names;
    while (q.executeStep())
        names << text(q.getColumn(0));
    return names;
}

bool DevStore::isClassMember(qint64 userId, qint64 classId) const
{
    SQLite::Statement q(*m_db, "SELECT 1 FROM user_classes WHERE user_id = ? AND class_id = ?");
    q.bind(1, std::int64_t(userId));
    q.bind(2, std::int64_t(classId));
    // The query is a pure existence test: a step that yields a row means yes, and the selected 1
    // is not read.
    return q.executeStep();
}

bool DevStore::isClassManager(qint64 userId, qint64 classId) const
{
    SQLite::Statement q(*m_db,
                        "SELECT 1 FROM class_managers WHERE class_id = ? AND user_id = ?");
    q.bind(1, std::int64_t(classId));
    q.bind(2, std::int64_t(userId));
    return q.executeStep();
}

// There are two separate ways to qualify. A teacher (role 1) needs a user_classes row for the
// class; a manager needs only a class_managers row, whatever the role. A parent in class 7 thus
// gets false unless class_managers pairs class 7 with that parent.
bool DevStore::teachesClass(qint64 userId, qint64 classId) const
{
    const std::optional<DevUser> user = userById(userId);
    return (user && user->role == 1 && isClassMember(userId, classId))
        || isClassManager(userId, classId);
}

// Walks the other account's classes and stops at the first one that userId teaches. The order of
// arguments matters: with a teacher and a plain parent of one class, (teacher, parent) is true and
// (parent, teacher) is false. It is false when the other account has no classes.
bool DevStore::teachesClassOf(qint64 userId, qint64 otherId) const
{
    const QList<qint64> classes =
        ids("SELECT class_id FROM user_classes WHERE user_id = ? ORDER BY class_id", otherId);
    return std::any_of(classes.cbegin(), classes.cend(),
                       [&](qint64 classId) { return teachesClass(userId, classId); });
}

// Joins user_classes to itself on the class, so managing a class without belonging to it does not
// count. Passing the same id twice is true when that account has at least one class.
bool DevStore::shareClass(qint64 a, qint64 b) const
{
    SQLite::Statement q(*m_db, R"(SELECT 1 FROM user_classes x JOIN user_classes y
        ON x.class_id = y.class_id WHERE x.user_id = ? AND y.user_id = ? LIMIT 1)");
    q.bind(1, std::int64_t(a));
    q.bind(2, std::int64_t(b));
    return q.executeStep();
}

// The query needs exactly one placeholder and an integer first column. The order of the list is
// whatever the query's ORDER BY gives, so each caller states its own.
QList<qint64> DevStore::ids(const char* sql, qint64 key) const
{
    SQLite::Statement q(*m_db, sql);
    q.bind(1, std::int64_t(key));
    QList<qint64> out;
    while (q.executeStep())
        out << q.getColumn(0).getInt64();
    return out;
}

// DISTINCT is needed because an account in two classes of one school would otherwise list that
// school twice.
QList<qint64> DevStore::schoolsOf(qint64 userId) const
{
    return ids(R"(SELECT DISTINCT c.school_id FROM user_classes m JOIN classes c
        ON c.id = m.class_id WHERE m.user_id = ? ORDER BY c.school_id)",
               userId);
}

QList<qint64> DevStore::classMembers(qint64 classId) const
{
    return ids("SELECT user_id FROM user_classes WHERE class_id = ? ORDER BY user_id", classId);
}

QList<qint64> DevStore::schoolMembers(qint64 schoolId) const
{
    return ids(R"(SELECT DISTINCT m.user_id FROM user_classes m JOIN classes c
        ON c.id = m.class_id WHERE c.school_id = ? ORDER BY m.user_id)",
               schoolId);
}

// The names are the copies made at seeding, not a join with classes or schools, so renaming a row
// there would not show up here.
QList<DevTeachInfo> DevStore::teachInfos(qint64 userId) const
{
    SQLite::Statement q(*m_db, R"(SELECT school_name, lead_class, teach_class, subject
        FROM teach_infos WHERE user_id = ? ORDER BY position)");
    q.bind(1, std::int64_t(userId));
    QList<DevTeachInfo> infos;
    while (q.executeStep()) {
        infos.append({text(q.getColumn(0)), text(q.getColumn(1)), text(q.getColumn(2)),
                      text(q.getColumn(3))});
    }
    return infos;
}

// A key that is not stored and a key stored with an empty value both come back as an empty string.
QString DevStore::setting(const QString& key) const
{
    SQLite::Statement q(*m_db, "SELECT value FROM settings WHERE key = ?");
    q.bind(1, utf8(key));
    return q.executeStep() ? text(q.getColumn(0)) : QString();
}

namespace {

// Expects id, name, signature and avatar_url in this order; both queries that use it must select
// them so.
DevPublicAccount publicAccountFromRow(SQLite::Statement& q)
{
    return {q.getColumn(0).getInt64(), text(q.getColumn(1)), text(q.getColumn(2)),
            text(q.getColumn(3))};
}

} // namespace

// The schools are matched through IN rather than a join, so an account appears once even when the
// user has several classes in its school.
QList<DevPublicAccount> DevStore::publicAccountsOf(qint64 userId) const
{
    SQLite::Statement q(*m_db, R"(SELECT id, name, signature, avatar_url FROM public_accounts
        WHERE school_id IN (SELECT c.school_id FROM user_classes m JOIN classes c
        ON c.id = m.class_id WHERE m.user_id = ?) ORDER BY id)");
    q.bind(1, std::int64_t(userId));
    QList<DevPublicAccount> accounts;
    while (q.executeStep())
        accounts << publicAccountFromRow(q);
    return accounts;
}

// Looks the account up by id alone and does not ask whether a given user follows it.
std::optional<DevPublicAccount> DevStore::publicAccount(qint64 accountId) const
{
    SQLite::Statement q(*m_db,
                        "SELECT id, name, signature, avatar_url FROM public_accounts WHERE id = ?");
    q.bind(1, std::int64_t(accountId));
    if (!q.executeStep())
        return std::nullopt;
    return publicAccountFromRow(q);
}

// The old row has to be read before it is replaced, as user_id is the primary key and only one
// sign-in per account is kept. A first login from device A at 1000 returns nothing; a second from
// B at 2000 returns A and 1000, and leaves B and 2000 stored.
std::optional<DevLastLogin> DevStore::recordLogin(qint64 userId, const QString& deviceId,
                                                  qint64 nowMs)
{
    std::optional<DevLastLogin> last;
    SQLite::Statement q(*m_db, "SELECT device_id, time_ms FROM last_logins WHERE user_id = ?");
    q.bind(1, std::int64_t(userId));
    if (q.executeStep())
        last = DevLastLogin{text(q.getColumn(0)), q.getColumn(1).getInt64()};
    SQLite::Statement store(
        *m_db, "INSERT OR REPLACE INTO last_logins (user_id, device_id, time_ms) VALUES (?, ?, ?)");
    store.bind(1, std::int64_t(userId));
    store.bind(2, utf8(deviceId));
    store.bind(3, std::int64_t(nowMs));
    store.exec();
    return last;
}

qint64 DevStore::openSession(qint64 userId, const QString& deviceId, qint64 nowMs)
{
    SQLite::Statement q(*m_db,
                        "INSERT INTO sessions (user_id, device_id, started_ms) VALUES (?, ?, ?)");
    q.bind(1, std::int64_t(userId));
    q.bind(2, utf8(deviceId));
    q.bind(3, std::int64_t(nowMs));
    q.exec();
    // The rowid belongs to the latest insert on this connection, so no other insert may come
    // between. It equals sessions.id, since an INTEGER PRIMARY KEY is the rowid itself, and it is
    // the key that recordHeartbeat and closeSession expect.
    return m_db->getLastInsertRowid();
}

// The count is raised inside the UPDATE, so no earlier value has to be read first. An unknown
// session id updates no row and is not reported.
void DevStore::recordHeartbeat(qint64 sessionId, qint64 nowMs)
{
    SQLite::Statement q(*m_db, R"(UPDATE sessions SET heartbeats = heartbeats + 1,
        last_heartbeat_ms = ? WHERE id = ?)");
    q.bind(1, std::int64_t(nowMs));
    q.bind(2, std::int64_t(sessionId));
    q.exec();
}

// The row is kept as a record and only stamped with the logout time. Closing the same session
// again overwrites the earlier time.
void DevStore::closeSession(qint64 sessionId, qint64 nowMs)
{
    SQLite::Statement q(*m_db, "UPDATE sessions SET logged_out_ms = ? WHERE id = ?");
    q.bind(1, std::int64_t(nowMs));
    q.bind(2, std::int64_t(sessionId));
    q.exec();
}

} // namespace falen::devserver
