// The built program draws: a windowed run under Xvfb and a headless run drawing off-screen each leave a
// screenshot of their last frame, which must show the first loading screen (the game opens it in its first
// frames) with its bar and percentage, the bar moving on as frames go by.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/Screenshot.h"
#include "platform/io/Files.h"
#include "tests/support/EngineFixture.h"

extern char** environ;

namespace {

using ::testing::HasSubstr;

// The whole file, or empty when it cannot be read.
std::string Slurp(const std::filesystem::path& p) {
    return platform::ReadFile(p.string()).value_or("");
}

// The program on PATH; empty when there is none.
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

class DesktopSmokeTest : public ::testing::Test {
protected:
    // Runs argv (argv[0] a path) with the environment less the named variables; the exit code.
    int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& unset,
              const std::vector<std::string>& extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool drop = entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0;
            for (const auto& u : unset) drop = drop || entry.rfind(u + "=", 0) == 0;
            for (const auto& x : extra) drop = drop || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
            if (!drop) env.push_back(entry);
        }
        env.insert(env.end(), extra.begin(), extra.end());
        env.push_back("HOME=" + (tmp.path() / "home").string());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        auto err = (tmp.path() / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> cargv, cenv;
        for (auto& a : const_cast<std::vector<std::string>&>(argv)) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << "cannot start " << argv[0];
        if (rc != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::vector<std::string> ArcheryArgs(const std::string& shot, int frames = 200) {
        return {binary,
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
    int ExpectTheLoadingScreen(const std::string& shot) {
        std::string log = Slurp(logFile());
        platform::PixelImage img;
        std::string error;
        EXPECT_TRUE(platform::ReadPng(shot, img, &error)) << error << "\n"
                                                          << log << Slurp(tmp.path() / "stderr.txt");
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

    const std::string binary = ARCHERY_BINARY_DIR "/app/archery";
    testing_support::TempDir tmp;
};

TEST_F(DesktopSmokeTest, AWindowedRunUnderXvfbShowsThePhoneScreen) {
    std::string xvfb = OnPath("xvfb-run");
    if (xvfb.empty()) GTEST_SKIP() << "xvfb-run is not installed (package xvfb)";
    auto shot = (tmp.path() / "window.png").string();
    // A screen of 24-bit colour large enough for the whole window.
    std::vector<std::string> argv{xvfb, "-a", "-s", "-screen 0 1024x1024x24"};
    for (auto& a : ArcheryArgs(shot)) argv.push_back(a);
    // In a sanitizer build: the display's libraries (D-Bus, the GL driver, unloaded before the leak check
    // runs) keep memory to the end of the process. The program's own leaks are checked by the headless runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0";
    int code = Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"}, {asanOptions});
    std::string log = Slurp(logFile());
    ASSERT_EQ(code, 0) << log << Slurp(tmp.path() / "stderr.txt");
    EXPECT_THAT(log, HasSubstr("desktop: window 540x960")) << "a real window, not the headless fallback";
    EXPECT_THAT(log, HasSubstr("quitting after 200 frames"));
    ExpectTheLoadingScreen(shot);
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
        int code = Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"});
        std::string log = Slurp(logFile());
        ASSERT_EQ(code, 0) << log << Slurp(tmp.path() / "stderr.txt");
        EXPECT_THAT(log, ::testing::Not(HasSubstr("desktop: window")));
        filled[i] = ExpectTheLoadingScreen(shot);
    }
    EXPECT_GT(filled[1], filled[0]) << "the bar moves";
}

TEST_F(DesktopSmokeTest, AnInputScriptTakesScreenshotsReportsBadLinesAndQuits) {
    auto early = (tmp.path() / "early.png").string(), late = (tmp.path() / "late.png").string();
    auto script = (tmp.path() / "script.jsonl").string();
    ASSERT_TRUE(platform::WriteFile(
        script, "{\"frame\": 20, \"screenshot\": \"" + early +
                    "\"}\n{\"frame\": 30, \"tap\": }\n{\"frame\": 60, \"screenshot\": \"" + late +
                    "\"}\n{\"frame\": 70, \"quit\": true}\n"));
    auto argv = ArcheryArgs(early, 500);
    argv.erase(argv.begin() + 3, argv.begin() + 5);  // no --screenshot of the last frame
    argv.insert(argv.begin() + 1, {"--headless", "--input", script});
    int code = Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"});
    std::string log = Slurp(logFile());
    ASSERT_EQ(code, 0) << log << Slurp(tmp.path() / "stderr.txt");
    EXPECT_THAT(log, HasSubstr("script.jsonl line 2: not JSON"));
    EXPECT_THAT(log, HasSubstr("quitting after 71 frames"));
    EXPECT_GT(ExpectTheLoadingScreen(late), ExpectTheLoadingScreen(early)) << "the bar moves";
}

TEST_F(DesktopSmokeTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    auto shot = (tmp.path() / "no" / "such" / "folder" / "shot.png").string();
    auto argv = ArcheryArgs(shot);
    argv.insert(argv.begin() + 1, "--headless");
    argv[3] = "5";  // the frame count
    EXPECT_EQ(Spawn(argv, {"DISPLAY", "WAYLAND_DISPLAY"}), 1);
    EXPECT_THAT(Slurp(logFile()), HasSubstr("not written"));
}

}  // namespace
