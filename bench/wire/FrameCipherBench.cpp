// Frame cipher throughput: one packet encrypted into a frame and decrypted back per iteration.
#include "network/QEVMessagePacket.h"

#include <benchmark/benchmark.h>

static void BM_FrameEncryptDecrypt(benchmark::State& state)
{
    const int size = int(state.range(0));
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char(i * 31 + 7);
    for (auto _ : state) {
        QEVMessagePacket packet(body);
        const QByteArray frame = packet.encrypt();
        std::optional<QEVMessagePacket> back = QEVMessagePacket::decryptFromData(frame);
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(state.iterations() * qint64(size));
}
BENCHMARK(BM_FrameEncryptDecrypt)->Arg(1024)->Arg(64 * 1024);
