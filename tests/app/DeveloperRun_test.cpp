// The built program over the shipped package: the developer panels' keys work in a --developer run only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;

// F2 on the story: the language overlay opens above it in a developer run.
TEST(DeveloperRunTest, TheLanguageOverlayKeyWorksOnlyInADeveloperRun) {
    testing_support::TempDir tmp;
    const std::string script = (tmp.path() / "keys.jsonl").string();
    testing_support::WriteAll(script, "{\"frame\": 400, \"key\": \"F2\"}\n");
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv = {
            ARCHERY_BINARY_DIR "/app/archery", "--headless", "--frames", "500", "--data-dir",
            (tmp.path() / "data").string(),    "--input",    script};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return testing_support::RunChild({.argv = argv});
    };
    auto player = run({});
    ASSERT_EQ(player.exitCode, 0) << player.err;
    EXPECT_THAT(player.out, HasSubstr("top screen archery::MStoryPanel under archery::MGuidePanel)\n"));

    auto developer = run({"--developer"});
    ASSERT_EQ(developer.exitCode, 0) << developer.err;
    EXPECT_THAT(developer.out, HasSubstr("top screen archery::MGamingPanel under archery::MGuidePanel)\n"));
}

}  // namespace
}  // namespace archery
