#include "CaseNames.h"
#include "TableRows.h"
#include "cycle/PlotTable.h"
#include "cycle/Redraw.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

// The table of what a plot drew names the frame, each vertex where it was
// drawn and each value as it was held, so that every number reads back as
// the same double.

namespace ortalvin {
namespace {

using test::PrintTo;
using test::rowsOfKind;
using test::TableRow;
using test::tableRows;

struct Plotted {
    PlotRecord record;
    std::string table;
};

Plotted plottedOnAPage(ExpiryModel model, std::int32_t percent, SurfaceSize page = {385, 321},
                       DecimalMark mark = DecimalMark::Point) {
    ImageControl imageArea(page.surfaceWidth, page.surfaceHeight);
    Plotted plotted;
    redraw(imageArea, percent, model, std::nullopt, &plotted.record);
    plotted.table = plotTable(plotted.record, mark);
    return plotted;
}

std::vector<std::int32_t> columnsOf(const std::vector<TableRow>& rows) {
    std::vector<std::int32_t> columns;
    for (const TableRow& row : rows) {
        columns.push_back(row.x);
    }
    return columns;
}

TEST(PlotTable, uniformAt30ListsItsThirtyBarsAndTheCurveToItsEnd) {
    const std::vector<TableRow> rows = tableRows(plottedOnAPage(ExpiryModel::Uniform, 30).table);
    EXPECT_EQ(rowsOfKind(rows, "frame"),
              (std::vector<TableRow>{{"frame", 0, 0, 0, 43, 254}, {"frame", 1, 1, 1, 376, 25}}));
    const std::vector<TableRow> bars = rowsOfKind(rows, "bar");
    ASSERT_EQ(bars.size(), 30u);
    const std::vector<std::int32_t> columns = columnsOf(bars);
    EXPECT_EQ((std::vector<std::int32_t>(columns.begin(), columns.begin() + 3)),
              (std::vector<std::int32_t>{46, 50, 53}));
    EXPECT_EQ((std::vector<std::int32_t>(columns.end() - 2, columns.end())),
              (std::vector<std::int32_t>{140, 143}));
    EXPECT_TRUE(std::is_sorted(columns.begin(), columns.end()));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].index, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(bars[i].y, 48) << "a tenth of the frame's height below its top";
    }
    const std::vector<TableRow> curve = rowsOfKind(rows, "curve");
    ASSERT_EQ(curve.size(), 334u);
    EXPECT_EQ(curve.front(), (TableRow{"curve", 0, 0, 0, 43, 254}));
    EXPECT_EQ(curve.back().index, 333);
    EXPECT_EQ(curve.back().t, 1.0);
    EXPECT_EQ(std::pair(curve.back().x, curve.back().y), std::pair(376, 27));
    EXPECT_TRUE(rowsOfKind(rows, "tangent").empty());
    EXPECT_TRUE(rowsOfKind(rows, "level").empty());
}

TEST(PlotTable, singleAt30ListsItsTangentToTheTopAndItsLevel) {
    const std::string table = plottedOnAPage(ExpiryModel::Single, 30).table;
    // h = 1 − 1/e as held.
    EXPECT_NE(table.find("\ntangent,0,0,0,43,254\n"
                         "tangent,1,0.3,1,142,25\n"
                         "level,0,0,0.6321205588285577,43,110\n"
                         "level,1,0.3,0.6321205588285577,142,110\n"
                         "level,2,0.3,1,142,25\n"),
              std::string::npos)
        << table;
    EXPECT_TRUE(table.ends_with("level,2,0.3,1,142,25\n"));
    const std::vector<TableRow> curve = rowsOfKind(tableRows(table), "curve");
    ASSERT_FALSE(curve.empty());
    EXPECT_EQ(std::pair(curve.back().x, curve.back().y), std::pair(376, 34));
    EXPECT_TRUE(rowsOfKind(tableRows(table), "bar").empty());
}

// The record, row by row, as the table gives it.
std::vector<TableRow> recordRows(const PlotRecord& record) {
    std::vector<TableRow> rows{{"frame", 0, 0, 0, record.frame.frameLeft, record.frame.frameBottom},
                               {"frame", 1, 1, 1, record.frame.frameRight, record.frame.frameTop}};
    const auto add = [&rows](const char* kind, const std::vector<PlotVertex>& line, int first) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            rows.push_back({kind, static_cast<std::int64_t>(first + static_cast<int>(i)), line[i].t,
                            line[i].value, line[i].x, line[i].y});
        }
    };
    add("curve", record.curve, 0);
    add("tangent", record.tangent, 0);
    add("level", record.level, 0);
    add("bar", record.bars, 1);
    return rows;
}

struct ModelAndPage {
    const char* name;
    ExpiryModel model;
    std::int32_t percent;
    SurfaceSize page;
};

class PlotTableOf : public testing::TestWithParam<ModelAndPage> {};

// Every number reads back as exactly the double the plot held: each t and
// a(t) of the curve, as the model gives it, and each τ_i and w_i.
TEST_P(PlotTableOf, readsBackAsTheHeldDoubles) {
    const ModelAndPage& row = GetParam();
    const Plotted plotted = plottedOnAPage(row.model, row.percent, row.page);
    const std::vector<TableRow> rows = tableRows(plotted.table);
    EXPECT_EQ(rows, recordRows(plotted.record));

    const double expiryTime = expiryTimeOf(row.percent);
    for (const TableRow& vertex : rowsOfKind(rows, "curve")) {
        EXPECT_EQ(vertex.value, curveValue(row.model, vertex.t, expiryTime))
            << "column " << vertex.index;
    }
    const std::vector<ExpiryComponent> components = expiryComponents(row.model, expiryTime);
    const std::vector<TableRow> bars = rowsOfKind(rows, "bar");
    ASSERT_EQ(bars.size(), components.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].t, components[i].expiry) << "bar " << i + 1;
        EXPECT_EQ(bars[i].value, components[i].weight) << "bar " << i + 1;
    }
}

// The same rows as the decimal comma's form gives them: semicolons between
// the fields and commas in the numbers, nothing else changed.
TEST_P(PlotTableOf, hasTheSameRowsWithADecimalComma) {
    const ModelAndPage& row = GetParam();
    std::string expected = plottedOnAPage(row.model, row.percent, row.page).table;
    std::replace(expected.begin(), expected.end(), ',', ';');
    std::replace(expected.begin(), expected.end(), '.', ',');
    const std::string withCommas =
        plottedOnAPage(row.model, row.percent, row.page, DecimalMark::Comma).table;
    EXPECT_EQ(withCommas, expected);
    EXPECT_EQ(tableRows(withCommas, ';', ','), tableRows(expected, ';', ','));
}

INSTANTIATE_TEST_SUITE_P(
    Models, PlotTableOf,
    testing::Values(ModelAndPage{"calibrateAt30", ExpiryModel::Calibrate, 30, {385, 321}},
                    ModelAndPage{"singleAt5", ExpiryModel::Single, 5, {385, 321}},
                    ModelAndPage{"singleAt100OnALargerPage", ExpiryModel::Single, 100, {770, 642}},
                    ModelAndPage{"uniformAt30", ExpiryModel::Uniform, 30, {385, 321}},
                    // The widest page, whose first columns' t and a(t) are the smallest.
                    ModelAndPage{
                        "uniformAt1OnTheWidestPage", ExpiryModel::Uniform, 1, {32767, 120}},
                    ModelAndPage{"linearAt30OnATallerPage", ExpiryModel::Linear, 30, {445, 467}},
                    ModelAndPage{"quarterCircleAt50", ExpiryModel::QuarterCircle, 50, {385, 321}}),
    [](const testing::TestParamInfo<ModelAndPage>& info) { return info.param.name; });

struct NumberCase {
    std::string name;
    double value;
    std::string text;
};

class PlotTableNumber : public testing::TestWithParam<NumberCase> {};

// The fewest of 15, 16 or 17 digits that read back, trailing zeros
// dropped, and never an exponent.
TEST_P(PlotTableNumber, isWrittenSo) {
    PlotRecord record;
    record.curve.push_back({GetParam().value, GetParam().value, 1, 2});
    const std::string table = plotTable(record);
    const std::string text = GetParam().text;
    EXPECT_TRUE(table.ends_with("\ncurve,0," + text + "," + text + ",1,2\n")) << table;
    const std::vector<TableRow> rows = tableRows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].t, GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    PlotTable, PlotTableNumber,
    testing::Values(NumberCase{"zero", 0.0, "0"}, NumberCase{"one", 1.0, "1"},
                    NumberCase{"aTenthsShortForm", 0.3, "0.3"},
                    NumberCase{"seventeenDigits", 0.1 + 0.2, "0.30000000000000004"},
                    NumberCase{"sixteenDigits", 1.0 / 3.0, "0.3333333333333333"},
                    NumberCase{"small", 1e-5, "0.00001"},
                    NumberCase{"aPowerOfTwo", 0x1p-15, "0.000030517578125"},
                    NumberCase{"wholeAndHalf", 142.5, "142.5"},
                    NumberCase{"large", 1e20, "100000000000000000000"},
                    NumberCase{"negative", -0.25, "-0.25"},
                    NumberCase{"theLargest", std::numeric_limits<double>::max(),
                               "17976931348623157" + std::string(292, '0')}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

} // namespace
} // namespace ortalvin
