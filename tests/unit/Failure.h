#pragma once

#include "surface/Error.h"

#include <functional>
#include <string>

namespace ortalvin::test {

// What the user is told when `call` fails: the Error's text, or "no error"
// when it returns. Anything else thrown is the test's own failure.
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

} // namespace ortalvin::test
