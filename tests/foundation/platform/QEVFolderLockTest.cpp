// One client per documents folder: only a lock another process holds keeps a client from
// starting; a lock the system cannot give is logged and the client runs without it.
#include "foundation/platform/QEVFolderLock.h"
#include "foundation/QEVEnvironment.h"
#include "foundation/QEVLog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

class QEVFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QEVLog::setSinkForTesting([this](QtMsgType, const QString& line) { m_log << line; });
    }
    void TearDown() override
    {
        QEVFolderLock::setLockCallForTesting({});
        QEVLog::setSinkForTesting({});
        QDir().rmdir(QEVFolderLock::lockPath());
    }

    QStringList m_log;
};

TEST_F(QEVFolderLockTest, OnlyALockHeldElsewhereKeepsAClientOut)
{
    {
        QEVFolderLock running;
        ASSERT_TRUE(running.tryLock());
        ASSERT_TRUE(running.isHeld());
        QEVFolderLock second;
        EXPECT_FALSE(second.tryLock());
        EXPECT_TRUE(m_log.isEmpty()) << qPrintable(m_log.join(QLatin1Char('\n')));
    }
    // The system cannot lock files here (a network home without a lock service), or the call
    // was cut short: no other client is known to run.
    for (const int error : {ENOLCK, EINTR, EBADF}) {
        SCOPED_TRACE(error);
        m_log.clear();
        QEVFolderLock::setLockCallForTesting([error](int, int) {
            errno = error;
            return -1;
        });
        QEVFolderLock lock;
        EXPECT_TRUE(lock.tryLock());
        EXPECT_FALSE(lock.isHeld());
        EXPECT_EQ(m_log.filter(QStringLiteral("running without its lock")).size(), 1);
    }
    QEVFolderLock::setLockCallForTesting({});

    // A lock file that cannot be opened (a folder in its place).
    m_log.clear();
    QFile::remove(QEVFolderLock::lockPath());
    ASSERT_TRUE(QDir().mkpath(QEVFolderLock::lockPath()));
    QEVFolderLock unopenable;
    EXPECT_TRUE(unopenable.tryLock());
    EXPECT_EQ(m_log.filter(QStringLiteral("running without it")).size(), 1);
}

} // namespace
