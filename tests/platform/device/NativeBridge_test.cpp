/*
 * Exercises calls from C++ to Java objects against a bridge that records them instead of needing a
 * Java machine. JavaObject and JavaClass send constructions, method calls and static reads to the
 * bridge installed on the engine, which numbers them in order, stamps them with the frame and
 * keeps the argument types. The tests read that record back directly, as JSON and as JSON lines. A
 * responder can supply answers or throw, and failures then show up as null values, log lines and
 * an error text on the record. Without an engine, objects are simply not valid.
 */
#include "platform/device/NativeBridge.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/io/Files.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

class NativeBridgeTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        bridge_ = RecordingNativeBridge::Install(engine());
    }
    std::shared_ptr<RecordingNativeBridge> bridge_;
};

TEST_F(NativeBridgeTest, RecordsObjectsCallsAndStaticFieldsWithJavaTypes) {
    Frames(3);
    JavaObject sdk("com.tarnwick.nubo.RangersSDK");
    ASSERT_TRUE(sdk.valid());
    EXPECT_EQ(sdk.className(), "com.tarnwick.nubo.RangersSDK");
    sdk.Call("OnInitInfo", 3, std::int64_t{1200}, std::string("A"));
    sdk.Call("OnGameEnd", "7", std::string_view("success"), 42);
    JavaObject activity = JavaClass("com.example.game.Bridge").GetStaticObject("currentActivity");
    ASSERT_TRUE(activity.valid());
    EXPECT_EQ(activity.className(), "android.app.Activity");
    // The same activity every time.
    EXPECT_EQ(JavaClass("com.example.game.Bridge").GetStaticObject("currentActivity").id(), activity.id());

    auto calls = bridge_->Calls();
    // One construction, two method calls and two reads of currentActivity make five; the second
    // read is recorded even though it yields the same object.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, NativeCallKind::New);
    EXPECT_EQ(calls[0].member, "<init>");
    EXPECT_EQ(calls[0].objectId, sdk.id());
    EXPECT_EQ(calls[1].className, "com.tarnwick.nubo.RangersSDK");
    EXPECT_EQ(calls[1].member, "OnInitInfo");
    EXPECT_EQ(calls[1].frame, 3);
    ASSERT_EQ(calls[1].args.size(), 3u);
    EXPECT_STREQ(JavaTypeName(calls[1].args[0]), "int");
    EXPECT_STREQ(JavaTypeName(calls[1].args[1]), "long");
    EXPECT_STREQ(JavaTypeName(calls[1].args[2]), "String");
    EXPECT_EQ(std::get<std::int64_t>(calls[1].args[1]), 1200);
    EXPECT_EQ(std::get<std::string>(calls[2].args[1]), "success");
    EXPECT_EQ(calls[3].kind, NativeCallKind::GetStatic);
    EXPECT_EQ(calls[3].className, "com.example.game.Bridge");
    EXPECT_EQ(calls[3].member, "currentActivity");
    // Sequence numbers start at 1, so the record at index 0 carries 1 and the one at index 4
    // carries 5.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].sequence, i + 1);
    EXPECT_EQ(bridge_->CallsTo("OnGameEnd").size(), 1u);
}

TEST_F(NativeBridgeTest, ArgumentTypesFollowTheCppTypes) {
    JavaObject o("a.B");
    short s = 1;
    // Above the signed 32-bit limit of 2147483647, so an unsigned has to travel as a long to keep
    // its value; as an int it would turn negative.
    unsigned u = 4000000000u;
    long l = 5;
    long long ll = 6;
    float f = 0.1f;
    const char* text = "t";
    // A short widens to int, and a C string becomes a String just as std::string does; nullptr
    // keeps its place in the list as null.
    o.Call("m", true, s, 2, u, l, ll, f, 2.5, text, std::string("s"), nullptr, o);
    auto call = bridge_->CallsTo("m").at(0);
    std::vector<std::string> types;
    for (const auto& a : call.args) types.push_back(JavaTypeName(a));
    EXPECT_EQ(types, (std::vector<std::string>{"boolean", "int", "int", "long", "long", "long", "float",
                                               "double", "String", "String", "null", "object"}));
    EXPECT_EQ(std::get<std::int64_t>(call.args[3]), 4000000000LL);
    Json j = NativeCallToJson(call);
    EXPECT_EQ(j["args"][6]["value"].get<double>(), 0.1);  // the float's short form, not 0.10000000149
    EXPECT_EQ(j["args"][11]["value"]["class"], "a.B");
}

TEST_F(NativeBridgeTest, WritesJsonLines) {
    testing_support::TempDir dir;
    std::string streamed = (dir.path() / "live.jsonl").string();
    // Streaming is switched on before the first object is made, so the live file holds the same
    // three rows as the file written at the end.
    ASSERT_TRUE(bridge_->StreamTo(streamed));
    JavaObject sdk("com.tarnwick.nubo.RangersSDK");
    sdk.Call("OnGetCoins", "COIN", "GameWin", 50);
    sdk.Call("OnGameStart", "中文关卡");
    std::string whole = (dir.path() / "calls.jsonl").string();
    ASSERT_TRUE(bridge_->WriteJsonLines(whole));

    for (const std::string& path : {whole, streamed}) {
        SCOPED_TRACE(path);
        auto text = ReadFile(path);
        ASSERT_TRUE(text.has_value());
        std::istringstream lines(*text);
        std::vector<Json> rows;
        for (std::string line; std::getline(lines, line);) {
            auto j = ParseJson(line);
            ASSERT_TRUE(j.has_value()) << line;
            rows.push_back(*j);
        }
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0]["kind"], "new");
        EXPECT_EQ(rows[0]["class"], "com.tarnwick.nubo.RangersSDK");
        EXPECT_EQ(rows[1]["seq"], 2);
        EXPECT_EQ(rows[1]["member"], "OnGetCoins");
        EXPECT_EQ(rows[1]["args"],
                  Json::parse(R"([{"type":"String","value":"COIN"},{"type":"String","value":"GameWin"},)"
                              R"({"type":"int","value":50}])"));
        EXPECT_EQ(rows[2]["args"][0]["value"], "中文关卡");
        EXPECT_FALSE(rows[2].contains("error"));
    }
    EXPECT_FALSE(bridge_->WriteJsonLines((dir.path() / "no-such-folder" / "x.jsonl").string()));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "cannot write the calls"));
}

TEST_F(NativeBridgeTest, FailuresAreLoggedNullsNeverThrows) {
    int answered = 0;
    // Plays the Java side: a thrown C++ exception acts as a Java one, and an empty JavaValue is
    // the null result.
    bridge_->SetResponder([&](const NativeCall& c) -> JavaValue {
        ++answered;
        if (c.member == "Boom") throw std::runtime_error("java.lang.IllegalStateException");
        if (c.member == "<init>" && c.className == "x.Broken") throw std::runtime_error("no constructor");
        if (c.member == "Answer") return std::int32_t{42};
        return {};
    });
    JavaObject o("x.Fine");
    EXPECT_EQ(std::get<std::int32_t>(o.Call("Answer")), 42);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(o.Call("Boom", 1)));
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "Java exception in x.Fine.Boom: java.lang.IllegalStateException"));

    JavaObject broken("x.Broken");
    EXPECT_FALSE(broken.valid());
    // Calls on an object that failed to construct, or on a default-made one, leave no record: the
    // list of errors below has no entry for Anything or M.
    broken.Call("Anything");
    JavaObject invalid("not a class");
    EXPECT_FALSE(invalid.valid());
    JavaObject none;
    none.Call("M");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(JavaClass("a.B").GetStatic("unknownField")));
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "a.B.unknownField is not known here"));
    // Unlike the calls through JavaObject above, a call made directly on the bridge with an
    // unknown id is recorded, with an error.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(bridge_->Call(999, "M", {})));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "on a missing object 999"));

    auto calls = bridge_->Calls();
    std::vector<std::string> errors;
    for (const auto& c : calls) errors.push_back(c.error);
    // new x.Fine, Answer, Boom, new x.Broken, new "not a class", getStatic, call on 999
    EXPECT_EQ(errors, (std::vector<std::string>{"", "", "java.lang.IllegalStateException", "no constructor",
                                                "invalid class name", "", "no such object"}));
    EXPECT_EQ(NativeCallToJson(calls[2])["error"], "java.lang.IllegalStateException");
    // The four are new x.Fine, Answer, Boom and new x.Broken; reading the static field does not
    // ask the responder either.
    EXPECT_EQ(answered, 4);  // invalid names and missing objects never reach the Java side
}

TEST_F(NativeBridgeTest, StaticFieldsCanBeSet) {
    bridge_->SetStaticField("android.os.Build", "MODEL", std::string("Pixel"));
    EXPECT_EQ(std::get<std::string>(JavaClass("android.os.Build").GetStatic("MODEL")), "Pixel");
    JavaClass("a.B").CallStatic("Init", 1.5f);
    EXPECT_EQ(bridge_->CallsTo("Init").at(0).kind, NativeCallKind::CallStatic);
}

// A name is made of dot-separated parts, none of them empty; a part may not begin with a digit,
// and $ is accepted inside one, as for nested classes.
TEST(NativeBridgeNamesTest, JavaNames) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {{"com.tarnwick.nubo.RangersSDK", true},
                 {"A", true},
                 {"a.B$Inner", true},
                 {"_x.y1", true},
                 {"", false},
                 {"a..b", false},
                 {".a", false},
                 {"a.", false},
                 {"1a.b", false},
                 {"a/b", false},
                 {"a b", false},
                 {"a.b;", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidJavaClassName(c.name), c.ok);
    }
}

// The fixture is not used, since it would supply an engine, so the log sink is added by hand. It
// has to be removed at the end because it is registered with Log as a whole and would go on
// receiving lines from later tests.
TEST(NativeBridgeNoEngineTest, WithoutAnEngineObjectsAreNull) {
    auto log = std::make_shared<CaptureLogSink>();
    Log::AddSink(log);
    JavaObject o("a.B");
    EXPECT_FALSE(o.valid());
    EXPECT_FALSE(JavaClass("a.B").GetStaticObject("currentActivity").valid());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no engine"));
    Log::RemoveSink(log);
}

}  // namespace
}  // namespace platform
