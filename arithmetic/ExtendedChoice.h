#pragma once

// Whether this compiler's long double is the x87's 80-bit format (GCC or
// Clang on x86), whatever the plot is built on.
#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 &&                                       \
    (defined(__x86_64__) || defined(__i386__))
#define ORTALVIN_X87_LONG_DOUBLE 1
#else
#define ORTALVIN_X87_LONG_DOUBLE 0
#endif

// Which 80-bit extended arithmetic the plot is built on: the x87's long
// double where the compiler offers it, the software type everywhere else,
// or wherever ORTALVIN_SOFTWARE_EXTENDED asks for it.
#if ORTALVIN_X87_LONG_DOUBLE && !defined(ORTALVIN_SOFTWARE_EXTENDED)
#define ORTALVIN_X87_EXTENDED 1
#else
#define ORTALVIN_X87_EXTENDED 0
#endif

// The plot's functions live in an inline namespace named after that
// arithmetic, so that one program can hold the plot built both ways (the
// comparison tests and benchmarks do) and never mixes them unawares.
#if !ORTALVIN_X87_EXTENDED
#define ORTALVIN_EXTENDED_NAMESPACE extended_software
#elif defined(ORTALVIN_SOFTWARE_EXPONENTIAL)
#define ORTALVIN_EXTENDED_NAMESPACE extended_x87_software_exp
#else
#define ORTALVIN_EXTENDED_NAMESPACE extended_x87
#endif
