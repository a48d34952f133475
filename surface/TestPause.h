#pragma once

namespace ortalvin {

// Races are made repeatable in the tests by stopping the program at a named
// point: when ORTALVIN_TEST_PAUSE names it, the program writes its process
// number to "POINT.paused" in the current directory and waits until that file
// is gone. Builds without tests have no such points.
//
// A test may also turn named ways of working off where the machine would
// take them, by naming them in ORTALVIN_TEST_AVOID, separated by commas.
#if defined(ORTALVIN_TEST_HOOKS)
void pauseForTest(const char* point);
bool avoidedForTest(const char* way);
#else
inline void pauseForTest(const char*) {}
inline bool avoidedForTest(const char*) {
    return false;
}
#endif

} // namespace ortalvin
