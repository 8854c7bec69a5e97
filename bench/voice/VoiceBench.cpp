// The voice library's hot paths: a minute of recording encoded to AMR, a minute of AMR decoded
// for playback (each beside a plain loop over the codec, the floor they are measured against),
// the release of the hold-to-talk button until the voice file is written, and many bubbles
// asking for the same voices at once.
#include "voice/FLAudioConvert.h"
#include "voice/FLAudioDevices.h"
#include "voice/FLAudioManager.h"
#include "voice/FLAudioRecorder.h"
#include "voice/FLCafWriter.h"
#include "voice/FLFileAudioCapture.h"
#include "voice/FLManualRecorderClock.h"
#include "voice/VoiceHttpServer.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kMinuteSamples = 60 * 8000;

// A minute of speech-like sound: a few tones that rise and fall, as the recorder writes it.
const QByteArray& minuteOfCaf()
{
    static const QByteArray caf = [] {
        QByteArray pcm(kMinuteSamples * 2, '\0');
        auto* s = reinterpret_cast<qint16*>(pcm.data());
        for (int i = 0; i < kMinuteSamples; ++i) {
            const double t = i / 8000.0;
            const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
            s[i] = qint16(6000 * envelope
                          * (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 660 * t)));
        }
        return FLCafWriter::head(pcm.size()) + pcm;
    }();
    return caf;
}

const QByteArray& minuteOfAmr()
{
    static const QByteArray amr = FLAudioConvert::amrDataFromWaveData(minuteOfCaf());
    return amr;
}

} // namespace

static void BM_EncodeMinute(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FLAudioConvert::amrDataFromWaveData(minuteOfCaf()));
}
BENCHMARK(BM_EncodeMinute)->Unit(benchmark::kMillisecond);

static void BM_EncodeMinutePlainCodecLoop(benchmark::State& state)
{
    const auto* samples = reinterpret_cast<const short*>(minuteOfCaf().constData()
                                                         + FLCafWriter::kAudioOffset);
    std::vector<unsigned char> out(3000 * 32);
    for (auto _ : state) {
        void* encoder = Encoder_Interface_init(0);
        for (int f = 0; f < kMinuteSamples / 160; ++f)
            Encoder_Interface_Encode(encoder, MR122, samples + f * 160, out.data() + f * 32, 0);
        Encoder_Interface_exit(encoder);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeMinutePlainCodecLoop)->Unit(benchmark::kMillisecond);

static void BM_DecodeMinute(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FLAudioConvert::wavDataFromAmrData(minuteOfAmr()));
}
BENCHMARK(BM_DecodeMinute)->Unit(benchmark::kMillisecond);

static void BM_DecodeMinutePlainCodecLoop(benchmark::State& state)
{
    const auto* frames = reinterpret_cast<const unsigned char*>(minuteOfAmr().constData() + 6);
    std::vector<short> out(kMinuteSamples);
    for (auto _ : state) {
        void* decoder = Decoder_Interface_init();
        for (int f = 0; f < 3000; ++f)
            Decoder_Interface_Decode(decoder, frames + f * 32, out.data() + f * 160, 0);
        Decoder_Interface_exit(decoder);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DecodeMinutePlainCodecLoop)->Unit(benchmark::kMillisecond);

namespace {

struct Releases : FLAudioRecorderDelegate {
    void didStartRecord() override { started = true; }
    void didRecordFinishedWithFilePath(const QString&, qint64 length) override
    {
        finished = length;
    }
    void didRecordFailedWithError(qint64 code) override
    {
        if (code != RecordFailureReachedMax)
            failed = true;
    }
    bool started = false;
    qint64 finished = 0;
    bool failed = false;
};

bool spinUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

} // namespace

// A hold of 3 s or 60 s on a microphone whose sound server hands its samples out in 20 ms
// pieces, each 30 ms after its last sample was heard, as a desktop's does: after the release the
// recorder takes the hold's last piece, 30 ms later by its own clock, and then closes the
// recording and writes the voice file. Reported (as the time): from the release to the voice
// file written and announced, with the recorder's hand-driven clock moved on 10 ms at a time
// (as often as the recorder looks for the last piece) so that the hold and the wait themselves
// take no time: what the release costs beyond the device's own delay. The counter `wait_ms` is
// that delay by the recorder's clock.
static void BM_ReleaseToVoiceFile(benchmark::State& state)
{
    const int heldMs = int(state.range(0)) * 1000;
    QTemporaryDir folder;
    const QString heard = folder.filePath(QStringLiteral("heard.pcm"));
    {
        QFile file(heard);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no microphone file");
            return;
        }
        file.write(minuteOfCaf().mid(FLCafWriter::kAudioOffset));
    }
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    auto clock = std::make_shared<FLManualRecorderClock>();
    FLAudioDevices::setCaptureFactory([heard, clock] {
        return std::make_unique<FLFileAudioCapture>(heard, clock,
                                                    FLFileAudioCapture::Delivery{30, 20});
    });
    FLAudioRecorder::resetForTesting(clock);
    FLAudioRecorder* recorder = FLAudioRecorder::shareRecorder();
    Releases releases;
    recorder->setDelegate(&releases);
    qint64 waited = 0;
    for (auto _ : state) {
        releases = Releases();
        recorder->startRecord();
        if (!spinUntil([&] { return releases.started; })) {
            state.SkipWithError("the recording did not start");
            break;
        }
        clock->advance(heldMs);
        QElapsedTimer elapsed;
        elapsed.start();
        recorder->stopRecord();
        const auto done = [&] { return releases.finished > 0 || releases.failed; };
        for (int step = 0; step < 100 && !done(); ++step) {
            recorder->waitForTasksForTesting();
            recorder->waitForTasksForTesting();
            QCoreApplication::processEvents();
            if (!done()) {
                clock->advance(10);
                waited += 10;
            }
        }
        if (!spinUntil(done) || releases.finished != heldMs / 1000) {
            state.SkipWithError("the voice was not written with the hold's length");
            break;
        }
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
    }
    state.counters["wait_ms"] =
        benchmark::Counter(double(waited), benchmark::Counter::kAvgIterations);
    FLAudioRecorder::resetForTesting();
    FLAudioDevices::setCaptureFactory({});
    qputenv("TMPDIR", previousTemp);
}
BENCHMARK(BM_ReleaseToVoiceFile)->Arg(3)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

struct Bubble : FLAudioManagerDelegate {
    void audioManagerDidFinishWithAudio(FLAudioManager*, const QByteArray&) override { ++*answers; }
    void audioManagerDidFailWithError(FLAudioManager*, const FLAudioError*) override
    {
        ++*answers;
        ++*failures;
    }
    int* answers = nullptr;
    int* failures = nullptr;
};

} // namespace

// 100 bubbles on screen ask for 20 voices between them, all before the first answer: each voice
// is downloaded once. Reported: the requests the server saw per round.
static void BM_HundredClientsTwentyAddresses(benchmark::State& state)
{
    falen::test::VoiceHttpServer server;
    server.body = minuteOfAmr().left(6 + 32 * 250);
    static int round = 0; // across runs too: every round asks for voices not yet on disk
    int requests = 0;
    int failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FLAudioManager::resetForTesting();
        const int before = server.totalRequests();
        int answers = 0;
        std::vector<Bubble> bubbles(100);
        ++round;
        state.ResumeTiming();
        for (int b = 0; b < 100; ++b) {
            bubbles[size_t(b)].answers = &answers;
            bubbles[size_t(b)].failures = &failures;
            for (int v = 0; v < 20; ++v) {
                FLAudioManager::sharedManager()->downloadWithURL(
                    server.url(QStringLiteral("/voice/r%1-v%2.amr").arg(round).arg(v)),
                    &bubbles[size_t(b)]);
            }
        }
        const QDeadlineTimer deadline(30000);
        while (answers < 100 * 20 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (answers < 100 * 20)
            state.SkipWithError("the answers did not all come");
        state.PauseTiming();
        requests += server.totalRequests() - before;
        FLAudioCache::sharedAudioCache()->waitForQueuesForTesting();
        state.ResumeTiming();
    }
    state.counters["requests_per_round"] = double(requests) / double(state.iterations());
    state.counters["failures"] = failures;
}
BENCHMARK(BM_HundredClientsTwentyAddresses)->Unit(benchmark::kMillisecond)->UseRealTime();
