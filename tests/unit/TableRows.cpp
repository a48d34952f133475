#include "TableRows.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace ortalvin::test {

namespace {

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    return fields;
}

double number(std::string text, char mark) {
    std::replace(text.begin(), text.end(), mark, '.');
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0') << "'" << text << "' is not a number";
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text << " has an exponent";
    return value;
}

std::int64_t whole(const std::string& text) {
    std::size_t used = 0;
    const std::int64_t value = std::stoll(text, &used);
    EXPECT_EQ(used, text.size()) << "'" << text << "' is not a whole number";
    return value;
}

} // namespace

std::vector<TableRow> tableRows(const std::string& table, char separator, char mark) {
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);
    const std::string s(1, separator);
    EXPECT_EQ(line, "kind" + s + "index" + s + "t" + s + "value" + s + "x" + s + "y");
    EXPECT_EQ(table.back(), '\n') << "the last row ends its line";
    std::vector<TableRow> rows;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = fieldsOf(line, separator);
        EXPECT_EQ(fields.size(), 6u) << line;
        if (fields.size() != 6) {
            continue;
        }
        rows.push_back({fields[0], whole(fields[1]), number(fields[2], mark),
                        number(fields[3], mark), static_cast<std::int32_t>(whole(fields[4])),
                        static_cast<std::int32_t>(whole(fields[5]))});
    }
    return rows;
}

std::vector<TableRow> rowsOfKind(const std::vector<TableRow>& rows, const std::string& kind) {
    std::vector<TableRow> ofKind;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(ofKind),
                 [&kind](const TableRow& row) { return row.kind == kind; });
    return ofKind;
}

} // namespace ortalvin::test
