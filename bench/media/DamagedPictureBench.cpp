// Pictures from outside as the image loader reads them: each damaged one of the tests' table
// (refused) beside the whole pictures of each format (read), with the time each takes and the
// peak of the memory it needed above what the process held before.
#include "BenchMemory.h"

#include "foundation/Utils.h"
#include "support/DamagedPictures.h"
#include "ui/QEVImageLoader.h"

#include <benchmark/benchmark.h>

namespace {

namespace pictures = falen::test::pictures;

void readEach(benchmark::State& state, const pictures::Case& picture)
{
    falen::bench::releaseFreedMemory();
    falen::bench::resetPeakResident();
    const double before = falen::bench::residentMiB();
    bool read = false;
    for (auto _ : state) {
        const std::optional<QImage> image =
            Utils::imageWithData(picture.bytes, QEVImageLoader::kMaxDecodedSide);
        read = image.has_value();
        benchmark::DoNotOptimize(image);
    }
    state.counters["bytes"] = double(picture.bytes.size());
    state.counters["read"] = read ? 1 : 0;
    state.counters["peak_above_MiB"] = falen::bench::peakResidentMiB() - before;
}

const bool registered = [] {
    QList<pictures::Case> whole = pictures::wholePictures();
    // What a real photo costs, for comparison: decoded to the loader's side.
    whole.append({"jpeg-3000x2000-photo", pictures::encoded(pictures::photo({3000, 2000}), "JPEG")});
    for (const pictures::Case& c : whole)
        benchmark::RegisterBenchmark((std::string("BM_WholePicture/") + c.name).c_str(), readEach, c)
            ->Unit(benchmark::kMicrosecond);
    for (const pictures::Case& c : pictures::damagedPictures())
        benchmark::RegisterBenchmark((std::string("BM_DamagedPicture/") + c.name).c_str(), readEach,
                                     c)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
