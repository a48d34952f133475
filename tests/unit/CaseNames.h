#pragma once

#include <ostream>

namespace ortalvin::test {

// Table rows print as their name. Without this, GoogleTest prints a row as
// its raw bytes, padding included, which memcheck rightly calls
// uninitialised. Bring it in with `using test::PrintTo;` beside the rows.
template <typename Row>
requires requires(const Row& row, std::ostream& os) {
    os << row.name;
}
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

} // namespace ortalvin::test
