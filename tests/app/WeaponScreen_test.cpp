// Outside check of the weapon screen: the built program, with the story done, opens the weapon screen from
// the home screen and forges once; the bridge log holds the forge's calls in order, and the save written at
// the pause holds the coins paid and the experience gained; the log service gets the forge's resource record
// and then its funnel step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/io/JsonText.h"
#include "tests/app/GameRun.h"
#include "tests/app/LogServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"

namespace archery {
namespace {

using ::testing::HasSubstr;

class WeaponScreenRunTest : public ::testing::Test {
protected:
    testing_support::ChildResult Run(std::vector<std::string> extra, const char* frames) {
        auto argv = apptest::GameRunArgv(Data(), Bridge(), frames);
        argv.insert(argv.end(), extra.begin(), extra.end());
        return testing_support::RunChild({.argv = argv});
    }
    std::string Data() const { return (tmp.path() / "data").string(); }
    std::string Bridge() const { return (tmp.path() / "bridge.jsonl").string(); }
    platform::Json Save() { return apptest::ReadSave(Data()).value_or(platform::Json()); }
    // The bridge calls of these methods, each "method arg|arg|...", in order.
    std::vector<std::string> Calls(const std::vector<std::string>& methods) {
        std::vector<std::string> out;
        std::istringstream lines(testing_support::ReadAll(Bridge()));
        for (std::string line; std::getline(lines, line);) {
            auto json = platform::ParseJson(line);
            if (!json) continue;
            const std::string member = json->value("member", "");
            if (std::find(methods.begin(), methods.end(), member) == methods.end()) continue;
            std::string call = member;
            for (const auto& arg : (*json)["args"]) {
                const auto& v = arg["value"];
                call += (call == member ? " " : "|") + (v.is_string() ? v.get<std::string>() : v.dump());
            }
            out.push_back(call);
        }
        return out;
    }

    testing_support::TempDir tmp;
};

TEST_F(WeaponScreenRunTest, HomeOpensTheWeaponScreenWhoseForgePaysAndTheSaveKeepsIt) {
    ASSERT_EQ(Run({}, "600").exitCode, 0);
    {  // the story's first chapter read, as the story screen leaves it
        auto document = apptest::ReadSave(Data());
        ASSERT_TRUE(document);
        (*document)["GuideChapter"] = 2;
        ASSERT_TRUE(apptest::WriteSave(Data(), *document));
    }
    const auto before = Save();
    const int coins = apptest::SavedRecord(before["_itemDict"], 10001).value("_num", -1);
    ASSERT_GE(coins, 50) << before.dump();

    const auto shot = [&](const char* name) { return (tmp.path() / name).string(); };
    const auto script = tmp.path() / "forge.jsonl";
    testing_support::WriteAll(script,
                              "{\"frame\": 400, \"tap\": \"home_panel/ui/right_column/weapon\"}\n"
                              "{\"frame\": 480, \"screenshot\": \"" +
                                  shot("weapon.png") +
                                  "\"}\n"
                                  "{\"frame\": 490, \"tap\": \"weapon_panel/Body/Panel/Buttons/Forge\"}\n"
                                  "{\"frame\": 560, \"screenshot\": \"" +
                                  shot("forged.png") +
                                  "\"}\n"
                                  "{\"frame\": 570, \"pause\": true}\n");
    const auto log = tmp.path() / "run.log";
    apptest::LogServer server(tmp.path());
    ASSERT_TRUE(server.Start());
    std::vector<std::string> extra = {"--input", script.string(), "--log-file", log.string()};
    for (auto& arg : server.RunArgs()) extra.push_back(arg);
    auto run = Run(extra, "600");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = testing_support::ReadAll(log);
    EXPECT_THAT(text, HasSubstr("weapon.png written (540x960); canvases drawn: home_panel_canvas"));
    EXPECT_THAT(text, HasSubstr("weapon_panel_canvas"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr(": tap \""))) << "both taps found their buttons";
    EXPECT_THAT(run.out, HasSubstr("top screen archery::MWeaponPanel"));

    EXPECT_THAT(Calls({"OnCostCoins", "OnForgeWeapon"}),
                ::testing::ElementsAre("OnCostCoins COIN|ForgeWeapon|-50", "OnForgeWeapon 20|coin_exp|1|1"));
    const auto after = Save();
    EXPECT_EQ(apptest::SavedRecord(after["_itemDict"], 10001).value("_num", -1), coins - 50);
    EXPECT_EQ(apptest::SavedRecord(after["_weaponDict"], 10001).value("nowExp", -1), 20);

    // The records still queued at the end of a run go out at the next launch, as on a phone.
    const auto forge = [&] {
        std::vector<std::string> seen;
        for (const auto& r : server.Records()) {
            if (r.count("resource_event") && r.at("resource_event") == "forge")
                seen.push_back("forge " + r.at("currency_id") + " " + r.at("amount"));
            if (r.count("funnelName") && r.at("funnelName").starts_with("forge"))
                seen.push_back("funnel " + r.at("funnelName") + " " + r.at("funnelNum"));
        }
        return seen;
    };
    int launch = 0;
    for (; launch < 20 && forge().size() < 2; ++launch) ASSERT_EQ(Run(server.RunArgs(), "400").exitCode, 0);
    EXPECT_THAT(forge(), ::testing::ElementsAre("forge 10001 50", "funnel forge1 14"))
        << "after " << launch << " more launches, of " << server.Records().size() << " records";
}

}  // namespace
}  // namespace archery
