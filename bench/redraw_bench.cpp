#include "arithmetic/Extended.h"
#include "cycle/Redraw.h"

#include <benchmark/benchmark.h>

namespace ortalvin {
namespace {

// One whole redraw on the default white page: background, curve and gray
// lines. The figure name points nowhere, as in a folder without afb7.bmp.
void wholeRedraw(benchmark::State& state) {
    const auto model = static_cast<ExpiryModel>(state.range(0));
    ImageControl image;
    for (auto _ : state) {
        redraw(image, 30, model, "no-figure-here.bmp");
        benchmark::DoNotOptimize(image.picture());
    }
    state.SetLabel(std::to_string(static_cast<int>(model)));
}
BENCHMARK(wholeRedraw)
    ->DenseRange(static_cast<int>(ExpiryModel::Calibrate),
                 static_cast<int>(ExpiryModel::QuarterCircle))
    ->Unit(benchmark::kMicrosecond);

// The floor: the exponentials a uniform curve needs on the default page
// (334 columns of 30 components), on the plot's own arithmetic, and nothing else.
void uniformExponentialsAlone(benchmark::State& state) {
    constexpr int columns = 334;
    const auto components = expiryComponents(ExpiryModel::Uniform, 0.30);
    for (auto _ : state) {
        Extended sum = 0;
        for (int c = 0; c < columns; ++c) {
            const Extended t = Extended(c) / Extended(columns - 1);
            for (const ExpiryComponent& component : components) {
                sum = sum + exp(-t / Extended(component.expiry));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(uniformExponentialsAlone)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ortalvin
