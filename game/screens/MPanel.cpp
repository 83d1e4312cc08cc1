/*
 * Turns a count into short text, dividing by the largest unit it reaches.
 */
#include "game/screens/MPanel.h"

#include <cstdio>

namespace archery {

std::string CompactNumberText(std::int64_t num) {
    if (num < 1000) return std::to_string(num);
    float divisor = 1000.0f;
    const char* suffix = "K";
    if (num >= 1000000000) {
        divisor = 1000000000.0f;
        suffix = "B";
    } else if (num >= 1000000) {
        divisor = 1000000.0f;
        suffix = "M";
    }
    // The print rounds, it doesn't cut: 1999 over 1000 is 1.999 and shows as "2.0K".
    const float value = static_cast<float>(num) / divisor;
    char text[48];
    std::snprintf(text, sizeof text, "%.1f%s", static_cast<double>(value), suffix);
    return text;
}

}  // namespace archery
