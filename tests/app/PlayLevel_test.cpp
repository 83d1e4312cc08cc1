// The built program plays the first level from a save whose story is done, by the scripted input in
// tests/app/data/play_level1.jsonl: start on home, start on the card, OK on the how-to-shoot tip, a press
// on the target held through the draw, the release. Headless and in a window, the level is won, the save
// holds the next level, the reward and one play, and the last frame is the level-end screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop/Screenshot.h"
#include "platform/io/JsonText.h"
#include "tests/app/GameRun.h"
#include "tests/platform/desktop/DesktopTestKit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kLevelOneReward = 60;  // Reward of level 10001 in the shipped level sheet
constexpr int kStartCoins = 200;

class PlayLevelTest : public ::testing::Test {
protected:
    testing_support::ChildResult Run(std::vector<std::string> extra, const char* frames) {
        std::vector<std::string> argv = {ARCHERY_BINARY_DIR "/app/archery",
                                         "--frames",
                                         frames,
                                         "--data-dir",
                                         Data(),
                                         "--clock",
                                         "2026-03-02 09:00:00"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return testing_support::RunChild({.argv = argv});
    }
    std::string Data() const { return (tmp.path() / "data").string(); }
    std::string Path(const char* name) const { return (tmp.path() / name).string(); }

    platform::Json Save() { return apptest::ReadSave(Data()).value_or(platform::Json::object()); }
    // A first run leaves a fresh save; the story's first chapter is then marked read, as the story leaves it.
    void PrepareAFreshSaveWithTheStoryDone() {
        ASSERT_EQ(Run({"--headless"}, "600").exitCode, 0);
        auto document = Save();
        ASSERT_EQ(document["GuideChapter"], 1);
        ASSERT_EQ(document["_allPlayTimes"], 0);
        document["GuideChapter"] = 2;
        ASSERT_TRUE(apptest::WriteSave(Data(), document));
    }
    // The shipped script, with a screenshot of the HUD while the scope is up.
    std::string Script() {
        const std::string script = Path("play.jsonl");
        testing_support::WriteAll(
            script, testing_support::ReadAll(ARCHERY_SOURCE_DIR "/tests/app/data/play_level1.jsonl") +
                        "{\"frame\": 1000, \"screenshot\": \"" + Path("hud.png") + "\"}\n");
        return script;
    }

    void PlaysLevelOneToItsEnd(std::vector<std::string> mode) {
        PrepareAFreshSaveWithTheStoryDone();
        const std::string log = Path("play.log");
        mode.insert(mode.end(), {"--input", Script(), "--log-file", log, "--screenshot", Path("end.png")});
        auto run = Run(mode, "1450");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string text = testing_support::ReadAll(log);
        EXPECT_THAT(text, Not(HasSubstr("ERROR input script"))) << "every tap found its button";
        EXPECT_THAT(text, HasSubstr("关卡状态发生改变,Gaming>Success"));
        EXPECT_THAT(text, HasSubstr("hud.png written (540x960); canvases drawn: game_panel_canvas"));
        EXPECT_THAT(text, HasSubstr("end.png written (540x960); canvases drawn: over_panel_canvas"));
        EXPECT_THAT(run.out, HasSubstr("top screen archery::MOverPanel under archery::MGuidePanel)\n"));

        auto save = Save();
        EXPECT_EQ(save["_highestLevel"], 2);
        EXPECT_EQ(save["_allPlayTimes"], 1);
        long coins = -1;
        for (const auto& item : save["_itemDict"]["_dataList"])
            if (item.value("_key", 0) == 10001) coins = item.value("_num", -1L);
        EXPECT_EQ(coins, kStartCoins + kLevelOneReward);
        int plays = -1;
        for (const auto& level : save["_levelDict"]["_dataList"])
            if (level.value("_key", 0) == 10001) plays = level.value("playTimes", -1);
        EXPECT_EQ(plays, 1);

        platform::PixelImage hud, end;
        ASSERT_TRUE(platform::ReadPng(Path("hud.png"), hud));
        ASSERT_TRUE(platform::ReadPng(Path("end.png"), end));
        ASSERT_EQ(hud.rgba.size(), end.rgba.size());
        size_t differing = 0;
        for (size_t i = 0; i < hud.rgba.size(); i += 4)
            if (hud.rgba[i] != end.rgba[i] || hud.rgba[i + 1] != end.rgba[i + 1] ||
                hud.rgba[i + 2] != end.rgba[i + 2])
                ++differing;
        EXPECT_GT(differing, hud.rgba.size() / 4 / 4) << "the level-end screen covers the level";
    }

    testing_support::TempDir tmp;
};

TEST_F(PlayLevelTest, HeadlessTheScriptPlaysLevelOneFromHomeToTheLevelEnd) {
    PlaysLevelOneToItsEnd({"--headless"});
}

// The window keeps real time at 60 frames a second, so the script's frames fall as they do headless.
TEST_F(PlayLevelTest, InAWindowTheSameScriptPlaysLevelOneToTheLevelEnd) {
    DESKTOP_NEEDS_DISPLAY();
    PlaysLevelOneToItsEnd({"--realtime"});
}

}  // namespace
}  // namespace archery
