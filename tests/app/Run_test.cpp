// The built program: its command line, log file and folders, and what it draws. A windowed run under Xvfb
// and a headless run drawing off-screen each leave a screenshot of their last frame, which must show the
// first loading screen (the game opens it in its first frames) with its bar and percentage, the bar moving on
// as frames go by.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/Screenshot.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/VirtualDisplay.h"

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::ReadAll;

const std::string kBinary = ARCHERY_BINARY_DIR "/app/archery";

// ---- the command line

class ArcheryProgramTest : public ::testing::Test {
protected:
    // Runs the binary with the arguments; HOME and XDG_DATA_HOME are inside the temp folder.
    testing_support::ChildResult Run(const std::vector<std::string>& args, bool withDataDir = true) {
        std::vector<std::string> argv{kBinary};
        argv.insert(argv.end(), args.begin(), args.end());
        if (withDataDir) {
            argv.push_back("--data-dir");
            argv.push_back((tmp.path() / "data").string());
        }
        return testing_support::RunChild({.argv = argv,
                                          .set = {"HOME=" + (tmp.path() / "home").string(),
                                                  "XDG_DATA_HOME=" + (tmp.path() / "xdg").string()}});
    }
    std::filesystem::path MakePackage(const std::string& launchScene) {
        auto package = tmp.path() / "package";
        std::filesystem::create_directories(package / "resources");
        testing_support::WriteAll(package / "resources" / "deployment.json",
                                  R"({"product.name": "CliTest"})");
        if (!launchScene.empty())
            testing_support::WriteAll(package / "resources" / "launch.scene.json", launchScene);
        return package;
    }

    testing_support::TempDir tmp;
};

TEST_F(ArcheryProgramTest, RunsCountedFramesHeadlessAndWritesTheLogFile) {
    auto logFile = tmp.path() / "run.log";
    auto r = Run({"--headless", "--frames", "5", "--log-file", logFile.string(), "--clock",
                  "2024-05-01 10:00:00", "--seed", "42"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string log = ReadAll(logFile);
    EXPECT_THAT(log, HasSubstr("INFO archery: quitting after 5 frames at 2024-05-01 10:00:00\n"));
    EXPECT_THAT(log, Not(HasSubstr("ERROR")));
    // One entry per line, the level first; the terminal gets the same entries.
    std::istringstream lines(log);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line.rfind("INFO ", 0) == 0 || line.rfind("WARNING ", 0) == 0 ||
                    line.rfind("ERROR ", 0) == 0)
            << line;
    }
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
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.err, HasSubstr("cannot be opened"));
}

// A package of the scene file under tests/app/data/ and the named skeleton bundles of the built package.
class SkeletonSceneTest : public ArcheryProgramTest {
protected:
    std::filesystem::path ScenePackage(const std::string& scene,
                                       std::initializer_list<const char*> skeletons) {
        auto package = MakePackage(ReadAll(ARCHERY_SOURCE_DIR "/tests/app/data/" + scene));
        for (const char* name : skeletons) {
            const std::string bundle =
                std::string("android/uiproject/assets/qbundles/skeletons/") + name + ".skeleton";
            std::filesystem::create_directories((package / bundle).parent_path());
            std::filesystem::copy_file(std::filesystem::path(ARCHERY_BINARY_DIR "/package") / bundle,
                                       package / bundle);
        }
        return package;
    }
    // The last frames of two headless runs of the given lengths; nothing is logged as an error or warning.
    void Shoot(const std::filesystem::path& package, const std::string& window, const char* frames0,
               const char* frames1) {
        for (int i = 0; i < 2; ++i) {
            auto png = tmp.path() / ("frame" + std::to_string(i) + ".png");
            auto r = Run({"--headless", "--frames", i == 0 ? frames0 : frames1, "--package", package.string(),
                          "--window", window, "--screenshot", png.string()});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_THAT(r.err, Not(HasSubstr("ERROR"))) << r.err;
            EXPECT_THAT(r.err, Not(HasSubstr("WARNING"))) << r.err;
            std::string error;
            ASSERT_TRUE(platform::ReadPng(png.string(), shots[i], &error)) << error;
        }
    }
    // Pixels that differ between the two shots inside the rectangle.
    int Changed(int x0, int y0, int w, int h) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += std::memcmp(shots[0].At(x, y), shots[1].At(x, y), 3) != 0;
        return n;
    }
    platform::PixelImage shots[2];
};

TEST_F(SkeletonSceneTest, TheSampleSkeletonWalksInAHeadlessScreenshot) {
    // The scene scripts/show-villager.sh shows (a camera and the villager).
    Shoot(ScenePackage("villager.scene.json", {"villager"}), "270x480", "2", "17");
    EXPECT_GT(shots[0].CountDiffering(0x000000, 0, 0, 0, 270, 480), 2000) << "the villager shows";
    EXPECT_GT(Changed(0, 0, 270, 480), 200) << "a quarter of a step later its limbs have moved";
}

TEST_F(SkeletonSceneTest, TheLevelCharactersAreDrawnAndWalkInHeadlessScreenshots) {
    // The scene scripts/show-characters.sh shows: six roles wearing copies of the shipped skin trees (no
    // warning: every reference of the trees resolves). 100 pixels a unit, the view centred on (0, 0.1).
    Shoot(ScenePackage("characters.scene.json", {"guard", "civilian", "rogue"}), "480x480", "30", "90");
    const std::uint8_t* corner = shots[0].At(0, 0);
    const std::uint32_t backdrop =
        (std::uint32_t{corner[0]} << 16) | (std::uint32_t{corner[1]} << 8) | corner[2];
    struct Figure {
        const char* name;
        float x, y;  // the feet, in world units
        bool walks;  // its walk cycle is not a whole number of cycles a second
    };
    const Figure figures[] = {{"guard", -1.6f, 0.3f, true},    {"soldier", 0, 0.3f, false},
                              {"merchant", 1.6f, 0.3f, false}, {"lady", -1.6f, -2.1f, false},
                              {"assassin", 0, -2.1f, false},   {"monk", 1.6f, -2.1f, true}};
    for (const auto& f : figures) {
        SCOPED_TRACE(f.name);
        // A box of 1.2 x 2 units standing on the feet.
        const int x = static_cast<int>(240 + 100 * (f.x - 0.6f));
        const int y = static_cast<int>(240 - 100 * (f.y + 2.0f - 0.1f));
        EXPECT_GT(shots[0].CountDiffering(backdrop, 8, x, y, 120, 200), 2500) << "the figure is drawn";
        if (f.walks) {
            EXPECT_GT(Changed(x, y, 120, 200), 300) << "a second later its limbs have moved";
        }
    }
    // Between the columns of figures nothing is drawn and nothing moves.
    EXPECT_EQ(shots[0].CountDiffering(backdrop, 8, 145, 0, 20, 480), 0);
    EXPECT_EQ(Changed(145, 0, 20, 480), 0);
}

// ---- the drawing

class DesktopSmokeTest : public ::testing::Test {
protected:
    // Runs argv (argv[0] a path) with the environment less the named variables and HOME in the temp folder.
    testing_support::ChildResult Spawn(const std::vector<std::string>& argv, std::vector<std::string> unset,
                                       std::vector<std::string> extra = {}) {
        unset.push_back("XDG_DATA_HOME");
        extra.push_back("HOME=" + (tmp.path() / "home").string());
        return testing_support::RunChild({.argv = argv, .set = extra, .unset = unset});
    }

    std::vector<std::string> ArcheryArgs(const std::string& shot, int frames = 200) {
        return {kBinary,
                "--frames",
                std::to_string(frames),
                "--screenshot",
                shot,
                "--log-file",
                logFile(),
                "--data-dir",
                (tmp.path() / "data").string(),
                "--clock",
                "2024-05-01 10:00:00",
                "--seed",
                "7"};
    }
    std::string logFile() const { return (tmp.path() / "run.log").string(); }

    // What the screenshot's log line says was drawn.
    std::string Drawn(const std::string& log) {
        auto at = log.find("canvases drawn: ");
        if (at == std::string::npos) return "";
        auto end = log.find('\n', at);
        return log.substr(at + 16, end == std::string::npos ? std::string::npos : end - at - 16);
    }

    // Checks the loading screen and returns how much of the bar is filled (pixels of its row).
    int ExpectTheLoadingScreen(const std::string& shot, const std::string& err) {
        std::string log = ReadAll(logFile());
        platform::PixelImage img;
        std::string error;
        EXPECT_TRUE(platform::ReadPng(shot, img, &error)) << error << "\n" << log << err;
        if (img.empty()) return -1;
        EXPECT_EQ(img.width, 540);
        EXPECT_EQ(img.height, 960);
        const int all = img.width * img.height;
        // Not a blank frame: the loading screen's background covers the phone's screen.
        EXPECT_GT(img.CountDiffering(0x000000, 2, 0, 0, img.width, img.height), all * 9 / 10);
        EXPECT_THAT(Drawn(log), HasSubstr("first_loading_panel")) << log;
        // The loading screen: the bar across 10%..90% of the width at 12% from the bottom, the percentage
        // just above it in light text.
        const int barRow = img.height - img.height * 12 / 100;
        const std::uint8_t* p = img.At(4, barRow);
        std::uint32_t background = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        int bar = img.CountDiffering(background, 6, 0, barRow, img.width, 1);
        EXPECT_GT(bar, img.width * 7 / 10) << "the bar at row " << barRow;
        EXPECT_LT(bar, img.width * 9 / 10) << "the bar stops short of the edges";
        int light = 0;
        for (int y = barRow - 70; y < barRow - 12; ++y)
            for (int x = img.width * 3 / 10; x < img.width * 7 / 10; ++x) {
                const std::uint8_t* q = img.At(x, y);
                light += q[0] > 180 && q[1] > 180 && q[2] > 180;
            }
        EXPECT_GT(light, 30) << "the percentage above the bar";
        int filled = 0;
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* q = img.At(x, barRow);
            filled += q[1] > q[0] + 60 && q[1] > q[2] + 60;  // the green fill
        }
        return filled;
    }

    testing_support::TempDir tmp;
};

TEST_F(DesktopSmokeTest, AWindowedRunUnderXvfbShowsThePhoneScreen) {
    if (testing_support::VirtualDisplay::ServerPath().empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    testing_support::VirtualDisplay display;
    ASSERT_TRUE(display.Start());
    auto shot = (tmp.path() / "window.png").string();
    // In a sanitizer build: the display's libraries (D-Bus, the GL driver, unloaded before the leak check
    // runs) keep memory to the end of the process. The program's own leaks are checked by the headless runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    // A window's frames step by the wall clock, so the run keeps real time: unpaced, a fast machine draws
    // the 200 frames in under the loading screen's own time and the bar is still up.
    auto argv = ArcheryArgs(shot);
    argv.push_back("--realtime");
    auto r = Spawn(argv, {"WAYLAND_DISPLAY"}, {asanOptions, "DISPLAY=" + display.display()});
    std::string log = ReadAll(logFile());
    ASSERT_EQ(r.exitCode, 0) << log << r.err;
    EXPECT_THAT(log, HasSubstr("desktop: window 540x960")) << "a real window, not the headless fallback";
    EXPECT_THAT(log, HasSubstr("quitting after 200 frames"));
    // By then the loading bar has given way to the first screen (the story, under the tutorial overlay)
    // over the game scene.
    const std::string drawn = Drawn(log);
    EXPECT_THAT(drawn, HasSubstr("story_panel_canvas")) << log;
    EXPECT_THAT(drawn, HasSubstr("guide_panel_canvas"));
    EXPECT_THAT(drawn, ::testing::Not(HasSubstr("first_loading_panel")));
    platform::PixelImage img;
    std::string error;
    ASSERT_TRUE(platform::ReadPng(shot, img, &error)) << error;
    ASSERT_EQ(img.width, 540);
    EXPECT_GT(img.CountDiffering(0x000000, 2, 0, 0, img.width, img.height), img.width * img.height * 9 / 10)
        << "the game scene's sky, not a blank frame";
}

TEST_F(DesktopSmokeTest, AHeadlessRunDrawsItsScreenshotOffScreenWithoutADisplay) {
    // Two runs of the same start: the bar has moved on by the later frame.
    int filled[2] = {0, 0};
    int frames[2] = {20, 60};
    for (int i = 0; i < 2; ++i) {
        std::filesystem::remove_all(tmp.path() / "data");
        auto shot = (tmp.path() / ("headless" + std::to_string(i) + ".png")).string();
        auto argv = ArcheryArgs(shot, frames[i]);
        argv.insert(argv.begin() + 1, "--headless");
        auto r = Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"});
        std::string log = ReadAll(logFile());
        ASSERT_EQ(r.exitCode, 0) << log << r.err;
        EXPECT_THAT(log, ::testing::Not(HasSubstr("desktop: window")));
        filled[i] = ExpectTheLoadingScreen(shot, r.err);
    }
    EXPECT_GT(filled[1], filled[0]) << "the bar moves";
}

TEST_F(DesktopSmokeTest, AnInputScriptTakesScreenshotsReportsBadLinesAndQuits) {
    auto early = (tmp.path() / "early.png").string(), late = (tmp.path() / "late.png").string();
    auto script = (tmp.path() / "script.jsonl").string();
    testing_support::WriteAll(
        script, "{\"frame\": 20, \"screenshot\": \"" + early +
                    "\"}\n{\"frame\": 30, \"tap\": }\n{\"frame\": 60, \"screenshot\": \"" + late +
                    "\"}\n{\"frame\": 70, \"quit\": true}\n");
    auto argv = ArcheryArgs(early, 500);
    argv.erase(argv.begin() + 3, argv.begin() + 5);  // no --screenshot of the last frame
    argv.insert(argv.begin() + 1, {"--headless", "--input", script});
    auto r = Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"});
    std::string log = ReadAll(logFile());
    ASSERT_EQ(r.exitCode, 0) << log << r.err;
    EXPECT_THAT(log, HasSubstr("script.jsonl line 2: not JSON"));
    EXPECT_THAT(log, HasSubstr("quitting after 71 frames"));
    EXPECT_GT(ExpectTheLoadingScreen(late, r.err), ExpectTheLoadingScreen(early, r.err)) << "the bar moves";
}

TEST_F(DesktopSmokeTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    auto shot = (tmp.path() / "no" / "such" / "folder" / "shot.png").string();
    auto argv = ArcheryArgs(shot);
    argv.insert(argv.begin() + 1, "--headless");
    argv[3] = "5";  // the frame count
    EXPECT_EQ(Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"}).exitCode, 1);
    EXPECT_THAT(ReadAll(logFile()), HasSubstr("not written"));
}

}  // namespace
}  // namespace archery
