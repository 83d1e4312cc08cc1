/*
 * Checks the helpers that rows carry beyond plain columns: correcting audio values in place,
 * finding text columns by field name, and turning list wrappers into JSON and back. Each test
 * builds its data in memory and fills no sheet. The audio helpers change the row they are given,
 * so results are read from the row afterwards.
 */
#include "framework/data/QRowData.h"

#include <gtest/gtest.h>

#include "tests/framework/data/SheetTestTypes.h"

namespace {

using qelto::AudioRowBase;

TEST(AudioRowBase, LoopCountNormalisationIsWrittenIntoTheSharedRow) {
    // Negative counts and counts above 9999 become 9999, 0 becomes 1, and 1 to 9999 stay.
    const std::pair<int, int> cases[] = {{-1, 9999}, {-50, 9999},  {0, 1},       {1, 1},
                                         {3, 3},     {9999, 9999}, {12000, 9999}};
    for (const auto& [stored, normalised] : cases) {
        SCOPED_TRACE(stored);
        auto row = std::make_shared<AudioRowBase>();
        row->loopCount = stored;
        std::shared_ptr<const AudioRowBase> shared = row;  // what readers hold
        // The corrected count is returned and also stored, although the row is passed as const, so
        // other holders of the row see it as well.
        EXPECT_EQ(AudioRowBase::NormaliseLoopCount(*shared), normalised);
        EXPECT_EQ(shared->loopCount, normalised);
    }
}

TEST(AudioRowBase, FadesLongerThanTheClipBecomeHalfTheClip) {
    struct Case {
        float fadeIn, fadeOut, clip, expectedIn, expectedOut;
    };
    // The sum of both fades is compared with the clip: 3 + 0 exceeds 2, so both become 1, even the
    // fade-out that was 0, while 0.5 + 0.5 equals 1 and stays.
    const Case cases[] = {
        {1, 1, 1, 0.5f, 0.5f},        // a 1 s clip with 1 s fades
        {0.2f, 0.3f, 2, 0.2f, 0.3f},  // fits: unchanged
        {0.5f, 0.5f, 1, 0.5f, 0.5f},  // exactly the clip: unchanged
        {3, 0, 2, 1, 1},
    };
    for (const auto& c : cases) {
        AudioRowBase row;
        row.fadeInTime = c.fadeIn;
        row.fadeOutTime = c.fadeOut;
        AudioRowBase::FitFadesToClip(row, c.clip);
        EXPECT_FLOAT_EQ(row.fadeInTime, c.expectedIn);
        EXPECT_FLOAT_EQ(row.fadeOutTime, c.expectedOut);
    }
}

TEST(TextRowBase, FindsStringColumnsByFieldName) {
    sheet_test::PlainTextRow row;
    row.chinese = "中文";
    row.english = "English";
    ASSERT_NE(row.TextColumn("chinese"), nullptr);
    EXPECT_EQ(*row.TextColumn("chinese"), "中文");
    EXPECT_EQ(*row.TextColumn("english"), "English");
    EXPECT_EQ(row.TextColumn("french"), nullptr);
    // Only string columns are texts.
    EXPECT_EQ(row.TextColumn("key"), nullptr);
    EXPECT_FALSE(qelto::TextRowBase().HasTextColumn("chinese"));
}

TEST(ListWrappers, SerialiseAsObjectsWithOneList) {
    // The second wrapper is empty and must still be written as an object with an empty list, or
    // the round trip would lose it.
    std::vector<qelto::BaseStringList> lists{qelto::BaseStringList({"a", "b"}), qelto::BaseStringList()};
    platform::Json j = lists;
    EXPECT_EQ(j, platform::Json::parse(R"([{"list":["a","b"]},{"list":[]}])"));
    std::vector<qelto::BaseStringList> back;
    j.get_to(back);
    EXPECT_EQ(back, lists);
    qelto::BaseBoolListList nested;
    nested.list = {qelto::BaseBoolList({true, false})};
    EXPECT_EQ(platform::WriteFields(nested), platform::Json::parse(R"({"list":[{"list":[true,false]}]})"));
}

}  // namespace
