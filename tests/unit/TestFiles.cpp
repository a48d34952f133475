#include "TestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <thread>
#if defined(_WIN32)
#include <random>
#include <string>
#endif

namespace ortalvin::test {

namespace {

std::filesystem::path freshDirectory() {
#if defined(_WIN32)
    // Windows has no mkdtemp: random names until one is not taken.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("ortalvin-" + std::to_string(random()));
        if (std::filesystem::create_directory(path)) {
            return path;
        }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "ortalvin-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        return pattern;
    }
#endif
    throw std::runtime_error("cannot make a temporary directory");
}

} // namespace

TemporaryDirectory::TemporaryDirectory()
    : path_(freshDirectory()), previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool appearsWithin(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace ortalvin::test
