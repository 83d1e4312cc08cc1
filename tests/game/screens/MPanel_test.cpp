// The compact number text of the screen base.
#include "game/screens/MPanel.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/ui/QView.h"

namespace archery {
namespace {

TEST(CompactNumberText, UnitsOneDecimalAndNoCarry) {
    struct Case {
        std::int64_t num;
        const char* text;
    };
    // The unit is picked from the unrounded value, so 999999 stays in thousands and rounds up to
    // "1000.0K". A negative number lies below every threshold and stays plain. Around 9.2 billion,
    // floats are 1024 apart, so INT64_MAX divided by a billion lands on 9223371776.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {-5000, "-5000"},
        {1000, "1.0K"},
        {1500, "1.5K"},
        {999999, "1000.0K"},
        {1000000, "1.0M"},
        {1500000, "1.5M"},
        {999999999, "1000.0M"},
        {1000000000, "1.0B"},
        {2500000000LL, "2.5B"},
        {INT64_MAX, "9223371776.0B"},  // single precision
    };
    for (const auto& c : cases) EXPECT_EQ(MPanel<qelto::QView>::changeNumFormat(c.num), c.text) << c.num;
}

}  // namespace
}  // namespace archery
