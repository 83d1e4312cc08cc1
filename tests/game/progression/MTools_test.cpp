// Labels of enumeration values as the developer panels show them.
#include "game/progression/MTools.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace archery {
namespace {

// EXP has no description, so the flag decides between its name and an empty string; for COIN the
// flag changes nothing. A value outside the enumeration gives nullopt, which callers can tell
// apart from the empty text.
TEST(MToolsGetDescription, DescriptionThenNameOnRequestAndNothingForAnUnnamedValue) {
    struct Case {
        EItem value;
        bool nameInstead;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {EItem::COIN, false, "金币"},
        {EItem::COIN, true, "金币"},
        {EItem::DIAMOND, true, "钻石"},
        {EItem::EXP, true, "EXP"},
        {EItem::EXP, false, ""},
        {static_cast<EItem>(0), true, std::nullopt},
        {static_cast<EItem>(10004), false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MTools::GetDescription(c.value, c.nameInstead), c.expected)
            << static_cast<int>(c.value) << " " << c.nameInstead;
}

}  // namespace
}  // namespace archery
