/*
 * Looks up single cells by row and column name; text() and date() build on value(), so bad indexes
 * come back as empty values too.
 */
#include "store/QEVSQLiteResult.h"

#include <cmath>

QVariant QEVSQLiteResult::value(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0 || row < 0 || row >= size())
        return QVariant();
    return m_rows[size_t(row)].at(c);
}

QString QEVSQLiteResult::text(int row, const QString& name) const
{
    const QVariant v = value(row, name);
    if (!v.isValid())
        return QString();
    return v.toString();
}

QDateTime QEVSQLiteResult::date(int row, const QString& name) const
{
    const QVariant v = value(row, name);
    if (!v.isValid())
        return QDateTime();
    // Rounded, since truncating could lose a millisecond.
    return QDateTime::fromMSecsSinceEpoch(std::llround(v.toDouble() * 1000.0));
}
