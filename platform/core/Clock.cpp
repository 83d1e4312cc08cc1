/*
 * Converts between calendar fields and a single tick count by way of a day number, and reads the
 * machine's local time into that form. The two day conversions are inverses that count days from
 * 1970, while ticks count from year 1, so kEpochDays is subtracted on the way in and added on the
 * way out. Parse checks its text before calling FromParts, which does no range checks itself.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted by 399 first to round
    // down and keep yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, doe 146096 gives
    // 146096 - 100 + 4 - 1 = 145999 and so year 399; without the final term it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index with March as 0. Day 306 gives 1532 / 153 = 10, which becomes January, day 1,
    // and the year is then raised by one.
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Equals -719162, the day number of 0001-01-01, so that date has tick 0.
const std::int64_t kEpochDays = DaysFromCivil(1, 1, 1);

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second) {
    std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochDays;
    return DateTime{days * TicksPerDay + (hour * 3600LL + minute * 60LL + second) * TicksPerSecond};
}

std::optional<DateTime> DateTime::Parse(std::string_view t) {
    // The length is tested first, which keeps every fixed index below in range.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    auto num = [&](size_t pos, size_t len, int& out) {
        out = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) ||
        !num(17, 2, s))
        return std::nullopt;
    // The month is checked before DaysInMonth uses it as an array index. The day limit follows the
    // year, so 29 February passes for 2024 and is refused for 2023.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return FromParts(y, mo, d, h, mi, s);
}

std::string DateTime::Format() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", Year(), Month(), Day(), Hour(), Minute(),
                  Second());
    return buf;
}

int DateTime::Year() const {
    int y, m, d;
    CivilFromDays(ticks / TicksPerDay + kEpochDays, y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    CivilFromDays(ticks / TicksPerDay + kEpochDays, y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    CivilFromDays(ticks / TicksPerDay + kEpochDays, y, m, d);
    return d;
}
int DateTime::Hour() const {
    return static_cast<int>(ticks % TicksPerDay / (3600 * TicksPerSecond));
}
int DateTime::Minute() const {
    return static_cast<int>(ticks % (3600 * TicksPerSecond) / (60 * TicksPerSecond));
}
int DateTime::Second() const {
    return static_cast<int>(ticks % (60 * TicksPerSecond) / TicksPerSecond);
}
int DateTime::DayOfYear() const {
    // Both values are midnights, so the division is exact; 1 January gives 0 + 1 = 1.
    return static_cast<int>((Date().ticks - FromParts(Year(), 1, 1).ticks) / TicksPerDay) + 1;
}

DateTime SystemClock::Now() const {
    // The calendar fields and the fraction of a second both come from this one reading, so the two
    // belong to the same moment.
    auto now = std::chrono::system_clock::now();
    std::time_t tt = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&tt, &local);
    auto sub =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    DateTime t = DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                     local.tm_min, local.tm_sec);
    // A microsecond is 10 ticks, so 250000 microseconds add 2,500,000.
    t.ticks += sub * 10;
    return t;
}

}  // namespace platform
