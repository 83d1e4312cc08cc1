#pragma once
// The clock of every saved time text, the texts themselves ("yyyy-MM-dd HH:mm:ss" and "HH:mm:ss" spans),
// and saved fields that may be null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/io/Fields.h"

namespace archery {

// The running engine's local clock (tests fix it); the machine's clock without an engine.
platform::DateTime LocalNow();
// 0001-01-01 00:00:00: what an unreadable or missing claim time reads as.
inline constexpr platform::DateTime kMinDate{0};

// A duration in whole seconds.
struct TimeSpan {
    std::int64_t seconds = 0;
    static TimeSpan FromMinutes(double minutes);
    double TotalMinutes() const { return static_cast<double>(seconds) / 60.0; }
    auto operator<=>(const TimeSpan&) const = default;
};
// "[d.]h:mm[:ss]" with hours 0-23, minutes and seconds 0-59; nullopt for anything else.
std::optional<TimeSpan> ParseTimeSpan(std::string_view text);
// "{0:00}:{1:00}:{2:00}" of the hours component (0-23: whole days are dropped), minutes and seconds. A
// negative span is written as zero.
std::string FormatTimeSpan(TimeSpan span);

// Minutes from `earlier` to `later` (fractional; negative when `later` is earlier).
double MinutesBetween(platform::DateTime earlier, platform::DateTime later);

// A saved field that is null in JSON when it holds nothing.
template <class T>
platform::FieldRef NullableField(std::optional<T>& value) {
    platform::FieldRef f;
    f.ptr = &value;
    f.type = &typeid(std::optional<T>);
    f.write = [](const void* p, platform::Json& j) {
        const auto& v = *static_cast<const std::optional<T>*>(p);
        if (v)
            j = *v;
        else
            j = nullptr;
    };
    f.read = [](void* p, const platform::Json& j) {
        auto& v = *static_cast<std::optional<T>*>(p);
        if (j.is_null()) {
            v.reset();
            return;
        }
        T read{};
        j.get_to(read);
        v = std::move(read);
    };
    return f;
}

}  // namespace archery
