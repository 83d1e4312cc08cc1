/*
 * Checks that command-line arguments become option values. Parse puts a program name in front, as
 * argv has, and hands the list to ParseAppOptions, which fills the options and returns whether to
 * run, with the error, exit code or help text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/AppOptions.h"

namespace archery {
namespace {

using ::testing::HasSubstr;

ParseOutcome Parse(std::vector<const char*> args, AppOptions& out) {
    args.insert(args.begin(), "archery");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out);
}

TEST(DesktopOptionsTest, WindowSizeAndScreenshot) {
    AppOptions o;
    ASSERT_TRUE(Parse({}, o).run);
    EXPECT_FALSE(o.window.has_value());
    EXPECT_TRUE(o.screenshot.empty());

    auto r = Parse({"--window", "720x1280", "--screenshot", "/tmp/shot.png", "--input", "play.jsonl"}, o);
    ASSERT_TRUE(r.run) << r.error;
    ASSERT_TRUE(o.window.has_value());
    EXPECT_EQ(o.window->first, 720);
    EXPECT_EQ(o.window->second, 1280);
    EXPECT_EQ(o.screenshot, "/tmp/shot.png");
    EXPECT_EQ(o.inputScript, "play.jsonl");

    // A size is two plain positive decimal numbers joined by one lower-case x, with nothing around
    // them. 0x100 must not pass as hexadecimal or as a width of 0, and 100x16385 is well formed
    // but too large.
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
