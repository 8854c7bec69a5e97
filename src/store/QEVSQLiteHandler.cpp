/*
 * Keeps the single store instance, its transaction guard, the shared sign-in database and the
 * one-row user and setting tables with the class lists of an account. Sign-in calls go through
 * publicDB(), which opens its file on demand, while account calls use m_db and give false or an
 * empty result when it is null. One-column writes look their key up in a fixed list and run the
 * statement prepared for it. Batches open a Transaction and call commit() last, so any earlier
 * return rolls everything back.
 */
#include "store/QEVSQLiteHandler.h"

#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVStoreWatch.h"

#include <string>
#include <vector>

namespace {

// The shared database's one table. Like a user database's tables it is made only where it is
// missing, so a file written by an earlier version keeps working.
constexpr const char* kPublicSchema =
    "create table if not exists tb_users (user_id integer PRIMARY KEY, login_date datetime)";

// A static inside a function is made on first use, and holding a pointer lets resetForTesting()
// empty it and handler() fill it again.
std::unique_ptr<QEVSQLiteHandler>& storage()
{
    static std::unique_ptr<QEVSQLiteHandler> handler;
    return handler;
}

// The statements of the one-column writes, one per writable column: the column name comes from
// this fixed list, never from the caller's text.
struct ColumnUpdate {
    // The two lists run in parallel: statements[i] writes columns[i], so they must grow together.
    QStringList columns;
    std::vector<std::string> statements;
};

ColumnUpdate makeColumnUpdate(const char* table, std::initializer_list<const char*> columns)
{
    ColumnUpdate out;
    for (const char* c : columns) {
        out.columns << QString::fromLatin1(c);
        // There is no where clause, because these tables are meant to hold one row; in a table
        // with more, every row would change.
        out.statements.push_back(std::string("update ") + table + " set " + c + " = ?");
    }
    return out;
}

// Built on the first call and kept, so the reference that userColumns() hands out stays valid when
// the store is reset.
const ColumnUpdate& userUpdates()
{
    static const ColumnUpdate u = makeColumnUpdate(
        "user", {"loginDate", "phoneNumber", "password", "userName", "province", "isSchoolMaster",
                 "appAdIsOpen", "appAdFrequence", "exp", "level", "sex", "signature", "avatarURL",
                 "birthday", "role", "childName", "childSex", "childClassInfo", "relation",
                 "isAutoLogin", "splashURL", "expireTime", "vNet", "isDataAvailabe"});
    return u;
}

const ColumnUpdate& settingUpdates()
{
    static const ColumnUpdate u = makeColumnUpdate(
        "setting", {"notifySoundId", "notifyTime", "fontSizeType", "isFilterConfirmMsg",
                    "bAddFriendCheck", "bTeacherPhoneShow", "bSearchPhoneCheck", "isSpeakerMode",
                    "isHiden", "isSyncFavorite", "notifyTimeUnsent"});
    return u;
}

// True means the statement ran, not that a row changed: on an empty table it succeeds and stores
// nothing, so the row has to be inserted first.
bool updateColumn(QEVSQLiteDatabase* db, const ColumnUpdate& updates, const QVariant& value,
                  const QString& key)
{
    // The match is exact, including case. For example, "phoneNumber" is found at 1 in the user
    // list and runs "update user set phoneNumber = ?".
    const qsizetype i = updates.columns.indexOf(key);
    if (i < 0) {
        qCWarning(lcFalen) << "store: refused update of unknown column" << key;
        return false;
    }
    if (!db)
        return false;
    return db->run(updates.statements[size_t(i)].c_str(), value);
}

} // namespace

// ---- Instance

QEVSQLiteHandler& QEVSQLiteHandler::handler()
{
    auto& h = storage();
    if (!h)
        h.reset(new QEVSQLiteHandler());
    return *h;
}

// References obtained from handler() dangle after this; the next call makes a new instance.
void QEVSQLiteHandler::resetForTesting()
{
    storage().reset();
    QEVStoreWatch::resetForTesting();
}

// The connection is remembered as it is now, so the user database must not be closed or switched
// while the guard lives.
QEVSQLiteHandler::Transaction::Transaction(QEVSQLiteHandler& store)
    : m_db(store.db())
    , m_open(m_db != nullptr)
{
    if (m_db)
        m_db->begin();
}

QEVSQLiteHandler::Transaction::~Transaction()
{
    if (m_open)
        m_db->end(false);
}

bool QEVSQLiteHandler::Transaction::commit()
{
    if (!m_open)
        return false;
    // Cleared before end(), so the destructor does not end a second level, even when this commit
    // fails.
    m_open = false;
    return m_db->end(true);
}

// ---- Sign-in history

QString QEVSQLiteHandler::publicDatabasePath()
{
    return QEVEnvironment::usersDirectory() + QStringLiteral("/user.sqlite");
}

// The handler owns the returned connection, and releasePublicDB() invalidates the pointer.
QEVSQLiteDatabase* QEVSQLiteHandler::publicDB()
{
    if (!m_publicDB) {
        m_publicDB = QEVSQLiteDatabase::open(publicDatabasePath());
        // Without its table the connection is of no use; dropping it makes the next call open the
        // file and try again.
        if (m_publicDB && !m_publicDB->execute(kPublicSchema))
            m_publicDB.reset();
    }
    return m_publicDB.get();
}

void QEVSQLiteHandler::releasePublicDB()
{
    m_publicDB.reset();
}

qint64 QEVSQLiteHandler::queryLastLoginUserId()
{
    QEVSQLiteDatabase* pub = publicDB();
    if (!pub)
        return 0;
    // Stays 0 when the table is empty or the query fails.
    qint64 out = 0;
    pub->select("select user_id from tb_users order by login_date desc limit 1",
                [&](const QEVSQLiteDatabase::Row& row) { out = row.int64(0); });
    return out;
}

bool QEVSQLiteHandler::insertLoginUserWithUserId(qint64 userId)
{
    QEVSQLiteDatabase* pub = publicDB();
    // user_id is the primary key, so a repeated sign-in replaces the account's row with a new date
    // instead of adding one.
    return pub
        && pub->run("replace into tb_users(user_id, login_date) values(?,?)", userId,
                    QEVClock::now());
}

// ---- Account tables

QEVSQLiteResult QEVSQLiteHandler::queryUser()
{
    return QEVSQLiteResult::read(m_db.get(), "select * from user");
}

QEVSQLiteResult QEVSQLiteHandler::querySetting()
{
    return QEVSQLiteResult::read(m_db.get(), "select * from setting");
}

bool QEVSQLiteHandler::insertUserWithUserId(qint64 userId)
{
    if (!m_db)
        return false;
    if (!queryUser().isEmpty())
        return true;
    return m_db->insert("insert into user(userId) values(?)", userId).has_value();
}

bool QEVSQLiteHandler::insertSettingWithUserId(qint64 userId)
{
    if (!m_db)
        return false;
    if (!querySetting().isEmpty())
        return true;
    return m_db->insert("insert into setting(userId) values(?)", userId).has_value();
}

const QStringList& QEVSQLiteHandler::userColumns()
{
    return userUpdates().columns;
}

const QStringList& QEVSQLiteHandler::settingColumns()
{
    return settingUpdates().columns;
}

bool QEVSQLiteHandler::updateUserValue(const QVariant& value, const QString& key)
{
    return updateColumn(m_db.get(), userUpdates(), value, key);
}

bool QEVSQLiteHandler::updateSettingValue(const QVariant& value, const QString& key)
{
    return updateColumn(m_db.get(), settingUpdates(), value, key);
}

bool QEVSQLiteHandler::insertTeacherInfos(const QList<QEVTeachInfo>& infos)
{
    if (!m_db)
        return false;
    // The delete belongs to the batch: a failed write keeps the earlier assignments.
    Transaction t(*this);
    // Returning here leaves t uncommitted, and its destructor rolls the batch back. With an empty
    // list the delete alone is committed.
    if (!m_db->run("delete from teachInfo"))
        return false;
    for (const QEVTeachInfo& info : infos) {
        // Values go in by position, so their order must match the table's four columns, while
        // queryTeachInfo() reads them by name.
        if (!m_db->run("insert into teachInfo values(?,?,?,?)", info.leadClassName,
                       info.teachClassName, info.subjectName, info.schoolName))
            return false;
    }
    return t.commit();
}

bool QEVSQLiteHandler::insertParentInfos(const QList<QEVParentClassInfo>& infos)
{
    if (!m_db)
        return false;
    Transaction t(*this);
    for (const QEVParentClassInfo& info : infos) {
        if (!m_db->run("replace into parentInfo(classId,className) values(?,?)", info.classId,
                       info.className))
            return false;
    }
    return t.commit();
}

QList<QEVTeachInfo> QEVSQLiteHandler::queryTeachInfo()
{
    QList<QEVTeachInfo> out;
    if (!m_db)
        return out;
    // Rows come back in the order the last batch inserted them.
    m_db->select("select * from teachInfo order by rowid", [&](const QEVSQLiteDatabase::Row& r) {
        QEVTeachInfo info;
        info.leadClassName = r.text("leadClassName");
        info.teachClassName = r.text("teachClassName");
        info.subjectName = r.text("subjectName");
        info.schoolName = r.text("schoolName");
        out.append(info);
    });
    return out;
}

QList<QEVParentClassInfo> QEVSQLiteHandler::queryParentInfo()
{
    QList<QEVParentClassInfo> out;
    if (!m_db)
        return out;
    m_db->select("select * from parentInfo", [&](const QEVSQLiteDatabase::Row& r) {
        QEVParentClassInfo info;
        info.classId = r.int64("classId");
        info.className = r.text("className");
        out.append(info);
    });
    return out;
}
