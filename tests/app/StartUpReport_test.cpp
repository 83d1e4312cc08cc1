// The built program with the shipped install package: a headless run goes through the framework's whole
// start-up and says on the standard output how far it got.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct RunResult {
    int exitCode = -1;
    std::string out, log;
};

class ArcheryStartUpTest : public ::testing::Test {
protected:
    // The shipped package beside the binary (update mode off), the test's own data folder.
    RunResult Start(int frames) {
        auto logPath = tmp.path() / "run.log";
        auto r = testing_support::RunChild(
            {.argv = {ARCHERY_BINARY_DIR "/app/archery", "--headless", "--frames", std::to_string(frames),
                      "--log-file", logPath.string(), "--data-dir", (tmp.path() / "data").string()}});
        return {r.exitCode, r.out, testing_support::ReadAll(logPath)};
    }

    testing_support::TempDir tmp;
};

TEST_F(ArcheryStartUpTest, AHeadlessRunReachesLaunchCompletionAndCountsEachLaunch) {
    auto first = Start(600);
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_THAT(first.out, HasSubstr("当前采用运行时缓存资源策略……\n"));
    // The game then takes over: the loading screen closes under the first screen.
    EXPECT_THAT(first.out, HasSubstr("archery: start-up reached launch completion (loading "));
    EXPECT_THAT(first.out, HasSubstr("%, loading screen closed, top screen "));
    EXPECT_THAT(first.log, HasSubstr("INFO <color=#00ff00>当前采用运行时缓存资源策略……</color>\n"));
    EXPECT_THAT(first.log, HasSubstr("INFO <color=#00ff00>First launch to ,cost "));
    EXPECT_THAT(first.log, HasSubstr("INFO <color=#00ff00>游戏语言 "));
    // A run logs no error at all.
    std::string errors;
    for (size_t at = first.log.find("ERROR "); at != std::string::npos; at = first.log.find("ERROR ", at + 1))
        errors += first.log.substr(at, first.log.find('\n', at) - at) + "\n";
    EXPECT_EQ(errors, "");
    // In order: the caching strategy, the launch record, the language check.
    EXPECT_LT(first.log.find("当前采用运行时缓存资源策略"), first.log.find("First launch to "));
    EXPECT_LT(first.log.find("First launch to "), first.log.find("游戏语言 "));

    auto second = Start(600);
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_THAT(second.log, HasSubstr("INFO <color=#00ff00>Other launch to ,cost "));
    EXPECT_THAT(second.out, HasSubstr("archery: start-up reached launch completion"));
}

TEST_F(ArcheryStartUpTest, AShortRunSaysThatStartUpDidNotComplete) {
    auto r = Start(3);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_THAT(r.out, HasSubstr("archery: start-up did not reach launch completion (loading "));
    EXPECT_THAT(r.out, Not(HasSubstr("loading screen closed")));
    auto zero = Start(0);
    EXPECT_THAT(zero.out, HasSubstr("archery: start-up did not begin: no entry was created\n"));
}

}  // namespace
}  // namespace archery
