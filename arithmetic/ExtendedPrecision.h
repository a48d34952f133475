#pragma once

#include "arithmetic/ExtendedChoice.h"

#include <cstdint>

namespace ortalvin {

#if ORTALVIN_X87_EXTENDED

// The x87 rounds every result to the precision its control word names, 24,
// 53 or 64 bits, and some platforms start their threads at 53 (the Windows
// x64 ABI does). While one of these lives the x87 computes at 64 bits, as
// the plot's arithmetic is defined; it then puts back the precision it
// found.
class ExtendedPrecisionScope {
  public:
    ExtendedPrecisionScope() {
        asm volatile("fnstcw %0" : "=m"(found_) : : "memory");
        if ((found_ & precisionField) != precision64) {
            const std::uint16_t pinned = found_ | precision64;
            asm volatile("fldcw %0" : : "m"(pinned) : "memory");
        }
    }
    ~ExtendedPrecisionScope() {
        if ((found_ & precisionField) != precision64) {
            asm volatile("fldcw %0" : : "m"(found_) : "memory");
        }
    }
    ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
    ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

  private:
    static constexpr std::uint16_t precisionField = 0x0300;
    static constexpr std::uint16_t precision64 = 0x0300;
    std::uint16_t found_ = 0;
};

#else

// The software type computes at 64 bits whatever the hardware is set to.
class ExtendedPrecisionScope {
  public:
    ExtendedPrecisionScope() {}
    ~ExtendedPrecisionScope() {}
    ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
    ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;
};

#endif

} // namespace ortalvin
