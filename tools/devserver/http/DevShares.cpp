/*
 * Writes one row per share into the store's SQLite database, creating the table when it is not
 * there yet. Nothing is returned, so a caller cannot tell a failed write from a kept share.
 */
#include "devserver/http/DevShares.h"

#include "devserver/DevStore.h"
#include "foundation/QEVLog.h"

#include <QJsonObject>
#include <SQLiteCpp/SQLiteCpp.h>

namespace falen::devserver {

void recordShare(DevStore& store, const QJsonObject& share)
{
    // A key that is missing or not a string gives empty text, which still satisfies the NOT NULL
    // columns.
    auto text = [&share](const char* key) {
        return share.value(QLatin1String(key)).toString().toStdString();
    };
    try {
        SQLite::Database& db = store.database();
        db.exec(R"(CREATE TABLE IF NOT EXISTS shares (id INTEGER PRIMARY KEY AUTOINCREMENT,
            user_id INTEGER NOT NULL, forum_ids TEXT NOT NULL, content TEXT NOT NULL,
            title TEXT NOT NULL, url TEXT NOT NULL, type TEXT NOT NULL))");
        SQLite::Statement insert(db, "INSERT INTO shares (user_id, forum_ids, content, title, url, "
                                     "type) VALUES (?, ?, ?, ?, ?, ?)");
        // The id is expected as a JSON string: "42" is stored as 42, while a JSON number or
        // non-numeric text becomes 0.
        insert.bind(1, std::int64_t(share.value(QStringLiteral("userId")).toString().toLongLong()));
        insert.bind(2, text("forumId"));
        insert.bind(3, text("content"));
        insert.bind(4, text("title"));
        insert.bind(5, text("url"));
        insert.bind(6, text("type"));
        insert.exec();
    } catch (const SQLite::Exception& e) {
        qCWarning(lcFalen) << "devserver: share not kept:" << e.what();
    }
}

} // namespace falen::devserver
