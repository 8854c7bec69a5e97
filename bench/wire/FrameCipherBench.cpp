// Frame cipher throughput: one packet encrypted into a frame and decrypted back per iteration,
// beside the same cipher as a plain loop over a word array, compiled with the same flags: the
// floor the packet's frames are measured against.
#include "network/QEVMessagePacket.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QByteArray packetBody(int size)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char(i * 31 + 7);
    return body;
}

void BM_FrameEncryptDecrypt(benchmark::State& state)
{
    const QByteArray body = packetBody(int(state.range(0)));
    for (auto _ : state) {
        const QEVMessagePacket packet(body);
        QByteArray frame = packet.encrypt();
        std::optional<QEVMessagePacket> back = QEVMessagePacket::decryptFromData(std::move(frame));
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * qint64(body.size()));
}
BENCHMARK(BM_FrameEncryptDecrypt)->Arg(1024)->Arg(64 * 1024);

// The cipher as its published description gives it, on words in memory.
namespace plain {

constexpr std::uint32_t kDelta = 0x9e3779b9;

inline std::uint32_t mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::uint32_t p,
                        std::uint32_t e, const std::uint32_t* k)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void encrypt(std::uint32_t* v, std::uint32_t n, const std::uint32_t* k)
{
    std::uint32_t rounds = 6 + 52 / n;
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y;
    do {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        std::uint32_t p;
        for (p = 0; p < n - 1; p++) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, k);
        }
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, k);
    } while (--rounds);
}

void decrypt(std::uint32_t* v, std::uint32_t n, const std::uint32_t* k)
{
    std::uint32_t rounds = 6 + 52 / n;
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v[0];
    std::uint32_t z;
    do {
        const std::uint32_t e = (sum >> 2) & 3;
        std::uint32_t p;
        for (p = n - 1; p > 0; p--) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, k);
        sum -= kDelta;
    } while (--rounds);
}

} // namespace plain

// The same bytes copied into a word array made once, encrypted and decrypted in place.
void BM_PlainLoopEncryptDecrypt(benchmark::State& state)
{
    const QByteArray body = packetBody(int(state.range(0)));
    const std::uint32_t key[4] = {0x656c6146, 0x7665446e, 0x6d617246, 0x79654b65};
    const auto n = std::uint32_t((body.size() + 3) / 4);
    std::vector<std::uint32_t> words(n);
    for (auto _ : state) {
        std::memcpy(words.data(), body.constData(), size_t(body.size()));
        plain::encrypt(words.data(), n, key);
        plain::decrypt(words.data(), n, key);
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * qint64(body.size()));
}
BENCHMARK(BM_PlainLoopEncryptDecrypt)->Arg(1024)->Arg(64 * 1024);

} // namespace
