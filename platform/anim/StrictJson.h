#pragma once
// Strict reading of numbers from content: what is not a number, not finite or beyond a float's range is an
// error, never a silent infinity (converting such a double to float is undefined).
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/io/Fields.h"

namespace platform::detail {

inline float FiniteFloat(const Json& j) {
    if (!j.is_number()) throw std::runtime_error("expected a number");
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        throw std::runtime_error("not a finite number");
    return static_cast<float>(d);
}

}  // namespace platform::detail
