#include "CaseNames.h"
#include "GridOutcome.h"
#include "SweepSize.h"

#include <cstring>
#include <fpu_control.h>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

namespace ortalvin::test {
namespace {

using test::PrintTo;

constexpr ExpiryModel everyModel[] = {ExpiryModel::Calibrate, ExpiryModel::Single,
                                      ExpiryModel::Uniform, ExpiryModel::Linear,
                                      ExpiryModel::QuarterCircle};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

long differingValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) {
        return static_cast<long>(std::max(a.size(), b.size()));
    }
    long differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        differing += std::memcmp(&a[i], &b[i], sizeof(double)) != 0 ? 1 : 0;
    }
    return differing;
}

std::string described(const GridCase& gridCase) {
    return "model " + std::to_string(static_cast<int>(gridCase.model)) + ", spin value " +
           std::to_string(gridCase.spinValue);
}

// Every spin value from 1 to 100, except on the two pages 2 pixels high and
// thousands wide: they repeat the others' arithmetic on a hundred times the
// columns, so they take the spin values at the ends, the window's first
// step and its start.
struct SurfaceCase {
    const char* name;
    SurfaceSize surface;
    std::vector<std::int32_t> spinValues = everySpinValue();

    static std::vector<std::int32_t> everySpinValue() {
        // The small sweep keeps the wide pages' four on every page.
        if (sweepStride() > 1) {
            return {1, 5, 30, 100};
        }
        std::vector<std::int32_t> values;
        for (std::int32_t spinValue = 1; spinValue <= 100; ++spinValue) {
            values.push_back(spinValue);
        }
        return values;
    }
};

const std::vector<std::int32_t> wideSpinValues = {1, 5, 30, 100};

class Grid : public testing::TestWithParam<SurfaceCase> {};

// Every model at each spin value, every column of the frame.
// With one e^x for both, the x87 and the software type hold the same value
// at every step and draw the same picture. The x87 build as shipped takes
// e^x from the C library, which rounds about one result in eight the other
// way: its held sums may differ where such an e^x enters them, its pictures
// may not.
TEST_P(Grid, holdsTheSameValuesAndDrawsTheSamePictureOnBothTypes) {
    long cases = 0;
    long heldValues = 0;
    long heldValuesDifferingFromExpl = 0;
    long casesDifferingFromExpl = 0;
    for (const ExpiryModel model : everyModel) {
        for (const std::int32_t spinValue : GetParam().spinValues) {
            const GridCase gridCase{GetParam().surface, model, spinValue};
            const GridOutcome software = test::extended_software::gridOutcome(gridCase);
            const GridOutcome x87 = test::extended_x87_software_exp::gridOutcome(gridCase);
            ++cases;
            heldValues += static_cast<long>(software.heldValues.size());
            ASSERT_TRUE(sameBits(x87.heldValues, software.heldValues))
                << described(gridCase) << ": "
                << differingValues(x87.heldValues, software.heldValues) << " of "
                << software.heldValues.size() << " held values differ";
            ASSERT_EQ(x87.picture, software.picture) << described(gridCase);
            ASSERT_EQ(x87.failure, software.failure) << described(gridCase);

            const GridOutcome x87WithExpl = test::extended_x87::gridOutcome(gridCase);
            ASSERT_EQ(x87WithExpl.picture, software.picture) << described(gridCase) << ", expl";
            ASSERT_EQ(x87WithExpl.failure, software.failure) << described(gridCase) << ", expl";
            const long differing = differingValues(x87WithExpl.heldValues, software.heldValues);
            heldValuesDifferingFromExpl += differing;
            casesDifferingFromExpl += differing > 0 ? 1 : 0;
        }
    }
    std::cout << GetParam().name << ": " << cases << " plots, " << heldValues
              << " held values, all the same with one e^x; with expl "
              << heldValuesDifferingFromExpl << " held values differ, in " << casesDifferingFromExpl
              << " plots, and no picture\n";
    RecordProperty("heldValues", static_cast<int>(heldValues));
    RecordProperty("heldValuesDifferingFromExpl", static_cast<int>(heldValuesDifferingFromExpl));
}

// The default page, the pages and figures the unit, widget, end-to-end and
// companion-tool tests plot on, among them the two precision cases (445
// wide, 467 high) and the ties of the default page.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, Grid,
    testing::Values(
        SurfaceCase{"defaultPage385x321", {385, 321}}, SurfaceCase{"lowPage385x80", {385, 80}},
        SurfaceCase{"precisionColumn445x321", {445, 321}},
        SurfaceCase{"precisionLength385x467", {385, 467}},
        SurfaceCase{"zeroWidthFrame52x120", {52, 120}},
        SurfaceCase{"zeroWidthFrame52x100", {52, 100}}, SurfaceCase{"narrow40x321", {40, 321}},
        SurfaceCase{"narrow30x321", {30, 321}}, SurfaceCase{"dot1x1", {1, 1}},
        SurfaceCase{"empty0x0", {0, 0}}, SurfaceCase{"figure100x100", {100, 100}},
        SurfaceCase{"figure127x64", {127, 64}}, SurfaceCase{"figure150x120", {150, 120}},
        SurfaceCase{"figure200x100", {200, 100}}, SurfaceCase{"figure200x150", {200, 150}},
        SurfaceCase{"figure300x400", {300, 400}}, SurfaceCase{"figure320x240", {320, 240}},
        SurfaceCase{"figure361x171", {361, 171}}, SurfaceCase{"figure400x300", {400, 300}},
        SurfaceCase{"figure600x150", {600, 150}}, SurfaceCase{"figure600x400", {600, 400}},
        SurfaceCase{"figure640x400", {640, 400}}, SurfaceCase{"figure640x480", {640, 480}},
        SurfaceCase{"scaledPage770x642", {770, 642}}, SurfaceCase{"figure1201x900", {1201, 900}},
        SurfaceCase{"wideFigure20000x2", {20000, 2}, wideSpinValues},
        SurfaceCase{"widestPage32767x2", {32767, 2}, wideSpinValues}),
    [](const auto& info) { return info.param.name; });

// The plots that came out otherwise with the x87 at 53 bits, as some
// platforms start their threads.
const GridCase plotsThatNeed64Bits[] = {
    {{445, 321}, ExpiryModel::Uniform, 20},
    {{445, 321}, ExpiryModel::Linear, 10},
    {{1000, 700}, ExpiryModel::Uniform, 35},
    {{1000, 700}, ExpiryModel::Uniform, 65},
};

// Whatever precision the x87 was left at, the plot computes at 64 bits and
// draws the software type's picture, then leaves the precision as it was.
TEST(X87Precision, aPlotStartedAt53BitsDrawsTheSoftwarePicture) {
    fpu_control_t original = 0;
    _FPU_GETCW(original);
    const fpu_control_t at53Bits =
        static_cast<fpu_control_t>((original & ~_FPU_EXTENDED) | _FPU_DOUBLE);
    for (const GridCase& gridCase : plotsThatNeed64Bits) {
        const GridOutcome software = test::extended_software::gridOutcome(gridCase);
        _FPU_SETCW(at53Bits);
        const GridOutcome x87 = test::extended_x87_software_exp::gridOutcome(gridCase);
        const GridOutcome x87WithExpl = test::extended_x87::gridOutcome(gridCase);
        fpu_control_t after = 0;
        _FPU_GETCW(after);
        _FPU_SETCW(original);
        EXPECT_EQ(after, at53Bits) << described(gridCase);
        EXPECT_TRUE(sameBits(x87.heldValues, software.heldValues)) << described(gridCase);
        EXPECT_EQ(x87.picture, software.picture) << described(gridCase);
        EXPECT_EQ(x87WithExpl.picture, software.picture) << described(gridCase) << ", expl";
    }
}

} // namespace
} // namespace ortalvin::test
