#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ortalvin::test {

// One row of the table of what was drawn, its numbers read back.
struct TableRow {
    std::string kind;
    std::int64_t index = 0;
    double t = 0;
    double value = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const TableRow&, const TableRow&) = default;
};

// The rows after the header, each field between `separator`s and each
// number read as C reads it once `mark` is a point. A header other than
// the table's, a row of another shape, or a number that is not all read,
// fails the test that reads it.
std::vector<TableRow> tableRows(const std::string& table, char separator = ',', char mark = '.');

// The rows of one kind.
std::vector<TableRow> rowsOfKind(const std::vector<TableRow>& rows, const std::string& kind);

} // namespace ortalvin::test
