#pragma once

// Included by every header in private/: code outside the arithmetic
// layer that includes one stops here. Only the layer's sources and its
// white-box tests define ORTALVIN_ARITHMETIC_INSIDE.
#if !defined(ORTALVIN_ARITHMETIC_INSIDE)
#error "arithmetic/private/ is the arithmetic layer's own; use its public headers"
#endif
