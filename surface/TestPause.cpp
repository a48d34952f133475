#include "surface/TestPause.h"

#if defined(ORTALVIN_TEST_HOOKS)

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace ortalvin {

namespace {

// Whether the environment variable names `name` in its list of names
// separated by commas.
bool namedIn(const char* variable, std::string_view name) {
    const char* names = std::getenv(variable);
    if (names == nullptr) {
        return false;
    }
    for (std::string_view rest = names;;) {
        const std::size_t comma = rest.find(',');
        if (rest.substr(0, comma) == name) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(comma + 1);
    }
}

} // namespace

void pauseForTest(const char* point) {
    const char* wanted = std::getenv("ORTALVIN_TEST_PAUSE");
    if (wanted == nullptr || std::string(wanted) != point) {
        return;
    }
    const std::filesystem::path marker = std::string(point) + ".paused";
    // Named only once it holds the number, so the test never reads it half made.
    const std::filesystem::path making = std::string(point) + ".making";
    std::ofstream(making) << getpid() << '\n';
    std::error_code error;
    std::filesystem::rename(making, marker, error);
    // A test that never lets go would otherwise hold the program for ever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::exists(marker, error) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool avoidedForTest(const char* way) {
    return namedIn("ORTALVIN_TEST_AVOID", way);
}

void countForTest(const char* point) {
    if (namedIn("ORTALVIN_TEST_COUNT", point)) {
        std::ofstream(std::string(point) + ".count", std::ios::app) << getpid() << '\n';
    }
}

} // namespace ortalvin

#endif
