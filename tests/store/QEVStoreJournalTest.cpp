#include "store/QEVStoreJournal.h"

#include <QCryptographicHash>
#include <QDataStream>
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

// One damaged record in the middle costs only itself: what follows is read, the file is copied
// aside whole before it is rewritten without it, and the damage is counted for the parent to be
// told. A record without a key is refused the same way; a record of a kind a later build writes
// is kept, through the rewrite, for that build.
TEST_F(StoreJournalTest, ADamagedRecordCostsOnlyItselfAndUnknownKindsAreKept)
{
    const auto append = [this](const QList<QEVStoreJournal::Entry>& entries) {
        QEVStoreJournal journal(path());
        for (const QEVStoreJournal::Entry& e : entries)
            ASSERT_TRUE(journal.append(e));
    };
    const auto flipByteAt = [this](qint64 offset) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(offset));
        char c = 0;
        ASSERT_TRUE(file.getChar(&c));
        ASSERT_TRUE(file.seek(offset));
        ASSERT_TRUE(file.putChar(char(c ^ 0x40)));
    };

    // A byte flipped inside the second of three entries.
    append({entry("a", "第一条")});
    const qint64 second = sizeOf(path());
    append({entry("b", "第二条"), entry("c", "第三条")});
    flipByteAt(second + 20);
    QFile original(path());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray damaged = original.readAll();
    original.close();
    QEVStoreJournal journal(path());
    EXPECT_EQ(keysOf(journal.read()), (QByteArrayList{"a", "c"}));
    EXPECT_EQ(journal.damagedCount(), 1);
    QFile copy(journal.damagedCopy());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << qPrintable(journal.damagedCopy());
    EXPECT_EQ(copy.readAll(), damaged);
    // Rewritten without it: read again, nothing is damaged and nothing more is copied.
    QEVStoreJournal again(path());
    EXPECT_EQ(keysOf(again.read()), (QByteArrayList{"a", "c"}));
    EXPECT_EQ(again.damagedCount(), 0);
    EXPECT_TRUE(again.damagedCopy().isEmpty());
    ASSERT_TRUE(QFile::remove(path()));

    // A record without a key, and one of an unknown kind (a whole record of type 9).
    QByteArray foreign;
    {
        QDataStream out(&foreign, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint8(9) << QByteArray("x") << QByteArray("what a later build keeps");
    }
    append({entry("a", "一"), entry("", "没有键"), entry("d", "二")});
    // Framed as the journal frames its records: length (little-endian), hash, payload.
    QByteArray framed;
    for (int i = 0; i < 4; ++i)
        framed.append(char((foreign.size() >> (8 * i)) & 0xff));
    framed += QCryptographicHash::hash(foreign, QCryptographicHash::Sha256).left(8) + foreign;
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(framed);
    file.close();
    QEVStoreJournal mixed(path());
    EXPECT_EQ(keysOf(mixed.read()), (QByteArrayList{"a", "d"}));
    EXPECT_EQ(mixed.damagedCount(), 1);
    mixed.retire("a");
    mixed.retire("d");
    // The unknown record stays, and so does the file that holds it.
    ASSERT_TRUE(QFile::exists(path()));
    QFile kept(path());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains(foreign));
    EXPECT_TRUE(QEVStoreJournal(path()).read().isEmpty());
    EXPECT_TRUE(QFile::exists(path()));
}
