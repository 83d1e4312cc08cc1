/*
 * Checks how a locale string picks a system language and how languages map to names and to fixed
 * numbers.
 */
#include "platform/device/Device.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The choice rests on a leading "zh" in either case, with region and encoding ignored; the other
// inputs, including the empty string and a lone "z", give English.
TEST(DeviceTest, LanguageFromLocale) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    } cases[] = {
        {"zh_CN.UTF-8", SystemLanguage::Chinese},
        {"zh_TW", SystemLanguage::Chinese},
        {"ZH", SystemLanguage::Chinese},
        {"en_US.UTF-8", SystemLanguage::English},
        {"fr_FR", SystemLanguage::English},
        {"C", SystemLanguage::English},
        {"", SystemLanguage::English},
        {"z", SystemLanguage::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageFromLocale(c.locale), c.language);
    }
}

TEST(DeviceTest, LanguageNamesAndStoredNumbers) {
    EXPECT_EQ(static_cast<int>(SystemLanguage::Chinese), 6);
    EXPECT_EQ(static_cast<int>(SystemLanguage::English), 10);
    EXPECT_EQ(static_cast<int>(SystemLanguage::ChineseSimplified), 40);
    EXPECT_STREQ(SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
    EXPECT_STREQ(SystemLanguageName(static_cast<SystemLanguage>(99)), "Unknown");
    // The names must be distinct for this to pass, since a shared name could lead back to one
    // number at most.
    for (int i = 0; i < kSystemLanguageCount; ++i) {
        auto language = static_cast<SystemLanguage>(i);
        SystemLanguage back = SystemLanguage::Unknown;
        ASSERT_TRUE(SystemLanguageFromName(SystemLanguageName(language), back)) << i;
        EXPECT_EQ(back, language);
    }
    SystemLanguage parsed = SystemLanguage::Unknown;
    // Lookup by name ignores case: "english" finds the value whose number is 10.
    EXPECT_TRUE(SystemLanguageFromName("english", parsed));
    EXPECT_EQ(parsed, SystemLanguage::English);
    EXPECT_FALSE(SystemLanguageFromName("klingon", parsed));
}

}  // namespace
}  // namespace platform
