/*
 * Checks how game events are forwarded to one Java object over the native bridge. Init creates
 * that object and must come before any event, since an earlier event is dropped with a warning.
 * The bridge records what it receives, and the tests compare member names, Java argument types and
 * values.
 */
#include "game/bridges/RangersSDKModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

class RangersSDKModuleTest : public ProgressionFixture {
protected:
    // Builds text such as OnInitInfo(int,long,String) from the recorded arguments, so a value sent
    // with the wrong Java type shows up even when its number is right.
    static std::string Signature(const platform::NativeCall& call) {
        std::string out = call.member + "(";
        for (std::size_t i = 0; i < call.args.size(); ++i)
            out += (i ? "," : "") + std::string(platform::JavaTypeName(call.args[i]));
        return out + ")";
    }
};

TEST_F(RangersSDKModuleTest, InitMakesTheBridgeObjectOnce) {
    StartEntry();
    rangers_->OnGameStart("1");  // no object yet
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "OnGameStart is dropped"));
    rangers_->Init();
    // The second Init must reuse the object, so exactly one New call is expected below.
    rangers_->Init();
    std::vector<platform::NativeCall> made;
    for (const auto& call : bridge_->Calls())
        if (call.kind == platform::NativeCallKind::New) made.push_back(call);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].className, "com.tarnwick.nubo.RangersSDK");
    EXPECT_TRUE(made[0].args.empty());
    EXPECT_TRUE(rangers_->rangersSDK().valid());
    // The early event is lost for good: it is not held back and sent once the object exists.
    EXPECT_TRUE(bridge_->CallsTo("OnGameStart").empty());
}

TEST_F(RangersSDKModuleTest, TheNineCallsAndTheirJavaTypes) {
    StartEntry();
    rangers_->Init();
    bridge_->ClearCalls();
    struct Case {
        std::function<void(RangersSDKModule&)> call;
        std::string signature;
        std::string values;
    };
    // The Java member carries the method's own name except for OnAdEnd, which arrives as
    // OnAdShowEnd. The 5000000000 does not fit in 32 bits, so it would be damaged if it were
    // passed as an int.
    const std::vector<Case> cases = {
        {[](auto& r) { r.OnInitInfo(2, 5000000000LL, "dataon_choose5_ad2"); }, "OnInitInfo(int,long,String)",
         R"([2,5000000000,"dataon_choose5_ad2"])"},
        {[](auto& r) { r.OnAdShow("RewardVideo", "standby", "standby"); }, "OnAdShow(String,String,String)",
         R"(["RewardVideo","standby","standby"])"},
        {[](auto& r) { r.OnAdButtonClick("RewardVideo", "online", "online"); },
         "OnAdButtonClick(String,String,String)", R"(["RewardVideo","online","online"])"},
        {[](auto& r) { r.OnAdEnd("RewardVideo", "standby", "standby", "fail"); },
         "OnAdShowEnd(String,String,String,String)", R"(["RewardVideo","standby","standby","fail"])"},
        {[](auto& r) { r.OnGameStart("3"); }, "OnGameStart(String)", R"(["3"])"},
        {[](auto& r) { r.OnGameEnd("7", "success", 41); }, "OnGameEnd(String,String,int)",
         R"(["7","success",41])"},
        {[](auto& r) { r.OnGetCoins("COIN", "GameWin", 60); }, "OnGetCoins(String,String,int)",
         R"(["COIN","GameWin",60])"},
        {[](auto& r) { r.OnCostCoins("DIAMOND", "UpdateWeapon", 10); }, "OnCostCoins(String,String,int)",
         R"(["DIAMOND","UpdateWeapon",10])"},
        {[](auto& r) { r.OnForgeWeapon(25, "coin_exp", 1, 1); }, "OnForgeWeapon(int,String,int,int)",
         R"([25,"coin_exp",1,1])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signature);
        bridge_->ClearCalls();
        c.call(*rangers_);
        auto calls = bridge_->Calls();
        ASSERT_EQ(calls.size(), 1u);
        // The event must go to the object that Init made.
        EXPECT_EQ(calls[0].objectId, rangers_->rangersSDK().id());
        EXPECT_EQ(Signature(calls[0]), c.signature);
        platform::Json values = platform::Json::array();
        // Only the bare value is kept, since the signature has already checked the type.
        for (const auto& arg : calls[0].args) values.push_back(platform::JavaValueToJson(arg)["value"]);
        EXPECT_EQ(values.dump(), c.values);
    }
    // The log is not cleared between cases, so a count of 1 means one line over the whole table.
    EXPECT_EQ(log().Count("调用java端的OnAdButtonClick"), 1);
    EXPECT_EQ(log().Count("调用java端的OnForgeWeapon"), 1);
}

}  // namespace
}  // namespace progression_test
