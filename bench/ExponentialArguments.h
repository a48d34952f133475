#pragma once

#include <vector>

namespace ortalvin::bench {

// The arguments of e^x that the distributed models' curves take on the
// default page, −t/τ_i for every column and component, at the spin values
// 10, 30 and 100.
std::vector<long double> plotExponentialArguments();

} // namespace ortalvin::bench
