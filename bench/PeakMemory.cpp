#include "bench/PeakMemory.h"

#include <fstream>
#include <string>
#include <string_view>

namespace ortalvin {

long peakResidentKiB() {
    constexpr std::string_view key = "VmHWM:";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key)) {
            return std::stol(line.substr(key.size()));
        }
    }
    return -1;
}

} // namespace ortalvin
