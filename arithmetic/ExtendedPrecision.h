#pragma once

#include "arithmetic/ExtendedChoice.h"

#include <cstdint>
#include <utility>

namespace ortalvin {

#if ORTALVIN_X87_EXTENDED

// The x87 rounds every result to the precision its control word names, 24,
// 53 or 64 bits, and in the direction it names, and some platforms start
// their threads at 53 bits (the Windows x64 ABI does). While one of these
// lives the x87 computes at 64 bits and rounds to nearest, as the plot's
// arithmetic is defined; it then puts back the control word it found.
class ExtendedPrecisionScope {
  public:
    ExtendedPrecisionScope() {
        asm volatile("fnstcw %0" : "=m"(found_) : : "memory");
        if ((found_ & pinnedFields) != pinnedValue) {
            const std::uint16_t pinned = (found_ & ~pinnedFields) | pinnedValue;
            asm volatile("fldcw %0" : : "m"(pinned) : "memory");
        }
    }
    ~ExtendedPrecisionScope() {
        if ((found_ & pinnedFields) != pinnedValue) {
            asm volatile("fldcw %0" : : "m"(found_) : "memory");
        }
    }
    ExtendedPrecisionScope(const ExtendedPrecisionScope&) = delete;
    ExtendedPrecisionScope& operator=(const ExtendedPrecisionScope&) = delete;

  private:
    // Precision in bits 8 and 9 (both set: 64 bits), rounding in bits 10
    // and 11 (both clear: to nearest, ties to even).
    static constexpr std::uint16_t pinnedFields = 0x0F00;
    static constexpr std::uint16_t pinnedValue = 0x0300;
    std::uint16_t found_ = 0;
};

// work(arguments...) with the x87 pinned. The compilers move arithmetic
// across an asm statement it does not depend on (GCC schedules a division
// ahead of the fldcw), so the work is called through an address they cannot
// see: a call they can neither inline nor move across the control word's
// loads, as it may touch any memory. The arguments reach it unconverted.
template <typename Result, typename... Parameters, typename... Arguments>
Result underExtendedPrecision(Result (*work)(Parameters...), Arguments&&... arguments) {
    const ExtendedPrecisionScope precision;
    asm volatile("" : "+r"(work) : : "memory");
    return work(std::forward<Arguments>(arguments)...);
}

#else

// The software type computes at 64 bits, to nearest, whatever the hardware
// is set to.
template <typename Result, typename... Parameters, typename... Arguments>
Result underExtendedPrecision(Result (*work)(Parameters...), Arguments&&... arguments) {
    return work(std::forward<Arguments>(arguments)...);
}

#endif

} // namespace ortalvin
