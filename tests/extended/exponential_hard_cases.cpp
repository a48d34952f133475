#include "HardCaseSearch.h"

#include <cstdio>
#include <cstdlib>

// Prints the searched rows of the exponential's table of hard cases
// (exponential_test.cpp) as the table writes them, each row's distance
// from its halfway point on standard error. An argument N searches the
// first N blocks of the plot's range instead of the table's.
int main(int argc, char** argv) {
    const int blocks = argc > 1 ? std::atoi(argv[1]) : ortalvin::test::plotBlocks;
    for (const ortalvin::test::SearchedRow& row : ortalvin::test::searchedRows(blocks)) {
        std::printf("    %s\n", ortalvin::test::tableRow(row).c_str());
        std::fprintf(stderr, "%s: 2^%.2f of a unit in the last place from halfway\n",
                     row.name.c_str(), row.argument.log2Distance);
    }
    return 0;
}
