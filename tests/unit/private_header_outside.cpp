// Compiled by itself, as code outside the arithmetic layer would be: the
// private header must stop the compile.
#include "arithmetic/private/ExponentialParts.h"
