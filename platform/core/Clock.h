#pragma once
// Local date and time in 100-nanosecond ticks since 0001-01-01 00:00:00, and the clock service.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DateTime {
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerDay = TicksPerSecond * 86400;

    std::int64_t ticks = 0;

    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // "yyyy-MM-dd HH:mm:ss"; nullopt when the text is not exactly that form or not a valid date.
    static std::optional<DateTime> Parse(std::string_view text);
    std::string Format() const;  // "yyyy-MM-dd HH:mm:ss"

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int DayOfYear() const;
    DateTime Date() const { return DateTime{ticks - ticks % TicksPerDay}; }
    DateTime AddSeconds(double s) const { return DateTime{ticks + std::llround(s * TicksPerSecond)}; }
    DateTime AddDays(int d) const { return DateTime{ticks + d * TicksPerDay}; }
    double TotalSecondsSince(const DateTime& earlier) const {
        return static_cast<double>(ticks - earlier.ticks) / TicksPerSecond;
    }
    auto operator<=>(const DateTime&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
    // Called by the engine once a frame with the unscaled frame time.
    virtual void Advance(double /*seconds*/) {}
};

// The machine's local time.
class SystemClock : public Clock {
public:
    DateTime Now() const override;
};

// Starts at a given instant and moves with frame time only. Parts of a tick are carried from frame to frame,
// so 60 frames of 1/60 s are exactly one second later however long the run.
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime start) : now_(start) {}
    DateTime Now() const override { return DateTime{now_.ticks + (fraction_ >= 0.5 ? 1 : 0)}; }
    void Advance(double seconds) override {
        double t = seconds * DateTime::TicksPerSecond + fraction_;
        double whole = std::floor(t);
        now_.ticks += static_cast<std::int64_t>(whole);
        fraction_ = t - whole;
    }
    void Set(DateTime t) {
        now_ = t;
        fraction_ = 0;
    }

private:
    DateTime now_;
    double fraction_ = 0;
};

}  // namespace platform
