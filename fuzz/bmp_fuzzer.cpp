#include "fuzz/FuzzOne.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ortalvin::fuzzOne({data, size});
    return 0;
}
