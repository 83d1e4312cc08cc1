#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(LogExcerptTest, ShortTextsStayWholeAndLongOnesKeepTheirHeadAndFullLength) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"", 8, ""},
        {"12345678", 8, "12345678"},
        {"123456789", 8, "12345678…(9 bytes)"},
        // Never a broken character: the cut backs off to the start of the one it would split.
        {"abcdef弓箭", 8, "abcdef…(12 bytes)"},
        {"abcde弓箭", 8, "abcde弓…(11 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogExcerpt(c.text, c.limit), c.expected) << c.text;
}

TEST(LogExcerptTest, TheDefaultBoundKeepsAHugeValueToAFewHundredBytes) {
    const std::string huge(10 * 1024 * 1024, 'a');
    const std::string excerpt = LogExcerpt(huge);
    EXPECT_EQ(excerpt, std::string(kLogExcerptBytes, 'a') + "…(10485760 bytes)");
}

}  // namespace
}  // namespace platform
