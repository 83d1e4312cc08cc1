// A first-time player is led through the first level by the tutorial, by the scripted input in
// tests/app/data/tutorial_first_level.jsonl on an empty data folder: the story, a tap beside the level
// card's start button (swallowed), start, the how-to-shoot tip, the aim and the shot, a tap on the level
// end's settings (swallowed), then next level and a quit. The next run does not show those steps again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/GameRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TutorialTest : public ::testing::Test {
protected:
    testing_support::ChildResult Run(std::vector<std::string> extra, const char* frames) {
        auto argv = apptest::GameRunArgv(Data(), Path("bridge.jsonl"), frames);
        argv.insert(argv.end(), extra.begin(), extra.end());
        return testing_support::RunChild({.argv = argv});
    }
    std::string Data() const { return (tmp.path() / "data").string(); }
    std::string Path(const char* name) const { return (tmp.path() / name).string(); }

    // Whether the saved step of this key is retired; false when the save has no such step.
    bool SavedRetired(int key) {
        auto document = apptest::ReadSave(Data());
        auto step = document ? apptest::SavedRecord((*document)["_guideDict"], key) : platform::Json();
        return step.is_object() && step.value("_archive", false);
    }

    testing_support::TempDir tmp;
};

// The position of `what` in `text`, failing the test when it is not there.
size_t At(const std::string& text, const std::string& what) {
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at;
}

TEST_F(TutorialTest, AFirstTimePlayerIsLedThroughTheFirstLevelOnce) {
    const std::string log = Path("first.log");
    auto first =
        Run({"--input", ARCHERY_SOURCE_DIR "/tests/app/data/tutorial_first_level.jsonl", "--log-file", log},
            "1800");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string text = testing_support::ReadAll(log);

    // The card's step is shown before the level starts, the tap beside it starts nothing, and the next
    // step waits for the level.
    const auto card = At(text, "MGuidePanel: step 1001 shown");
    const auto level = At(text, "关卡状态发生改变,Watting>Gaming");
    const auto aim = At(text, "MGuidePanel: step 1002 shown");
    const auto won = At(text, "关卡状态发生改变,Gaming>Success");
    const auto end = At(text, "MGuidePanel: step 1003 shown");
    EXPECT_LT(card, level);
    EXPECT_LT(level, aim);
    EXPECT_LT(aim, won);
    EXPECT_LT(won, end);
    // The settings tap on the level end was swallowed: its drawer never opened, so the tap on the sound
    // switch in it found nothing. Every other tap found its button.
    EXPECT_THAT(text, HasSubstr("tap \"over_panel/TopBar/SettingDrawer/Sound\": "));
    EXPECT_THAT(text, HasSubstr("SettingDrawer/Sound is not active"));
    size_t errors = 0;
    for (auto at = text.find("ERROR input script"); at != std::string::npos;
         at = text.find("ERROR input script", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << text;
    // Next level passed the filter: the run ended on the next level's card.
    EXPECT_THAT(first.out, HasSubstr("top screen archery::MGameStartPanel under archery::MGuidePanel)\n"));
    for (int key : {1001, 1002, 1003}) EXPECT_TRUE(SavedRetired(key)) << key;
    EXPECT_FALSE(SavedRetired(1004));

    // The next run opens on home; the finished steps stay finished and the weapon step is next.
    const std::string againLog = Path("again.log");
    auto again = Run({"--log-file", againLog}, "600");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("top screen archery::MHomePanel under archery::MGuidePanel)\n"));
    const std::string againText = testing_support::ReadAll(againLog);
    for (const char* key : {"1001", "1002", "1003"})
        EXPECT_THAT(againText, Not(HasSubstr(std::string("MGuidePanel: step ") + key + " shown")));
    EXPECT_THAT(againText, HasSubstr("MGuidePanel: step 1004 shown"));
}

}  // namespace
}  // namespace archery
