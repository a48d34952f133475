#include "ExponentialArguments.h"
#include "RedrawOnExtended.h"
#include "arithmetic/ExtendedBits.h"
#include "arithmetic/SoftwareExtended.h"
#include "cycle/ImageControl.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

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

// e^x on the x87 alone: 2^(x·log2 e) from its whole and fractional parts,
// without the care a library takes over the product's rounding. The floor
// of what the hardware can do.
long double rawX87Exponential(long double x) {
    long double result = 0;
    asm("fldl2e\n\t"
        "fmulp\n\t"
        "fld %%st(0)\n\t"
        "frndint\n\t"
        "fxch\n\t"
        "fsub %%st(1), %%st\n\t"
        "f2xm1\n\t"
        "fld1\n\t"
        "faddp\n\t"
        "fscale\n\t"
        "fstp %%st(1)"
        : "=t"(result)
        : "0"(x));
    return result;
}

// The plot's own arguments, in both types and as doubles.
struct Arguments {
    std::vector<long double> hardware = bench::plotExponentialArguments();
    std::vector<SoftwareExtended> software;
    std::vector<double> doubles;

    Arguments() {
        for (const long double x : hardware) {
            software.push_back(softwareFrom(x));
            doubles.push_back(static_cast<double>(x));
        }
    }
};

const Arguments& arguments() {
    static const Arguments shared;
    return shared;
}

// The time this thread spent on the processor: on a shared machine, the
// wall clock also counts the time other programs had it.
std::chrono::duration<double> threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

template <typename Value, typename Exponential>
std::chrono::duration<double> timeAll(const std::vector<Value>& values, Exponential exponential) {
    const auto start = threadTime();
    for (const Value& x : values) {
        benchmark::DoNotOptimize(exponential(x));
    }
    return threadTime() - start;
}

// The four e^x in turn over the plot's arguments, each timed on its own so
// that the machine's load weighs on all alike: the time reported is ours
// over all of them, the counters each one's time per call (ns) and ours
// over each.
void exponentialPerCall(benchmark::State& state) {
    using Seconds = std::chrono::duration<double>;
    const Arguments& values = arguments();
    Seconds ours{};
    Seconds expl{};
    Seconds x87{};
    Seconds doubleExp{};
    for (auto _ : state) {
        const auto oursNow = timeAll(values.software, [](SoftwareExtended x) { return exp(x); });
        expl += timeAll(values.hardware, [](long double x) { return std::exp(x); });
        x87 += timeAll(values.hardware, rawX87Exponential);
        doubleExp += timeAll(values.doubles, [](double x) { return std::exp(x); });
        ours += oursNow;
        state.SetIterationTime(oursNow.count());
    }
    const double calls = static_cast<double>(values.doubles.size() * state.iterations());
    state.counters["ours_ns"] = ours.count() / calls * 1e9;
    state.counters["expl_ns"] = expl.count() / calls * 1e9;
    state.counters["x87_ns"] = x87.count() / calls * 1e9;
    state.counters["double_ns"] = doubleExp.count() / calls * 1e9;
    state.counters["ours/expl"] = ours / expl;
    state.counters["ours/x87"] = ours / x87;
    state.counters["ours/double"] = ours / doubleExp;
}
BENCHMARK(exponentialPerCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Both redraws in turn, each timed on its own thread time, so that the
// machine's load weighs on both alike: the time reported is the software
// type's, and "software/x87" its ratio to the x87's.
void softwareOverX87(benchmark::State& state) {
    const auto model = static_cast<ExpiryModel>(state.range(0));
    Bitmap page = defaultPage();
    std::chrono::duration<double> onSoftware{};
    std::chrono::duration<double> onX87{};
    for (auto _ : state) {
        const auto start = threadTime();
        bench::extended_software::redrawOnPage(page, model, spinValue);
        const auto middle = threadTime();
        bench::extended_x87::redrawOnPage(page, model, spinValue);
        const auto end = threadTime();
        benchmark::DoNotOptimize(page);
        onSoftware += middle - start;
        onX87 += end - middle;
        state.SetIterationTime((middle - start).count());
    }
    state.counters["software/x87"] = onSoftware / onX87;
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
