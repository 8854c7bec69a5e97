#include "network/QEVFrameWatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

constexpr qint64 kGraceMs = 20000;
constexpr qint64 kFloor = 64 * 1024;

struct Arrival {
    qint64 atMs;
    qint64 bytes;
};

// Replays the arrivals of one frame the way the connection watches it: after each arrival the
// watch says how long the frame may stay as it is; the frame is cut when the next arrival comes
// later than that. The moment it is cut, or nothing when it completes.
std::optional<qint64> cutAt(const std::vector<Arrival>& arrivals, qint64 length)
{
    QEVFrameWatch watch(kGraceMs, kFloor);
    qint64 received = 0;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        received += arrivals[i].bytes;
        if (received >= length)
            return std::nullopt;
        const std::optional<qint64> left =
            watch.observe(QEVFrameReader::PartialFrame{0, received}, arrivals[i].atMs);
        EXPECT_TRUE(left);
        if (*left == 0)
            return arrivals[i].atMs;
        const qint64 due = arrivals[i].atMs + *left;
        if (i + 1 == arrivals.size() || arrivals[i + 1].atMs >= due) {
            // The timer fires before anything more comes: judged again, it is behind.
            EXPECT_EQ(watch.observe(QEVFrameReader::PartialFrame{0, received}, due), 0);
            return due;
        }
    }
    return std::nullopt;
}

// `bytesPerSecond` in one arrival a second from the frame's first bytes, until `length` came.
std::vector<Arrival> steady(qint64 bytesPerSecond, qint64 length)
{
    std::vector<Arrival> arrivals;
    for (qint64 at = 0, sent = 0; sent < length; at += 1000, sent += bytesPerSecond)
        arrivals.push_back({at, bytesPerSecond});
    return arrivals;
}

} // namespace

TEST(QEVFrameWatchTest, AFrameHasTheGraceThenKeepsPaceWithTheFloorRate)
{
    constexpr qint64 kMiB = 1 << 20;
    // A false length of 16,777,213 with a short tail: what follows it on the stream is its body.
    const qint64 lie = 16777213 + 4;
    std::vector<Arrival> busyLine{{0, 24}};
    for (qint64 at = 7000; at < 120000; at += 7000)
        busyLine.push_back({at, 200}); // another parent's small message every 7 s
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        qint64 length;
        std::optional<qint64> cutAtMs;
    };
    const Case cases[] = {
        {"at the floor rate from its first bytes", steady(kFloor, 2 * kMiB), 2 * kMiB, {}},
        {"at the floor rate, sixteen megabytes", steady(kFloor, 16 * kMiB), 16 * kMiB, {}},
        {"faster", steady(4 * kFloor, 2 * kMiB), 2 * kMiB, {}},
        {"nothing for most of the grace, then all of it", {{0, 4}, {19000, kMiB}}, kMiB + 4, {}},
        // 32 KiB/s falls behind once (t − 20 s) × 64 KiB/s passes t × 32 KiB/s: at 40 s, and
        // the piece that came then buys half a second more.
        {"at half the floor rate", steady(kFloor / 2, 2 * kMiB), 2 * kMiB, 40501},
        {"a false length alone", {{0, 24}}, lie, kGraceMs + 1},
        // 424 bytes by 14 s give 6 ms past the grace; later messages come too late to count.
        {"a false length on a busy line", busyLine, lie, kGraceMs + 6 + 1},
        // A megabyte at once earns 16 s past the grace, then nothing more comes.
        {"a megabyte, then silence", {{0, kMiB}}, 2 * kMiB, kGraceMs + 16000 + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutAt(c.arrivals, c.length), c.cutAtMs) << c.name;
}

TEST(QEVFrameWatchTest, EachFrameIsTimedFromItsOwnFirstBytes)
{
    QEVFrameWatch watch(kGraceMs, kFloor);
    EXPECT_FALSE(watch.observe(std::nullopt, 0)) << "nothing being received";
    EXPECT_EQ(watch.observe(QEVFrameReader::PartialFrame{0, 10}, 1000), kGraceMs + 1);
    EXPECT_EQ(watch.observe(QEVFrameReader::PartialFrame{0, 10}, 15000), kGraceMs - 14000 + 1);
    // The next frame starts its own clock; the first one's time does not carry over.
    EXPECT_EQ(watch.observe(QEVFrameReader::PartialFrame{1, 10}, 20000), kGraceMs + 1);
    EXPECT_EQ(watch.elapsedMs(30000), 10000);
    // Whole frames only (no frame being received): the watch ends, and a frame after them,
    // even of the same serial, is timed afresh.
    EXPECT_FALSE(watch.observe(std::nullopt, 30000));
    EXPECT_EQ(watch.observe(QEVFrameReader::PartialFrame{1, 10}, 45000), kGraceMs + 1);
    EXPECT_EQ(watch.observe(QEVFrameReader::PartialFrame{1, 10}, 45000 + kGraceMs + 1), 0);
}
