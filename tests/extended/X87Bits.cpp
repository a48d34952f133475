#include "X87Bits.h"

#include <cstdio>

namespace ortalvin::test {

std::string bitsText(SoftwareExtended value) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", value.signAndExponent(),
                  static_cast<unsigned long long>(value.significand()));
    return text;
}

} // namespace ortalvin::test
