// The built program over the shipped package, from an empty data folder: the first run opens the story
// after launch completion, the next one the home screen once a player has clicked through the story; the
// standard output names the screen on top at the end, and the bridge log holds the one start-up report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/io/JsonText.h"
#include "tests/app/GameRun.h"
#include "tests/app/LogServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class FirstScreensTest : public ::testing::Test {
protected:
    testing_support::ChildResult Run(const std::string& bridgeLog, std::vector<std::string> extra = {},
                                     const char* frames = "600") {
        auto argv = apptest::GameRunArgv(Data(), (tmp.path() / bridgeLog).string(), frames);
        argv.insert(argv.end(), extra.begin(), extra.end());
        return testing_support::RunChild({.argv = argv});
    }
    std::string Data() const { return (tmp.path() / "data").string(); }

    // The bridge log's OnInitInfo calls, each as its argument types.
    std::vector<std::vector<std::string>> InitInfoArgTypes(const std::string& bridgeLog) {
        std::vector<std::vector<std::string>> calls;
        std::istringstream lines(testing_support::ReadAll(tmp.path() / bridgeLog));
        for (std::string line; std::getline(lines, line);) {
            auto json = platform::ParseJson(line);
            if (!json || json->value("member", "") != "OnInitInfo") continue;
            std::vector<std::string> types;
            for (const auto& arg : (*json)["args"]) types.push_back(arg.value("type", ""));
            calls.push_back(types);
        }
        return calls;
    }

    // Changes the saved document as `edit` says and stores it.
    template <class Edit>
    void EditSave(Edit edit) {
        auto document = apptest::ReadSave(Data());
        ASSERT_TRUE(document);
        edit(*document);
        ASSERT_TRUE(apptest::WriteSave(Data(), *document));
    }
    // The story's chapter as the saved document holds it; -1 without one.
    int SavedChapter() {
        auto document = apptest::ReadSave(Data());
        return document ? document->value("GuideChapter", -1) : -1;
    }
    // A first run in which the player taps through the story's three pages (next, next, complete).
    testing_support::ChildResult RunThroughTheStory(const std::string& bridgeLog) {
        return Run(bridgeLog, {"--input", ARCHERY_SOURCE_DIR "/tests/app/data/story_clickthrough.jsonl"});
    }
    // Marks the story's first chapter read in the saved document, as the story screen leaves it.
    void FinishTheStoryInTheSave() {
        EditSave([](platform::Json& document) {
            ASSERT_EQ(document["GuideChapter"], 1);
            document["GuideChapter"] = 2;
        });
    }

    // The saved count of an item (10001 coins, 10002 diamonds); -1 when the save has none.
    long SavedItemCount(int key) {
        auto document = apptest::ReadSave(Data());
        auto item = document ? apptest::SavedRecord((*document)["_itemDict"], key) : platform::Json();
        return item.is_object() ? item.value("_num", -1L) : -1;
    }
    // The bridge log's calls to one method, each as its arguments' values in JSON.
    std::vector<std::string> BridgeCalls(const std::string& bridgeLog, const std::string& member) {
        std::vector<std::string> calls;
        std::istringstream lines(testing_support::ReadAll(tmp.path() / bridgeLog));
        for (std::string line; std::getline(lines, line);) {
            auto json = platform::ParseJson(line);
            if (!json || json->value("member", "") != member) continue;
            std::string args;
            for (const auto& arg : (*json)["args"]) args += (args.empty() ? "" : ",") + arg["value"].dump();
            calls.push_back(args);
        }
        return calls;
    }

    testing_support::TempDir tmp;
};

TEST_F(FirstScreensTest, TheStoryOnTheFirstRunAndHomeOnceTheStoryIsDone) {
    auto first = Run("bridge1.jsonl");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("reached launch completion (loading "));
    EXPECT_THAT(first.out, HasSubstr("loading screen closed, top screen archery::MStoryPanel under "
                                     "archery::MGuidePanel)\n"));
    EXPECT_EQ(InitInfoArgTypes("bridge1.jsonl"),
              (std::vector<std::vector<std::string>>{{"int", "long", "String"}}));

    // Left before the story was done: the story again.
    auto again = Run("bridge2.jsonl");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr("top screen archery::MStoryPanel under archery::MGuidePanel)\n"));

    // Clicked through: next, next, complete. The chapter is read and the level card opens.
    auto story = RunThroughTheStory("bridge3.jsonl");
    ASSERT_EQ(story.exitCode, 0) << story.err;
    EXPECT_THAT(story.err + story.out, Not(HasSubstr("ERROR input script")));
    EXPECT_THAT(story.out, HasSubstr("top screen archery::MGameStartPanel under archery::MGuidePanel)\n"));
    EXPECT_EQ(SavedChapter(), 2);

    auto home = Run("bridge4.jsonl");
    ASSERT_EQ(home.exitCode, 0) << home.err;
    EXPECT_THAT(home.out, HasSubstr("top screen archery::MHomePanel under archery::MGuidePanel)\n"));
    EXPECT_EQ(InitInfoArgTypes("bridge4.jsonl").size(), 1u);
}

// A player taps start on the home screen, then start on the level card: the card opens over the level, and
// its start either hands over to the level (the in-level screen, and whatever tip it opens) or, for a level
// the package does not ship, says so and offers the start again.
TEST_F(FirstScreensTest, HomeStartOpensTheLevelCardWhoseStartLoadsTheLevel) {
    ASSERT_EQ(RunThroughTheStory("bridge1.jsonl").exitCode, 0);
    ASSERT_EQ(SavedChapter(), 2);
    const auto shot = [&](const char* name) { return (tmp.path() / name).string(); };
    const auto script = tmp.path() / "start.jsonl";
    testing_support::WriteAll(script,
                              "{\"frame\": 400, \"screenshot\": \"" + shot("home.png") +
                                  "\"}\n"
                                  "{\"frame\": 410, \"tap\": \"home_panel/ui/bottom_bar/start\"}\n"
                                  "{\"frame\": 500, \"screenshot\": \"" +
                                  shot("card.png") +
                                  "\"}\n"
                                  "{\"frame\": 510, \"tap\": \"gamestart_panel/ui/card/startgame\"}\n");
    const auto log = tmp.path() / "run.log";
    auto run = Run("bridge2.jsonl", {"--input", script.string(), "--log-file", log.string()}, "700");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = testing_support::ReadAll(log);
    EXPECT_THAT(text, HasSubstr("home.png written (540x960); canvases drawn: home_panel_canvas"));
    EXPECT_THAT(text, HasSubstr("card.png written (540x960); canvases drawn: gamestart_panel_canvas"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr(": tap \""))) << "both taps found their buttons";
    if (text.find("MGameStartPanel: level 10001 did not load") != std::string::npos)
        EXPECT_THAT(run.out, HasSubstr("top screen archery::MGameStartPanel under"))
            << "the start is offered again";
    else  // in the level: the in-level screen, or a tip it opened over itself
        EXPECT_THAT(run.out,
                    ::testing::AllOf(::testing::Not(HasSubstr("top screen archery::MGameStartPanel")),
                                     ::testing::Not(HasSubstr("top screen archery::MHomePanel"))));
}

// A player taps the online gift on the home screen once its countdown is over and takes it by video: the
// click reports the label the offer loaded with, the popup shows three times the gift, the save after a
// pause holds the coins, and the log service gets the claim's resource records and then its "ad" event.
TEST_F(FirstScreensTest, TheOnlineGiftTakenByVideoFromHomePaysThreeTimes) {
    ASSERT_EQ(Run("bridge1.jsonl").exitCode, 0);
    FinishTheStoryInTheSave();
    EditSave([](platform::Json& document) { document["_onlineGiftTime"] = "00:00:01"; });
    const long coins = SavedItemCount(10001);
    ASSERT_GE(coins, 0);
    const auto shot = [&](const char* name) { return (tmp.path() / name).string(); };
    const auto script = tmp.path() / "gift.jsonl";
    testing_support::WriteAll(script,
                              "{\"frame\": 400, \"tap\": \"home_panel/ui/left_column/online_gift\"}\n"
                              "{\"frame\": 560, \"screenshot\": \"" +
                                  shot("gift.png") +
                                  "\"}\n"
                                  "{\"frame\": 570, \"tap\": \"gift_panel/Panel/Video\"}\n"
                                  "{\"frame\": 800, \"screenshot\": \"" +
                                  shot("reward.png") +
                                  "\"}\n"
                                  "{\"frame\": 810, \"pause\": true}\n");
    const auto log = tmp.path() / "run.log";
    apptest::LogServer server(tmp.path());
    ASSERT_TRUE(server.Start());
    std::vector<std::string> extra = {"--input",    script.string(), "--log-file",
                                      log.string(), "--ads",         "fill"};
    for (auto& arg : server.RunArgs()) extra.push_back(arg);
    auto run = Run("bridge2.jsonl", extra, "830");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = testing_support::ReadAll(log);
    EXPECT_THAT(text, HasSubstr("gift.png written (540x960); canvases drawn: home_panel_canvas, "
                                "gift_panel_canvas, guide_panel_canvas"));
    EXPECT_THAT(text, HasSubstr("reward.png written (540x960); canvases drawn: home_panel_canvas, "
                                "reward_panel_canvas, guide_panel_canvas"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr(": tap \""))) << "both taps found their buttons";
    EXPECT_EQ(BridgeCalls("bridge2.jsonl", "OnAdButtonClick"),
              std::vector<std::string>{"\"RewardVideo\",\"MultiReward\",\"TripleReward\""});
    EXPECT_EQ(SavedItemCount(10001), coins + 3 * 100) << "the first online gift's 100 coins, three times";

    // The records still queued at the end of a run go out at the next launch, as on a phone.
    const auto gift = [&] {
        std::vector<std::string> seen;
        for (const auto& r : server.Records()) {
            if (r.count("resource_event") && r.at("resource_event") == "online_ad")
                seen.push_back("online_ad " + r.at("currency_id") + " " + r.at("amount"));
            if (r.count("event_type") && r.at("event_type") == "ad")
                seen.push_back("ad " + r.at("ad_type") + " " + r.at("ad_name"));
        }
        return seen;
    };
    int launch = 0;
    for (; launch < 20 && gift().size() < 3; ++launch)
        ASSERT_EQ(Run("bridge3.jsonl", server.RunArgs(), "400").exitCode, 0);
    EXPECT_THAT(gift(),
                ::testing::ElementsAre("online_ad 10001 300", "online_ad 10002 0", "ad RewardVideo online"))
        << "after " << launch << " more launches, of " << server.Records().size() << " records";
}

// From home, the level list: the player opens it, sees the grid, and goes back home.
TEST_F(FirstScreensTest, HomeOpensTheLevelListAndBackReturnsHome) {
    ASSERT_EQ(RunThroughTheStory("bridge1.jsonl").exitCode, 0);
    const auto shot = (tmp.path() / "list.png").string();
    const auto script = tmp.path() / "list.jsonl";
    testing_support::WriteAll(script,
                              "{\"frame\": 400, \"tap\": \"home_panel/ui/right_column/level_choose\"}\n"
                              "{\"frame\": 470, \"screenshot\": \"" +
                                  shot +
                                  "\"}\n"
                                  "{\"frame\": 480, \"tap\": \"levelchoose_panel/frame/back\"}\n");
    const auto log = tmp.path() / "run.log";
    auto run = Run("bridge2.jsonl", {"--input", script.string(), "--log-file", log.string()}, "560");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = testing_support::ReadAll(log);
    EXPECT_THAT(text, HasSubstr("list.png written (540x960); canvases drawn: "));
    EXPECT_THAT(text.substr(text.find("list.png written")), HasSubstr("levelchoose_panel_canvas"));
    EXPECT_THAT(text, Not(HasSubstr(": tap \""))) << "both taps found their buttons";
    EXPECT_THAT(run.out, HasSubstr("top screen archery::MHomePanel under archery::MGuidePanel)\n"));
}

}  // namespace
}  // namespace archery
