#include "surface/ZeroedBytes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace ortalvin {
namespace {

bool allZero(const ZeroedBytes& bytes) {
    // std::all_of rather than the ranges form, which emscripten's libc++ lacks.
    const auto span = bytes.span();
    return std::all_of(span.begin(), span.end(), [](std::uint8_t byte) { return byte == 0; });
}

#if defined(__linux__)
// The flags the system keeps for the mapping that holds `address`, as
// /proc/self/smaps lists them ("rd wr mr mw me ac hg" and the like).
std::string mappingFlags(const void* address) {
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8) + ' ';
        }
    }
    return "";
}
#endif

TEST(ZeroedBytes, StartAtZeroAndCopyWhole) {
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{4096}, (std::size_t{5} << 20) + 123}) {
        SCOPED_TRACE(size);
        ZeroedBytes bytes(size);
        ASSERT_EQ(bytes.size(), size);
        EXPECT_TRUE(allZero(bytes));
        bytes[size - 1] = 7;
        const ZeroedBytes copy = bytes;
        EXPECT_EQ(copy, bytes);
        EXPECT_EQ(copy[size - 1], 7);
    }
}

// Filling a large picture takes a page fault per 2 MiB instead of per 4 KiB.
TEST(ZeroedBytes, ALargeBlockAsksForHugePages) {
#if defined(__linux__)
    const ZeroedBytes bytes((std::size_t{5} << 20) + 123);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % (std::size_t{2} << 20), 0u);
    EXPECT_NE(mappingFlags(bytes.data()).find(" hg "), std::string::npos)
        << mappingFlags(bytes.data());
#else
    GTEST_SKIP() << "huge pages are asked for on Linux only";
#endif
}

} // namespace
} // namespace ortalvin
