#include "store/QEVStoreJournal.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QEVStoreJournal::Entry entry(const char* key, const char* body, quint8 kind = 1)
{
    return {QByteArray(key), kind, QByteArray(body)};
}

QByteArrayList keysOf(const QList<QEVStoreJournal::Entry>& entries)
{
    QByteArrayList keys;
    for (const QEVStoreJournal::Entry& e : entries)
        keys << e.key;
    return keys;
}

qint64 sizeOf(const QString& path)
{
    return QFile(path).size();
}

class StoreJournalTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("7.journal")); }
    QTemporaryDir m_dir;
};

} // namespace

// Entries come back in the order they were appended, with what they hold, from a journal
// opened anew (as after a restart); a retired entry is not read again, and the file goes with
// the last one.
TEST_F(StoreJournalTest, EntriesComeBackInOrderUntilRetired)
{
    {
        QEVStoreJournal journal(path());
        ASSERT_TRUE(journal.append(entry("a", "一")));
        ASSERT_TRUE(journal.append(entry("b", "二", 3)));
        ASSERT_TRUE(journal.append(entry("c", "三")));
        journal.retire("b");
        EXPECT_EQ(journal.liveCount(), 2);
    }
    QEVStoreJournal again(path());
    const QList<QEVStoreJournal::Entry> read = again.read();
    EXPECT_EQ(keysOf(read), (QByteArrayList{"a", "c"}));
    EXPECT_EQ(read.value(1).body, QByteArray("三"));
    EXPECT_EQ(read.value(1).kind, 1);
    // Read twice (a second start before anything was retired): the same entries, once each.
    EXPECT_EQ(keysOf(QEVStoreJournal(path()).read()), (QByteArrayList{"a", "c"}));

    again.retire("a");
    again.retire("a");
    again.retire("c");
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(QEVStoreJournal(path()).read().isEmpty());
}

// A crash while the last entry was written leaves any part of it: whatever is left of it is
// dropped, the entries before it stay, and what is appended next is read after them.
TEST_F(StoreJournalTest, ATornLastEntryIsDroppedAndAppendsGoOnAfterTheWholeOnes)
{
    QEVStoreJournal first(path());
    ASSERT_TRUE(first.append(entry("a", "完整的一条")));
    const qint64 whole = sizeOf(path());
    ASSERT_TRUE(first.append(entry("b", "写到一半的一条")));
    const qint64 full = sizeOf(path());
    // Cut inside the length, inside the hash, inside the body, one byte short.
    for (const qint64 kept : {qint64(1), qint64(6), (full - whole) / 2 + 6, full - whole - 1}) {
        SCOPED_TRACE(kept);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(whole + kept));
        file.close();
        QEVStoreJournal journal(path());
        EXPECT_EQ(keysOf(journal.read()), QByteArrayList{"a"});
        EXPECT_EQ(sizeOf(path()), whole);
        ASSERT_TRUE(journal.append(entry("c", "之后")));
        EXPECT_EQ(keysOf(QEVStoreJournal(path()).read()), (QByteArrayList{"a", "c"}));
        // Back to the two entries for the next cut.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(whole));
        file.close();
        ASSERT_TRUE(QEVStoreJournal(path()).append(entry("b", "写到一半的一条")));
    }
    // A byte changed inside a whole entry: that entry and what follows are not trusted.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(whole + 14));
    ASSERT_TRUE(file.putChar('!'));
    file.close();
    EXPECT_EQ(keysOf(QEVStoreJournal(path()).read()), QByteArrayList{"a"});
}

// Keys tell entries apart: new ones never repeat, and a key appended twice is read once.
TEST_F(StoreJournalTest, KeysAreNewAndAnEntryIsReadOncePerKey)
{
    QSet<QByteArray> keys;
    for (int i = 0; i < 1000; ++i)
        keys.insert(QEVStoreJournal::newKey());
    EXPECT_EQ(keys.size(), 1000);

    QEVStoreJournal journal(path());
    ASSERT_TRUE(journal.append(entry("a", "一")));
    ASSERT_TRUE(journal.append(entry("a", "一")));
    EXPECT_EQ(keysOf(QEVStoreJournal(path()).read()), QByteArrayList{"a"});
}

// A disk that takes no more bytes: the append says so and leaves nothing behind.
TEST_F(StoreJournalTest, AnAppendTheDiskRefusesFailsWithoutATrace)
{
    QEVStoreJournal full(QStringLiteral("/dev/full"));
    EXPECT_FALSE(full.append(entry("a", "一")));
    EXPECT_EQ(full.liveCount(), 0);

    // A journal that cannot even be opened for writing.
    ASSERT_TRUE(QDir().mkpath(path()));
    QEVStoreJournal blocked(path());
    EXPECT_FALSE(blocked.append(entry("a", "一")));
    EXPECT_EQ(blocked.liveCount(), 0);
}
