/*
 * Checks the archery command line at two levels: the option parser and folder defaults called in
 * process, and the built binary run as a child process. Parse feeds a list of arguments to the
 * parser, which fills an AppOptions and returns whether to run, an exit code and a text.
 * ArcheryProgramTest::Run spawns the binary with a private home, waits for it to end and hands
 * back its exit code and both output streams. Packages, logs, data folders and screenshots go
 * under the fixture's temp folder, so tests can look there for what a run did or did not create.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "platform/desktop/Screenshot.h"
#include "platform/io/Files.h"
#include "tests/support/EngineFixture.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespaces, since
// inside them it would name a different variable.
extern char** environ;

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---- the parser, in process

ParseOutcome Parse(std::vector<const char*> args, AppOptions& out) {
    // The parser takes a main-style argument list, so the program name goes in first. The vector
    // is a by-value copy, and the caller's list stays as it was.
    args.insert(args.begin(), "archery");
    return ParseAppOptions(static_cast<int>(args.size()), args.data(), out);
}

TEST(AppOptionsTest, DefaultsLeaveEverythingToTheRun) {
    AppOptions o;
    auto r = Parse({}, o);
    ASSERT_TRUE(r.run);
    EXPECT_FALSE(o.headless);
    // An optional tells "not given" from a given zero, which ZeroFramesAndEmptyValuesAreAllowed
    // relies on.
    EXPECT_FALSE(o.frames.has_value());
    EXPECT_TRUE(o.packageDir.empty());
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_TRUE(o.logFile.empty());
    EXPECT_FALSE(o.clock.has_value());
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_TRUE(o.settings.empty());
}

TEST(AppOptionsTest, ReadsEveryOption) {
    AppOptions o;
    auto r = Parse({"--headless", "--frames", "5", "--package", "/p", "--data-dir", "/d", "--log-file",
                    "/l.txt", "--clock", "2024-05-01 10:00:00", "--seed", "18446744073709551615", "--set",
                    "product.name=弓箭", "--set", "archive.url=http://a/b?c=d"},
                   o);
    ASSERT_TRUE(r.run) << r.error;
    EXPECT_TRUE(o.headless);
    // An empty optional compares unequal to any value, so this also proves that the option was
    // read.
    EXPECT_EQ(o.frames, 5);
    EXPECT_EQ(o.packageDir, "/p");
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.logFile, "/l.txt");
    ASSERT_TRUE(o.clock.has_value());
    // Ticks are 100 ns units counted from 0001-01-01. This time is 1714557600 s after the Unix
    // epoch, and 17145576000000000 + 621355968000000000 gives the number below, with no time zone
    // shift.
    EXPECT_EQ(o.clock->ticks, 638501544000000000LL);
    // 2^64 - 1, the largest unsigned 64-bit value; the usage error cases refuse the number one
    // above it.
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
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
    // Only the value may be empty: "app.id=" is accepted here, while "=value" is refused as a
    // usage error.
    EXPECT_EQ(o.settings.at(0).second, "");
}

// The cases cover an impossible month, a missing time of day, a missing argument, numbers out of
// range or with trailing letters, bad --set keys, an unknown option and a stray word. Each message
// has to name the argument at fault.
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
        // Fresh options for each case, so nothing read by an earlier one carries over.
        AppOptions o;
        auto r = Parse(c.args, o);
        EXPECT_FALSE(r.run) << c.mentions;
        EXPECT_EQ(r.exitCode, kUsageError) << c.mentions;
        EXPECT_THAT(r.error, HasSubstr(c.mentions));
    }
}

TEST(AppOptionsTest, HelpListsTheOptions) {
    AppOptions o;
    auto r = Parse({"--help"}, o);
    // Help also ends without a run, but with exit code 0 and its text in output rather than error.
    // A caller therefore has to look at run, not at the exit code, to decide whether to go on.
    EXPECT_FALSE(r.run);
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--headless", "--frames", "--package", "--data-dir", "--log-file", "--clock",
                               "--seed", "--set", "--help"})
        EXPECT_THAT(r.output, HasSubstr(option));
}

TEST(AppOptionsTest, DefaultFolders) {
    // The result is the binary's folder plus "/../package", not normalized. A bare program name
    // has no folder part, so "." stands in for it.
    EXPECT_EQ(DefaultPackageDir("/work/build/app/archery"), "/work/build/app/../package");
    EXPECT_EQ(DefaultPackageDir("archery"), "./../package");

    // A null xdg or home stands for an unset variable. An absolute xdg wins, then home with
    // .local/share, and with neither the result is empty. A product name that is empty, is ".." or
    // holds a slash is replaced by "archery", which keeps the folder directly under its base.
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
    // std::pair deduces const char* from each literal, so the four pairs share one type despite
    // their different lengths, as the braced list requires.
    for (auto [name, mode] :
         {std::pair{"fill", platform::AdsMode::Fill}, std::pair{"fail", platform::AdsMode::Fail},
          std::pair{"error", platform::AdsMode::Error}, std::pair{"never", platform::AdsMode::Never}}) {
        AppOptions read;
        auto r = Parse({"--ads", name}, read);
        ASSERT_TRUE(r.run) << r.error;
        EXPECT_EQ(read.ads, mode) << name;
    }
    // Mode names are case-sensitive, and an empty one is an error rather than the default.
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

// ---- the built program

struct Result {
    // Stays -1 when the child could not be started, a value no finished child gives.
    int exitCode = -1;
    std::string out, err;
};

// The whole file, or empty when it cannot be read.
std::string Slurp(const std::filesystem::path& p) {
    // A missing file reads like an empty one, so a test that a text is absent needs a positive
    // match beside it to show that there was output.
    return platform::ReadFile(p.string()).value_or("");
}

class ArcheryProgramTest : public ::testing::Test {
protected:
    // Runs the binary with the arguments; the environment gets HOME and XDG_DATA_HOME inside the temp folder.
    Result Run(const std::vector<std::string>& args, bool withDataDir = true) {
        std::vector<std::string> argv{binary};
        argv.insert(argv.end(), args.begin(), args.end());
        // Tests of the default data folder, or of a run that must create none, pass false to leave
        // the option out.
        if (withDataDir) {
            argv.push_back("--data-dir");
            argv.push_back((tmp.path() / "data").string());
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // The inherited values are dropped before the new ones are added; with duplicates,
            // which one the child sees would depend on its lookup.
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(entry);
        }
        env.push_back("HOME=" + (tmp.path() / "home").string());
        env.push_back("XDG_DATA_HOME=" + (tmp.path() / "xdg").string());

        auto outPath = tmp.path() / "stdout.txt", errPath = tmp.path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's output goes to files, not pipes, so the parent can simply wait without
        // having to drain them. O_TRUNC keeps a second Run in the same test from seeing the first
        // one's text.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // These arrays hold pointers into the strings of argv and env, so neither vector may
        // change from here until the spawn. Both need the closing null pointer.
        std::vector<char*> cargv, cenv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        pid_t pid = 0;
        Result r;
        int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself. Some systems report a failed exec only as
        // exit code 127 of the child, so a zero here does not prove that the binary ran.
        EXPECT_EQ(rc, 0) << "cannot start " << binary;
        if (rc != 0) return r;
        int status = 0;
        // Blocks until the child ends, so both output files are complete when they are read.
        waitpid(pid, &status, 0);
        // A child killed by a signal gives 128 plus the signal number, as in a shell: SIGABRT (6)
        // becomes 134, which cannot pass for a normal 0, 1 or 2.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = Slurp(outPath);
        r.err = Slurp(errPath);
        return r;
    }
    // Builds a minimal package whose product is CliTest. An empty launchScene writes no scene
    // file, and does not remove one left by an earlier call. The temporary streams close at the
    // end of their statements, so the files are complete before a child reads them.
    std::filesystem::path MakePackage(const std::string& launchScene) {
        auto package = tmp.path() / "package";
        std::filesystem::create_directories(package / "resources");
        std::ofstream(package / "resources" / "deployment.json") << R"({"product.name": "CliTest"})";
        if (!launchScene.empty()) std::ofstream(package / "resources" / "launch.scene.json") << launchScene;
        return package;
    }

    const std::string binary = ARCHERY_BINARY_DIR "/app/archery";
    testing_support::TempDir tmp;
};

TEST_F(ArcheryProgramTest, RunsCountedFramesHeadlessAndWritesTheLogFile) {
    auto logFile = tmp.path() / "run.log";
    auto r = Run({"--headless", "--frames", "5", "--log-file", logFile.string(), "--clock",
                  "2024-05-01 10:00:00", "--seed", "42"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string log = Slurp(logFile);
    EXPECT_THAT(log, HasSubstr("INFO archery: quitting after 5 frames at 2024-05-01 10:00:00\n"));
    EXPECT_THAT(log, Not(HasSubstr("ERROR")));
    // One entry per line, the level first; the terminal gets the same entries.
    std::istringstream lines(log);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // A message that spilled over to a second line would fail here, as its rest carries no
        // level.
        EXPECT_TRUE(line.rfind("INFO ", 0) == 0 || line.rfind("WARNING ", 0) == 0 ||
                    line.rfind("ERROR ", 0) == 0)
            << line;
    }
    // Without this an empty log would pass the loop unchecked.
    EXPECT_GE(count, 2);
    EXPECT_THAT(r.err, HasSubstr("quitting after 5 frames"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "data"));
}

TEST_F(ArcheryProgramTest, TheAdsModeReachesTheSdk) {
    auto r = Run({"--headless", "--frames", "1", "--ads", "never"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("the ads SDK answers in mode never"));
}

TEST_F(ArcheryProgramTest, DefaultPackageIsTheOneBuiltBesideTheBinary) {
    auto r = Run({"--headless", "--frames", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The program names its package by the resolved path, so the expected one is resolved too. The
    // comma after it in the match makes sure that the path ends there.
    std::string package = std::filesystem::weakly_canonical(ARCHERY_BINARY_DIR "/package").string();
    EXPECT_THAT(r.err, HasSubstr("package " + package + ","));
    EXPECT_THAT(r.err, Not(HasSubstr("does not exist")));
    EXPECT_THAT(r.err, Not(HasSubstr("deployment settings")));
}

TEST_F(ArcheryProgramTest, DataFolderDefaultsToTheProductUnderXdgDataHome) {
    auto package = MakePackage("");
    auto r = Run({"--headless", "--frames", "1", "--package", package.string()}, false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "xdg" / "CliTest"));
    // --set wins over the package's settings, and is applied before the folder is chosen.
    r = Run({"--headless", "--frames", "1", "--package", package.string(), "--set", "product.name=Other"},
            false);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "xdg" / "Other"));
}

// A missing or broken launch scene is logged but does not fail the run: each case still exits with
// 0 after its two frames.
TEST_F(ArcheryProgramTest, LoadsTheLaunchSceneOrStartsEmpty) {
    struct Case {
        const char* scene;
        const char* expected;
    } cases[] = {
        {R"({"name": "Boot", "roots": [{"name": "A", "children": [{"name": "B"}]}]})",
         "launch scene Boot loaded"},
        {"", "WARNING launch scene resources/launch.scene.json is not in the install package"},
        {"{not json", "ERROR launch scene"},
        {R"({"name": "NoRoots"})", "ERROR launch scene"},
    };
    for (auto& c : cases) {
        // Clears the last case's scene file, which the empty case would otherwise find.
        std::filesystem::remove_all(tmp.path() / "package");
        auto package = MakePackage(c.scene);
        auto r = Run({"--headless", "--frames", "2", "--package", package.string()});
        EXPECT_EQ(r.exitCode, 0) << c.scene << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.expected)) << c.scene;
        EXPECT_THAT(r.err, HasSubstr("quitting after 2 frames")) << c.scene;
    }
}

TEST_F(ArcheryProgramTest, HelpListsTheOptionsAndExitsZero) {
    auto r = Run({"--help"}, false);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("--headless"));
    EXPECT_THAT(r.out, HasSubstr("--frames"));
    EXPECT_THAT(r.out, HasSubstr("--set"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "xdg"));
}

// The date is well formed but does not exist, as February 2024 has 29 days.
TEST_F(ArcheryProgramTest, BadClockIsRefusedWithExitCodeTwo) {
    auto logFile = tmp.path() / "run.log";
    auto r = Run(
        {"--headless", "--frames", "1", "--clock", "2024-02-30 10:00:00", "--log-file", logFile.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, HasSubstr("--clock"));
    EXPECT_THAT(r.err, HasSubstr("yyyy-MM-dd HH:mm:ss"));
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "data"));  // refused before anything ran
}

TEST_F(ArcheryProgramTest, UnwritableLogFileFailsTheRun) {
    auto r =
        Run({"--headless", "--frames", "1", "--log-file", (tmp.path() / "no" / "such" / "dir.log").string()});
    // A failure of the run itself gives 1, apart from the 2 of a usage error.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot be opened"));
}

TEST_F(ArcheryProgramTest, TheSampleSkeletonWalksInAHeadlessScreenshot) {
    // The scene scripts/show-villager.sh shows (a camera and the villager), its skeleton bundle copied from
    // the built package.
    auto package = MakePackage(Slurp(ARCHERY_SOURCE_DIR "/tests/app/data/villager.scene.json"));
    // Source and copy use the same path relative to their package. copy_file makes no folders, so
    // the parent has to be created first.
    const std::string bundle = "android/uiproject/assets/qbundles/skeletons/villager.skeleton";
    std::filesystem::create_directories((package / bundle).parent_path());
    std::filesystem::copy_file(std::filesystem::path(ARCHERY_BINARY_DIR "/package") / bundle,
                               package / bundle);
    platform::PixelImage shots[2];
    for (int i = 0; i < 2; ++i) {
        auto png = tmp.path() / ("frame" + std::to_string(i) + ".png");
        // Two separate runs, ended 15 frames apart, with the same window size so that their pixels
        // can be compared one to one.
        auto r = Run({"--headless", "--frames", i == 0 ? "2" : "17", "--package", package.string(),
                      "--window", "270x480", "--screenshot", png.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.err, Not(HasSubstr("ERROR"))) << r.err;
        std::string error;
        ASSERT_TRUE(platform::ReadPng(png.string(), shots[i], &error)) << error;
    }
    EXPECT_GT(shots[0].CountDiffering(0x000000, 0, 0, 0, 270, 480), 2000) << "the villager shows";
    int changed = 0;
    // Counts a pixel once if any of its first three bytes differ. The limit of 200 is about 0.15%
    // of the 129600 pixels, so a few stray ones do not count as walking.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 270; ++x) changed += std::memcmp(shots[0].At(x, y), shots[1].At(x, y), 3) != 0;
    EXPECT_GT(changed, 200) << "a quarter of a step later its limbs have moved";
}

}  // namespace
}  // namespace archery
