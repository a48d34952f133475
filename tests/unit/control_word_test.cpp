/*
 * Plots under two x87 control words in turn, first the reference of 64 bits rounding to nearest,
 * then the test parameter's, and expects the same results from both. PlotRun wraps the calls into
 * the plot code, counts those that leave the word changed, and gathers the returned bits and
 * pictures in a PlotOutcome. The test puts the original word back before its first assertion, so
 * the checks and later tests run under the settings they started with.
 */
#include "CaseNames.h"
#include "arithmetic/ExtendedChoice.h"
#include "cycle/Redraw.h"
#include "plot/ExpiryModel.h"
#include "plot/PlotCurve.h"
#include "surface/Canvas.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

// Whatever the x87's control word asks for, every entry point of the plot
// computes at 64 bits, rounding to nearest, and leaves the word as it found
// it. Only where long double is the x87's; on the software type the word
// must change nothing either.
#if ORTALVIN_X87_LONG_DOUBLE

namespace ortalvin {
namespace {

using test::PrintTo;

// The asm is volatile so that the reads before and after a call both happen and are not merged
// into one.
std::uint16_t controlWord() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}

// fldcw replaces the whole word, exception masks included, so a new value must be built from one
// read earlier.
void setControlWord(std::uint16_t word) {
    asm volatile("fldcw %0" : : "m"(word) : "memory");
}

// Precision in bits 8 and 9, rounding in bits 10 and 11.
constexpr std::uint16_t controlFields = 0x0F00;
constexpr std::uint16_t at64BitsToNearest = 0x0300;

struct ControlWordCase {
    const char* name;
    // Must stay within controlFields, because it is ORed into a word where only those bits were
    // cleared.
    std::uint16_t fields;
};

constexpr ExpiryModel everyModel[] = {ExpiryModel::Calibrate, ExpiryModel::Single,
                                      ExpiryModel::Uniform, ExpiryModel::Linear,
                                      ExpiryModel::QuarterCircle};

// Every double the entry points return, bit for bit, and every picture they
// draw; and how often a call left another control word than it found.
struct PlotOutcome {
    // In call order, since the two runs are compared index by index. As bits, 0.0 and -0.0 differ
    // and a NaN can equal itself.
    std::vector<std::uint64_t> values;
    std::vector<Bitmap> pictures;
    int controlWordsChanged = 0;
};

class PlotRun {
  public:
    // The result is held in a variable so that the word can be read again after the call. A call
    // returning void would not compile here, which is why plotted's lambda returns 0.
    template <typename Call> auto operator()(Call call) {
        const std::uint16_t before = controlWord();
        const auto result = call();
        outcome.controlWordsChanged += controlWord() != before ? 1 : 0;
        return result;
    }

    void keep(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        outcome.values.push_back(bits);
    }

    PlotOutcome outcome;
};

Bitmap plotted(PlotRun& run, SurfaceSize surface, ExpiryModel model, double expiryTime) {
    Bitmap picture(surface.surfaceWidth, surface.surfaceHeight, PixelFormat::Bits24);
    Canvas canvas(picture);
    canvas.fillRect({0, 0, surface.surfaceWidth, surface.surfaceHeight});
    run([&] {
        plotCurve(canvas, surface, model, expiryTime);
        return 0;
    });
    return picture;
}

// Both runs must make the same calls in the same order. Each gives 5 × 6 × 334 = 10020 curve
// values, besides the expiry times and components, and 5 × 3 × 3 = 45 pictures.
PlotOutcome plotOutcome() {
    PlotRun run;
    for (std::int32_t spinValue = 1; spinValue <= 100; ++spinValue) {
        run.keep(run([&] { return expiryTimeOf(spinValue); }));
    }
    constexpr int columns = 333;
    for (const ExpiryModel model : everyModel) {
        for (const std::int32_t spinValue : {5, 10, 20, 30, 53, 100}) {
            const double expiryTime = spinValue / 100.0;
            for (const ExpiryComponent& component :
                 run([&] { return expiryComponents(model, expiryTime); })) {
                run.keep(component.expiry);
                run.keep(component.weight);
            }
            // The bound is inclusive, so t reaches exactly 0 and exactly 1.
            for (int column = 0; column <= columns; ++column) {
                const double t = static_cast<double>(column) / columns;
                run.keep(run([&] { return curveValue(model, t, expiryTime); }));
            }
        }
        for (const std::int32_t spinValue : {10, 20, 53}) {
            run.outcome.pictures.push_back(plotted(run, {385, 321}, model, spinValue / 100.0));
            run.outcome.pictures.push_back(plotted(run, {445, 321}, model, spinValue / 100.0));
            ImageControl image;
            run([&] { return redraw(image, spinValue, model, "no figure here.bmp"); });
            run.outcome.pictures.push_back(*image.picture());
        }
    }
    // A member of a local is not moved implicitly; without std::move the pictures would be copied.
    return std::move(run.outcome);
}

class ControlWord : public testing::TestWithParam<ControlWordCase> {};

TEST_P(ControlWord, changesNoValueNorPixelAndIsLeftAsFound) {
    const std::uint16_t original = controlWord();
    setControlWord(static_cast<std::uint16_t>((original & ~controlFields) | at64BitsToNearest));
    const PlotOutcome expected = plotOutcome();
    // Only the four field bits change: 0x037F with fields 0x0700 becomes 0x007F, then 0x077F.
    const auto set = static_cast<std::uint16_t>((original & ~controlFields) | GetParam().fields);
    setControlWord(set);
    const PlotOutcome outcome = plotOutcome();
    const std::uint16_t after = controlWord();
    // Comes before the assertions because a failing ASSERT returns at once and would skip it.
    setControlWord(original);

    EXPECT_EQ(after, set);
    EXPECT_EQ(outcome.controlWordsChanged, 0);
    ASSERT_EQ(outcome.values.size(), expected.values.size());
    // Differences are counted so that a wrong setting gives one failure, not thousands.
    int differing = 0;
    for (std::size_t i = 0; i < expected.values.size(); ++i) {
        differing += outcome.values[i] != expected.values[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << "of " << expected.values.size() << " values";
    ASSERT_EQ(outcome.pictures.size(), expected.pictures.size());
    for (std::size_t i = 0; i < expected.pictures.size(); ++i) {
        EXPECT_EQ(outcome.pictures[i], expected.pictures[i]) << "picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ControlWord,
                         testing::Values(ControlWordCase{"precision24Bits", 0x0000},
                                         ControlWordCase{"precision53Bits", 0x0200},
                                         ControlWordCase{"roundingDownward", 0x0700},
                                         ControlWordCase{"roundingUpward", 0x0B00},
                                         ControlWordCase{"roundingTowardZero", 0x0F00},
                                         ControlWordCase{"precision24BitsUpward", 0x0800}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace ortalvin

#endif
