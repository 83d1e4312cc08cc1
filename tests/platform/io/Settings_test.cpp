/*
 * Checks how DeploymentSettings turns a JSON file and single key=value overrides into string
 * lookups. A test either writes a file into a temporary package and calls LoadPackage, or feeds
 * JSON straight to LoadText, then reads back through Get and Has. The fixture keeps a capturing
 * log sink registered while a test runs, so refused or unreadable input can be checked by what it
 * logs as well as by what it returns.
 */
#include "platform/io/Settings.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "tests/support/TestFiles.h"

namespace platform {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Log::AddSink(log_); }
    void TearDown() override { Log::RemoveSink(log_); }
    // Built together with the fixture, so it exists before SetUp registers it. TearDown has to
    // remove this same sink, or it would stay registered after the test.
    std::shared_ptr<CaptureLogSink> log_ = std::make_shared<CaptureLogSink>();
};

TEST_F(SettingsTest, ReadsFlatAndNestedKeysFromThePackage) {
    testing_support::TempDir package;
    ASSERT_TRUE(CreateDirectories(package / "resources"));
    ASSERT_TRUE(WriteFile(package / DeploymentSettings::kFileName, R"({
        "product.name": "弓箭传说",
        "app": {"version": "1.2.3", "id": "com.example.archery"},
        "archive.url": "http://archive.example.test/",
        "statistics": {"project": "p", "logstore": "l", "endpoint": "e.example.test"},
        "ads.reward_slot": 945000001
    })"));
    DeploymentSettings settings;
    ASSERT_TRUE(settings.LoadPackage(package.path().string()));
    EXPECT_EQ(settings.Get("product.name"), "弓箭传说");
    // Members of a nested object are reached by joining the names with a dot: version inside app
    // answers to app.version, just as the flat product.name answers to its own name.
    EXPECT_EQ(settings.Get("app.version"), "1.2.3");
    EXPECT_EQ(settings.Get("app.id"), "com.example.archery");
    EXPECT_EQ(settings.Get("statistics.endpoint"), "e.example.test");
    // The slot is a bare number in the JSON; Get answers with its decimal text.
    EXPECT_EQ(settings.Get("ads.reward_slot"), "945000001");
    EXPECT_FALSE(settings.Has("ads.fullscreen_slot"));
    EXPECT_EQ(settings.Get("ads.fullscreen_slot", "fallback"), "fallback");
    EXPECT_FALSE(log_->Contains(LogLevel::Error, ""));
}

TEST_F(SettingsTest, ABrokenOrMissingFileIsLoggedAndDefaultsAnswer) {
    struct Case {
        const char* name;
        const char* text;  // null: no file
    } cases[] = {
        {"missing", nullptr},
        {"not json", "{\"product.name\": \"x\""},
        {"not an object", "[\"product.name\"]"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir package;
        ASSERT_TRUE(CreateDirectories(package / "resources"));
        if (c.text) {
            ASSERT_TRUE(WriteFile(package / DeploymentSettings::kFileName, c.text));
        }
        // Cleared for each case, so a message from the case before cannot satisfy the check below.
        log_->Clear();
        DeploymentSettings settings;
        // Seeds a value first, so that the lookup at the end can tell a cleared store from one
        // that was never filled.
        settings.LoadText(R"({"product.name": "stale"})");
        EXPECT_FALSE(settings.LoadPackage(package.path().string()));
        EXPECT_TRUE(log_->Contains("deployment settings") || log_->Contains("JSON"));
        EXPECT_EQ(settings.Get("product.name", "default"), "default") << "nothing of an earlier load is kept";
    }
}

TEST_F(SettingsTest, OverridesWinOverTheFileAndMalformedOnesAreRefused) {
    DeploymentSettings settings;
    ASSERT_TRUE(settings.LoadText(R"({"archive.url": "http://file/", "app.version": "1.0"})"));
    // An assignment splits at its first equals sign: statistics.endpoint=a=b gives the value a=b.
    // An empty right side is accepted as an empty value. A missing equals sign, an empty name or a
    // space in the name is refused, and app.version then still answers 1.0 from the file.
    struct Case {
        const char* assignment;
        bool accepted;
        const char* key;
        const char* value;
    } cases[] = {
        {"archive.url=http://127.0.0.1:5000/", true, "archive.url", "http://127.0.0.1:5000/"},
        {"statistics.endpoint=a=b", true, "statistics.endpoint", "a=b"},
        {"ads.reward_slot=", true, "ads.reward_slot", ""},
        {"app.version", false, "app.version", "1.0"},
        {"=1.0", false, "", ""},
        {"app version=2", false, "app.version", "1.0"},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        log_->Clear();
        EXPECT_EQ(settings.OverrideAssignment(c.assignment), c.accepted);
        EXPECT_EQ(log_->Contains(LogLevel::Error, "refused"), !c.accepted);
        // An empty key marks a case that has no name to look up.
        if (*c.key) {
            EXPECT_EQ(settings.Get(c.key), c.value);
        }
    }
    // A later file load keeps the overrides.
    ASSERT_TRUE(settings.LoadText(R"({"archive.url": "http://other/"})"));
    EXPECT_EQ(settings.Get("archive.url"), "http://127.0.0.1:5000/");
    // The second load dropped the first one's values, and both attempts to override app.version
    // were refused, so the default answers.
    EXPECT_EQ(settings.Get("app.version", "none"), "none");
}

TEST_F(SettingsTest, UnknownKeysAreKeptWithAWarning) {
    DeploymentSettings settings;
    EXPECT_TRUE(settings.OverrideAssignment("app.verison=2"));
    // The assignment succeeds although the key is misspelt, so the warning is what tells a user
    // about the slip.
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "app.verison"));
    EXPECT_EQ(settings.Get("app.verison"), "2");
}

}  // namespace
}  // namespace platform
