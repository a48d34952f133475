#include "RedrawOnExtended.h"
#include "cycle/ImageControl.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>

namespace ortalvin {
namespace {

constexpr std::int32_t spinValue = 100;

Bitmap defaultPage() {
    return Bitmap(ImageControl::defaultWidth, ImageControl::defaultHeight, PixelFormat::Bits24);
}

void redrawOnX87(benchmark::State& state) {
    const auto model = static_cast<ExpiryModel>(state.range(0));
    Bitmap page = defaultPage();
    for (auto _ : state) {
        bench::extended_x87::redrawOnPage(page, model, spinValue);
        benchmark::DoNotOptimize(page);
    }
}

void redrawOnSoftware(benchmark::State& state) {
    const auto model = static_cast<ExpiryModel>(state.range(0));
    Bitmap page = defaultPage();
    for (auto _ : state) {
        bench::extended_software::redrawOnPage(page, model, spinValue);
        benchmark::DoNotOptimize(page);
    }
}

// Both redraws in turn, each timed on its own, so that the machine's load
// weighs on both alike: the time reported is the software type's, and
// "software/x87" its ratio to the x87's.
void softwareOverX87(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto model = static_cast<ExpiryModel>(state.range(0));
    Bitmap page = defaultPage();
    Clock::duration onSoftware{};
    Clock::duration onX87{};
    for (auto _ : state) {
        const auto start = Clock::now();
        bench::extended_software::redrawOnPage(page, model, spinValue);
        const auto middle = Clock::now();
        bench::extended_x87::redrawOnPage(page, model, spinValue);
        const auto end = Clock::now();
        benchmark::DoNotOptimize(page);
        onSoftware += middle - start;
        onX87 += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["software/x87"] =
        std::chrono::duration<double>(onSoftware) / std::chrono::duration<double>(onX87);
}

// Every model on the default page at spin value 100, where the exponents
// reach furthest.
BENCHMARK(redrawOnX87)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawOnSoftware)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(softwareOverX87)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ortalvin
