/*
 * Supplies the current local time and converts durations between text, whole seconds and
 * fractional minutes. Parsing is strict and answers nullopt instead of a partial result, while
 * formatting drops whole days, so a span of a day or more does not survive a round trip.
 */
#include "game/progression/SaveTime.h"

#include <charconv>
#include <cmath>

#include "platform/core/Engine.h"

namespace archery {

platform::DateTime LocalNow() {
    if (auto* engine = platform::Engine::Current()) return engine->clock().Now();
    return platform::SystemClock().Now();
}

TimeSpan TimeSpan::FromMinutes(double minutes) {
    return TimeSpan{static_cast<std::int64_t>(std::llround(minutes * 60.0))};
}

namespace {

// Digits only, within [0, max]; false for anything else.
bool ReadNumber(std::string_view text, std::int64_t max, std::int64_t& out) {
    // Nine digits at most keep the value below 1,000,000,000, so from_chars cannot overflow and
    // its result needs no check.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out <= max;
}

}  // namespace

std::optional<TimeSpan> ParseTimeSpan(std::string_view text) {
    std::int64_t days = 0;
    // A dot marks days only before the first colon. Without a colon npos is larger, so "1.5" reads
    // as day 1 and then fails for having a single part.
    if (auto dot = text.find('.'); dot != std::string_view::npos && dot < text.find(':')) {
        if (!ReadNumber(text.substr(0, dot), 10'000'000, days)) return std::nullopt;
        text.remove_prefix(dot + 1);
    }
    std::int64_t parts[3] = {0, 0, 0};
    const std::int64_t limits[3] = {23, 59, 59};
    int count = 0;
    while (count < 3) {
        const auto colon = text.find(':');
        if (!ReadNumber(text.substr(0, colon), limits[count], parts[count])) return std::nullopt;
        ++count;
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
        if (count == 3) return std::nullopt;  // a fourth part
    }
    if (count < 2) return std::nullopt;
    // "1.02:03:04" gives ((24 + 2) * 60 + 3) * 60 + 4 = 93784 seconds.
    return TimeSpan{((days * 24 + parts[0]) * 60 + parts[1]) * 60 + parts[2]};
}

std::string FormatTimeSpan(TimeSpan span) {
    const std::int64_t total = span.seconds < 0 ? 0 : span.seconds;
    const auto two = [](std::int64_t v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? "0" + s : s;
    };
    return two(total / 3600 % 24) + ":" + two(total / 60 % 60) + ":" + two(total % 60);
}

double MinutesBetween(platform::DateTime earlier, platform::DateTime later) {
    return later.TotalSecondsSince(earlier) / 60.0;
}

}  // namespace archery
