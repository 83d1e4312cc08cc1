// The built program with the shipped install package: a headless run goes through the framework's whole
// start-up and says on the standard output how far it got.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/Files.h"
#include "tests/support/EngineFixture.h"

// Handed to the child unchanged, unlike in the command line tests: --data-dir is always given
// here, so the data folder does not hang on HOME.
extern char** environ;

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct RunResult {
    int exitCode = -1;
    std::string out, log;
};

// The whole file, or empty when it cannot be read.
std::string Slurp(const std::filesystem::path& p) {
    return platform::ReadFile(p.string()).value_or("");
}

// Each test gets a fresh fixture and so an empty temp folder, while the Start calls within one
// test share the data folder. The launch count depends on both.
class ArcheryStartUpTest : public ::testing::Test {
protected:
    // The shipped package beside the binary (update mode off), the test's own data folder.
    RunResult Start(int frames) {
        const std::string binary = ARCHERY_BINARY_DIR "/app/archery";
        auto logPath = tmp.path() / "run.log";
        auto outPath = tmp.path() / "stdout.txt";
        std::vector<std::string> argv{
            binary,       "--headless",     "--frames",   std::to_string(frames),
            "--log-file", logPath.string(), "--data-dir", (tmp.path() / "data").string()};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The tests read the log file and the standard output, so the error stream is dropped.
        // Mode 0 has no effect without O_CREAT.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> cargv;
        // The pointers refer to the strings in argv, which must stay unchanged until the spawn.
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        pid_t pid = 0;
        RunResult r;
        int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, cargv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << "cannot start " << binary;
        if (rc != 0) return r;
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal becomes 128 plus its number, so SIGSEGV (11) gives 139 and fails the
        // checks for 0.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = Slurp(outPath);
        r.log = Slurp(logPath);
        return r;
    }

    testing_support::TempDir tmp;
};

TEST_F(ArcheryStartUpTest, AHeadlessRunReachesLaunchCompletionAndCountsEachLaunch) {
    auto first = Start(600);
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_THAT(first.out, HasSubstr("当前采用运行时缓存资源策略……\n"));
    EXPECT_THAT(first.out, HasSubstr("archery: start-up reached launch completion (loading 100%)\n"));
    EXPECT_THAT(first.log, HasSubstr("INFO <color=#00ff00>当前采用运行时缓存资源策略……</color>\n"));
    EXPECT_THAT(first.log, HasSubstr("INFO <color=#00ff00>First launch to ,cost "));
    EXPECT_THAT(first.log, HasSubstr("INFO <color=#00ff00>游戏语言 "));
    EXPECT_THAT(first.log, Not(HasSubstr("ERROR")));
    // In order: the caching strategy, the launch record, the language check.
    EXPECT_LT(first.log.find("当前采用运行时缓存资源策略"), first.log.find("First launch to "));
    // find gives npos, the largest value, for a text that is missing. The order checks therefore
    // lean on the HasSubstr checks above, which show that each text is there.
    EXPECT_LT(first.log.find("First launch to "), first.log.find("游戏语言 "));

    // The same data folder again: the launch recorded by the first run turns "First launch" into
    // "Other launch".
    auto second = Start(600);
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_THAT(second.log, HasSubstr("INFO <color=#00ff00>Other launch to ,cost "));
    EXPECT_THAT(second.out, HasSubstr("archery: start-up reached launch completion"));
}

TEST_F(ArcheryStartUpTest, AShortRunSaysThatStartUpDidNotComplete) {
    // Three frames are enough to begin start-up but not to finish it, and the exit code is still
    // 0.
    auto r = Start(3);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("archery: start-up did not reach launch completion (loading "));
    // With no frames start-up never begins, which has its own message, even though the data folder
    // was already used by the run before.
    auto zero = Start(0);
    EXPECT_THAT(zero.out, HasSubstr("archery: start-up did not begin: no entry was created\n"));
}

}  // namespace
}  // namespace archery
