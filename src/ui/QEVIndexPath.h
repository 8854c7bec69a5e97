/*
 * A section and row pair that can be sorted, hashed and stored in a QVariant; a default one is not
 * valid.
 */
#pragma once

#include <QHashFunctions>
#include <QMetaType>

//! A row of a table (or an item of a collection) within its section.
struct QEVIndexPath {
    int section = -1;
    int row = -1;

    bool isValid() const { return section >= 0 && row >= 0; }
    friend bool operator==(const QEVIndexPath& a, const QEVIndexPath& b)
    {
        return a.section == b.section && a.row == b.row;
    }
    friend bool operator!=(const QEVIndexPath& a, const QEVIndexPath& b) { return !(a == b); }
    // The section decides first, so (0, 9) comes before (1, 0).
    friend bool operator<(const QEVIndexPath& a, const QEVIndexPath& b)
    {
        return a.section != b.section ? a.section < b.section : a.row < b.row;
    }
};

// Hashes the same two fields that equality compares, as equal keys must hash alike.
inline size_t qHash(const QEVIndexPath& path, size_t seed = 0)
{
    return qHashMulti(seed, path.section, path.row);
}

Q_DECLARE_METATYPE(QEVIndexPath)
