#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QEVSQLiteDatabase;

//! The rows of one query, read back by column name with the store's value conventions. The rows
//! are copied out of SQLite, so the result stays valid whatever the store runs next.
class QEVSQLiteResult {
public:
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    //! The query ran and failed (another program holds the file, say): no rows, though the table
    //! may hold some.
    bool failed() const { return m_failed; }
    const QStringList& columns() const { return m_columns; }
    //! -1 when the query has no such column.
    int column(const QString& name) const { return int(m_columns.indexOf(name)); }

    //! An invalid QVariant for NULL, a missing column or a missing row.
    QVariant value(int row, const QString& name) const;
    bool isNull(int row, const QString& name) const { return !value(row, name).isValid(); }
    qint64 int64(int row, const QString& name) const { return value(row, name).toLongLong(); }
    int int32(int row, const QString& name) const { return int(int64(row, name)); }
    //! The low byte of an integer column, as the small fields of the records keep it.
    qint8 int8(int row, const QString& name) const { return qint8(int64(row, name)); }
    bool boolean(int row, const QString& name) const { return int64(row, name) != 0; }
    //! NULL reads as a null QString.
    QString text(int row, const QString& name) const;
    //! Real seconds since 1970; NULL is no date (invalid), any other value (also '') its number.
    QDateTime date(int row, const QString& name) const;

private:
    friend class QEVSQLiteHandler;
    //! Runs the query on db and copies every row; an empty result when it failed.
    template <typename... Args>
    static QEVSQLiteResult read(QEVSQLiteDatabase* db, const char* sql, const Args&... args);

    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    bool m_failed = false;
};

#include "store/QEVSQLiteDatabase.h"

template <typename... Args>
QEVSQLiteResult QEVSQLiteResult::read(QEVSQLiteDatabase* db, const char* sql, const Args&... args)
{
    QEVSQLiteResult out;
    if (!db)
        return out;
    bool first = true;
    const bool ok = db->select(
        sql,
        [&](const QEVSQLiteDatabase::Row& row) {
            if (first) {
                first = false;
                out.m_columns = row.columnNames();
            }
            QVariantList values;
            values.reserve(out.m_columns.size());
            for (int i = 0; i < out.m_columns.size(); ++i)
                values.append(row.value(i));
            out.m_rows.push_back(std::move(values));
        },
        args...);
    if (!ok) {
        QEVSQLiteResult failed;
        failed.m_failed = true;
        return failed;
    }
    return out;
}
