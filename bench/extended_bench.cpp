#include "ExponentialArguments.h"
#include "RedrawOnExtended.h"
#include "arithmetic/ExtendedBits.h"
#include "arithmetic/SoftwareExtended.h"
#include "cycle/ImageControl.h"

#include <array>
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

// The redraw three ways: as the x86 builds ship it (the x87, e^x from the
// software type), with the C library's expl on the x87 instead, and on the
// software type throughout, as arm64 and the page have it.
struct Variant {
    const char* name;
    void (*redrawOnPage)(Bitmap& page, ExpiryModel model, std::int32_t spinValue);
};

constexpr Variant shipped{"shipped", bench::extended_x87_software_exp::redrawOnPage};
constexpr Variant x87WithExpl{"x87WithExpl", bench::extended_x87::redrawOnPage};
constexpr Variant softwareType{"softwareType", bench::extended_software::redrawOnPage};

template <const Variant& variant> void redrawOn(benchmark::State& state) {
    const auto model = static_cast<ExpiryModel>(state.range(0));
    Bitmap page = defaultPage();
    for (auto _ : state) {
        variant.redrawOnPage(page, model, spinValue);
        benchmark::DoNotOptimize(page);
    }
}

void redrawOnX87WithSoftwareExp(benchmark::State& state) {
    redrawOn<shipped>(state);
    state.SetLabel("shipped");
}

void redrawOnX87WithExpl(benchmark::State& state) {
    redrawOn<x87WithExpl>(state);
}

void redrawOnSoftwareType(benchmark::State& state) {
    redrawOn<softwareType>(state);
}

// e^x on the x87 alone: 2^(x·log2 e) from its whole and fractional parts,
// without the care a library takes over the product's rounding. The floor
// of what the hardware can do. It needs two stack registers beyond x's,
// declared clobbered so that the compiler keeps nothing of its own there.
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
        : "0"(x)
        : "st(1)", "st(2)");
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
// that the machine's load weighs on all alike: the software type's, which
// the shipped build takes, the C library's expl, the bare x87 and double
// exp. The time reported is the software type's over all of them, the
// counters each one's time per call (ns) and the software type's over each.
void exponentialPerCall(benchmark::State& state) {
    using Seconds = std::chrono::duration<double>;
    const Arguments& values = arguments();
    Seconds software{};
    Seconds expl{};
    Seconds x87{};
    Seconds doubleExp{};
    for (auto _ : state) {
        const auto softwareNow =
            timeAll(values.software, [](SoftwareExtended x) { return exp(x); });
        expl += timeAll(values.hardware, [](long double x) { return std::exp(x); });
        x87 += timeAll(values.hardware, rawX87Exponential);
        doubleExp += timeAll(values.doubles, [](double x) { return std::exp(x); });
        software += softwareNow;
        state.SetIterationTime(softwareNow.count());
    }
    const double calls = static_cast<double>(values.doubles.size() * state.iterations());
    state.counters["software_ns"] = software.count() / calls * 1e9;
    state.counters["expl_ns"] = expl.count() / calls * 1e9;
    state.counters["rawX87_ns"] = x87.count() / calls * 1e9;
    state.counters["double_ns"] = doubleExp.count() / calls * 1e9;
    state.counters["software/expl"] = software / expl;
    state.counters["software/rawX87"] = software / x87;
    state.counters["software/double"] = software / doubleExp;
}
BENCHMARK(exponentialPerCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The three redraws in turn, each timed on its own thread time, so that the
// machine's load weighs on all alike: the time reported is the shipped
// redraw's, and the counters the other two's ratios to it.
void againstTheShippedRedraw(benchmark::State& state) {
    const auto model = static_cast<ExpiryModel>(state.range(0));
    Bitmap page = defaultPage();
    std::array<std::chrono::duration<double>, 3> spent{};
    const std::array<const Variant*, 3> variants{&shipped, &x87WithExpl, &softwareType};
    for (auto _ : state) {
        for (std::size_t i = 0; i < variants.size(); ++i) {
            const auto start = threadTime();
            variants[i]->redrawOnPage(page, model, spinValue);
            const auto time = threadTime() - start;
            benchmark::DoNotOptimize(page);
            spent[i] += time;
            if (i == 0) {
                state.SetIterationTime(time.count());
            }
        }
    }
    for (std::size_t i = 1; i < variants.size(); ++i) {
        state.counters[std::string(variants[i]->name) + "/shipped"] = spent[i] / spent[0];
    }
}

// Every model on the default page at spin value 100, where the exponents
// reach furthest.
BENCHMARK(redrawOnX87WithSoftwareExp)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawOnX87WithExpl)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(redrawOnSoftwareType)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(againstTheShippedRedraw)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ortalvin
