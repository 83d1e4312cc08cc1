// The built program over the shipped package, from an empty data folder: the first run opens the story
// after launch completion, the next one the home screen once the story is done; the standard output names
// the screen on top at the end, and the bridge log holds the one start-up report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "platform/io/JsonText.h"
#include "platform/io/Prefs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;

class FirstScreensTest : public ::testing::Test {
protected:
    testing_support::ChildResult Run(const std::string& bridgeLog) {
        return testing_support::RunChild(
            {.argv = {ARCHERY_BINARY_DIR "/app/archery", "--headless", "--frames", "600", "--data-dir",
                      Data(), "--bridge-log", (tmp.path() / bridgeLog).string(), "--clock",
                      "2026-03-02 09:00:00"}});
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

    // Marks the story's first chapter read in the saved document, as the story screen leaves it.
    void FinishTheStoryInTheSave() {
        platform::SqlitePreferencesStore prefs(platform::SqlitePreferencesStore::PathIn(Data()));
        const std::string key = qelto::PrefsKey(qelto::EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2);
        auto document = platform::ParseJson(prefs.GetString(key));
        ASSERT_TRUE(document && document->is_object());
        ASSERT_EQ((*document)["GuideChapter"], 1);
        (*document)["GuideChapter"] = 2;
        prefs.SetString(key, platform::DumpJson(*document));
        ASSERT_TRUE(prefs.Save());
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

    FinishTheStoryInTheSave();
    auto home = Run("bridge3.jsonl");
    ASSERT_EQ(home.exitCode, 0) << home.err;
    EXPECT_THAT(home.out, HasSubstr("top screen archery::MHomePanel under archery::MGuidePanel)\n"));
    EXPECT_EQ(InitInfoArgTypes("bridge3.jsonl").size(), 1u);
}

}  // namespace
}  // namespace archery
