#pragma once

#include "foundation/QEVEnvironment.h"
#include "store/QEVSQLiteDatabase.h"
#include "store/QEVSQLiteHandler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

//! A fresh documents root and a fresh store for every test, with one user database open.
class StoreTest : public ::testing::Test {
protected:
    static constexpr qint64 kUser = 5000000001LL;

    void SetUp() override
    {
        m_previousRoot = QEVEnvironment::documentsRoot();
        m_root = std::make_unique<QTemporaryDir>();
        QEVEnvironment::setDocumentsRoot(m_root->path());
        QEVSQLiteHandler::resetForTesting();
        ASSERT_TRUE(store().setUserDBWithUserId(kUser));
    }

    void TearDown() override
    {
        QEVSQLiteHandler::resetForTesting();
        QEVEnvironment::setDocumentsRoot(m_previousRoot);
    }

    static QEVSQLiteHandler& store() { return QEVSQLiteHandler::handler(); }

    //! One integer of a statement run directly on the user database.
    static qint64 scalar(const char* sql)
    {
        qint64 out = -1;
        store().db()->select(sql, [&](const QEVSQLiteDatabase::Row& r) { out = r.int64(0); });
        return out;
    }

    static QString scalarText(const char* sql)
    {
        QString out;
        store().db()->select(sql, [&](const QEVSQLiteDatabase::Row& r) { out = r.text(0); });
        return out;
    }

    //! Makes every insert into `table` whose `column` equals `value` fail.
    static void failInsertsWhere(const char* table, const char* column, qint64 value)
    {
        const std::string sql = std::string("create trigger fail_") + table + " before insert on "
            + table + " when NEW." + column + " = " + std::to_string(value)
            + " begin select raise(abort, 'refused by test'); end";
        ASSERT_TRUE(store().db()->execute(sql.c_str()));
    }

private:
    QString m_previousRoot;
    std::unique_ptr<QTemporaryDir> m_root;
};
