#pragma once

namespace ortalvin {

// Races are made repeatable in the tests by stopping the program at a named
// point: when ORTALVIN_TEST_PAUSE names it, the program writes its process
// number to "POINT.paused" in the current directory and waits until that file
// is gone. Builds without tests have no such points.
//
// A test may also turn named ways of working off where the machine would
// take them, by naming them in ORTALVIN_TEST_AVOID, separated by commas.
//
// And it may count how often the program passes a named point without
// holding it there: for each point named in ORTALVIN_TEST_COUNT, separated
// by commas, every pass adds a line to "POINT.count" in the current
// directory before the program goes on, so that whatever the program does
// after a pass, a test that sees it finds the pass counted.
#if defined(ORTALVIN_TEST_HOOKS)
void pauseForTest(const char* point);
bool avoidedForTest(const char* way);
void countForTest(const char* point);
#else
inline void pauseForTest(const char*) {}
inline bool avoidedForTest(const char*) {
    return false;
}
inline void countForTest(const char*) {}
#endif

} // namespace ortalvin
