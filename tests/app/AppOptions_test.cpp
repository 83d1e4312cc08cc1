/*
 * Checks how command line words turn into AppOptions. Parse puts a program name before the words
 * under test and hands them to ParseAppOptions, which fills the options and returns an outcome.
 * With `run` true the tests go on to the option values; with `run` false they look at the exit
 * code and at `error`, or at `output` for --help. The default folder functions get their paths and
 * environment values as plain arguments, so those cases don't depend on the machine's environment.
 */
#include "app/AppOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace archery {
namespace {

using ::testing::HasSubstr;

// `args` is a by-value copy, so inserting the program name leaves the caller's list alone. The
// array has no null pointer after the last word, so the parser must stop at the count.
ParseOutcome Parse(std::vector<const char*> args, AppOptions& out) {
    args.insert(args.begin(), "archery");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out);
}

TEST(AppOptionsTest, DefaultsLeaveEverythingToTheRun) {
    AppOptions o;
    auto r = Parse({}, o);
    ASSERT_TRUE(r.run);
    EXPECT_FALSE(o.headless);
    // Unset differs from zero here: `--frames 0` gives an optional that holds 0.
    EXPECT_FALSE(o.frames.has_value());
    EXPECT_FALSE(o.realtime);
    EXPECT_TRUE(o.packageDir.empty());
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_TRUE(o.logFile.empty());
    EXPECT_FALSE(o.clock.has_value());
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_TRUE(o.settings.empty());
    EXPECT_FALSE(o.developer) << "a player's run";
}

TEST(AppOptionsTest, ReadsEveryOption) {
    AppOptions o;
    auto r =
        Parse({"--headless", "--frames", "5", "--realtime", "--package", "/p", "--data-dir", "/d",
               "--log-file", "/l.txt", "--clock", "2024-05-01 10:00:00", "--seed", "18446744073709551615",
               "--set", "product.name=弓箭", "--set", "archive.url=http://a/b?c=d", "--developer"},
              o);
    ASSERT_TRUE(r.run) << r.error;
    EXPECT_TRUE(o.headless);
    // Comparing the optional itself with 5 also fails cleanly when it is empty, with no
    // dereference.
    EXPECT_EQ(o.frames, 5);
    EXPECT_TRUE(o.realtime);
    EXPECT_EQ(o.packageDir, "/p");
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.logFile, "/l.txt");
    ASSERT_TRUE(o.clock.has_value());
    // Ticks are 100 ns steps from 0001-01-01 00:00: 739006 days of 864000000000 plus 10 hours of
    // 36000000000, with no time zone shift.
    EXPECT_EQ(o.clock->ticks, 638501544000000000LL);
    // 2^64 - 1, the largest 64-bit seed; one more is among the usage errors below.
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_TRUE(o.developer);
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0], std::make_pair(std::string("product.name"), std::string("弓箭")));
    // Split at the first '=' only.
    EXPECT_EQ(o.settings[1], std::make_pair(std::string("archive.url"), std::string("http://a/b?c=d")));
}

TEST(AppOptionsTest, ZeroFramesAndEmptyValuesAreAllowed) {
    AppOptions o;
    auto r = Parse({"--frames", "0", "--set", "app.id="}, o);
    ASSERT_TRUE(r.run) << r.error;
    EXPECT_EQ(o.frames, 0);
    // Only the value may be empty: "app.id=" passes, while "=value" is a usage error.
    EXPECT_EQ(o.settings.at(0).second, "");
}

TEST(AppOptionsTest, UsageErrorsExitWithTwoAndAMessage) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--clock", "2024-13-01 10:00:00"}, "--clock"},
        {{"--clock", "yesterday"}, "--clock"},
        {{"--clock", "2024-05-01"}, "--clock"},
        {{"--clock"}, "--clock"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "many"}, "--frames"},
        {{"--frames", "99999999999"}, "--frames"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--seed", "12abc"}, "--seed"},
        {{"--set", "novalue"}, "--set"},
        {{"--set", "=value"}, "--set"},
        {{"--set", "two words=x"}, "--set"},
        {{"--bogus"}, "--bogus"},
        {{"stray"}, "stray"},
    };
    for (auto& c : cases) {
        // Fresh options for each case, so nothing a failed parse stored reaches the next one.
        AppOptions o;
        auto r = Parse(c.args, o);
        EXPECT_FALSE(r.run) << c.mentions;
        EXPECT_EQ(r.exitCode, kUsageError) << c.mentions;
        EXPECT_THAT(r.error, HasSubstr(c.mentions));
    }
}

// Help stops the run like an error does, but with exit code 0 and its text in `output`.
TEST(AppOptionsTest, HelpListsTheOptions) {
    AppOptions o;
    auto r = Parse({"--help"}, o);
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--headless", "--frames", "--realtime", "--package", "--data-dir",
                               "--log-file", "--clock", "--seed", "--set", "--developer", "--help"})
        EXPECT_THAT(r.output, HasSubstr(option));
}

TEST(AppOptionsTest, DefaultFolders) {
    // The last path part is replaced by "../package" and the result is not normalised; a bare
    // program name counts as lying in ".".
    EXPECT_EQ(DefaultPackageDir("/work/build/app/archery"), "/work/build/app/../package");
    EXPECT_EQ(DefaultPackageDir("archery"), "./../package");

    // An absolute XDG folder wins, then an absolute home plus ".local/share", then "" when neither
    // is usable. A product name that is empty, is ".." or contains a slash becomes "archery", so
    // it can't lead out of the data folder; spaces and non-ASCII letters stay.
    struct Case {
        const char* product;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"ArrowGame", "/xdg", "/home/u", "/xdg/ArrowGame"},
        {"ArrowGame", nullptr, "/home/u", "/home/u/.local/share/ArrowGame"},
        {"ArrowGame", "", "/home/u", "/home/u/.local/share/ArrowGame"},
        {"ArrowGame", "relative/xdg", "/home/u", "/home/u/.local/share/ArrowGame"},  // XDG paths are absolute
        {"弓箭 传说", "/xdg", nullptr, "/xdg/弓箭 传说"},
        {"../escape", "/xdg", nullptr, "/xdg/archery"},
        {"a/b", "/xdg", nullptr, "/xdg/archery"},
        {"..", "/xdg", nullptr, "/xdg/archery"},
        {"", "/xdg", nullptr, "/xdg/archery"},
        {"ArrowGame", nullptr, nullptr, ""},
        {"ArrowGame", nullptr, "relative", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(DefaultDataDir(c.product, c.xdg, c.home), c.expected)
            << c.product << " " << (c.xdg ? c.xdg : "-");
}

TEST(AppOptionsTest, AdsModes) {
    AppOptions o;
    ASSERT_TRUE(Parse({}, o).run);
    EXPECT_EQ(o.ads, platform::AdsMode::Fill);
    // Pair deduction turns the literals into const char*, so the four pairs share one type despite
    // their different lengths, as the braced list requires.
    for (auto [name, mode] :
         {std::pair{"fill", platform::AdsMode::Fill}, std::pair{"fail", platform::AdsMode::Fail},
          std::pair{"error", platform::AdsMode::Error}, std::pair{"never", platform::AdsMode::Never}}) {
        AppOptions read;
        auto r = Parse({"--ads", name}, read);
        ASSERT_TRUE(r.run) << r.error;
        EXPECT_EQ(read.ads, mode) << name;
    }
    // Mode names are case-sensitive, and an empty value is an error, not the default.
    for (const char* bad : {"sometimes", "FILL", ""}) {
        AppOptions read;
        auto r = Parse({"--ads", bad}, read);
        EXPECT_FALSE(r.run) << bad;
        EXPECT_EQ(r.exitCode, kUsageError) << bad;
        EXPECT_THAT(r.error, HasSubstr("--ads")) << bad;
    }
    auto help = Parse({"--help"}, o);
    EXPECT_THAT(help.output, HasSubstr("--ads"));
}

TEST(DesktopOptionsTest, WindowSizeAndScreenshot) {
    AppOptions o;
    ASSERT_TRUE(Parse({}, o).run);
    EXPECT_FALSE(o.window.has_value());
    EXPECT_TRUE(o.screenshot.empty());

    auto r = Parse({"--window", "720x1280", "--screenshot", "/tmp/shot.png", "--input", "play.jsonl"}, o);
    ASSERT_TRUE(r.run) << r.error;
    // Stops the test here if the size is missing, as the next lines dereference it.
    ASSERT_TRUE(o.window.has_value());
    EXPECT_EQ(o.window->first, 720);
    EXPECT_EQ(o.window->second, 1280);
    EXPECT_EQ(o.screenshot, "/tmp/shot.png");
    EXPECT_EQ(o.inputScript, "play.jsonl");

    // Both sides must be plain positive decimal numbers around one lowercase x. "0x100" is a width
    // of zero, not a hexadecimal number, and 16385 lies just past the largest side allowed.
    for (const char* bad : {"720", "x1280", "720x", "0x100", "100x0", "-5x100", "100x16385", "7e2x100",
                            "100X100", "100x100x1", " 100x100", "99999999999x1"}) {
        AppOptions b;
        auto e = Parse({"--window", bad}, b);
        EXPECT_FALSE(e.run) << bad;
        EXPECT_EQ(e.exitCode, kUsageError) << bad;
        EXPECT_THAT(e.error, HasSubstr("--window")) << bad;
    }
    auto help = Parse({"--help"}, o);
    EXPECT_THAT(help.output, HasSubstr("--window"));
    EXPECT_THAT(help.output, HasSubstr("--screenshot"));
    EXPECT_THAT(help.output, HasSubstr("--input"));
}

}  // namespace
}  // namespace archery
