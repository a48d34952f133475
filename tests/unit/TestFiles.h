#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace ortalvin::test {

// A fresh directory, removed with everything in it at the end of the test.
// While it lives it is also the current directory, where the figure is
// looked up.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& file);

// Whether the file is there within the limit, looked for every millisecond:
// a pause point's marker, which only a fault keeps away that long.
bool appearsWithin(const std::filesystem::path& file, std::chrono::milliseconds limit);

} // namespace ortalvin::test
