/*
 * Checks the nesting limit and the error texts of the JSON parsing helpers, then checks that the
 * readers built on them keep the same limit. The depth is counted by a plain scan of the text
 * before the parser sees it. Nested and WithDeepMember produce texts of an exact depth, so the
 * tests can sit right at kMaxJsonDepth and one level past it.
 */
#include "platform/io/JsonText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/anim/AnimatorController.h"
#include "platform/assets/BatchInfo.h"
#include "platform/assets/Manifest.h"
#include "platform/assets/Template.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"
#include "platform/ui/Sprite.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tools/pipeline/BatchInfoBuild.h"

namespace platform {
namespace {

// Nested(3) gives "[[[]]]", which is 3 deep; 0 gives an empty text.
std::string Nested(int levels) {
    return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

// The document with one more member nested `levels` deep: its whole depth is levels + 1.
std::string WithDeepMember(const std::string& document, int levels) {
    std::string out = document;
    // Goes in right after the first brace, which must open the outer object. The trailing comma
    // needs a member behind it: {"name": "a"} with 2 levels becomes {"deep":[[]],"name": "a"}, 3
    // deep, but an empty object would become invalid JSON.
    out.insert(out.find('{') + 1, "\"deep\":" + Nested(levels) + ",");
    return out;
}

// An atlas file: header, index, then its one page.
std::string AtlasBytes(const std::string& index) {
    std::string bytes = "QATL";
    // The explicit length keeps the three NUL bytes, which a C string would drop.
    bytes += std::string("\x01\x00\x00\x00", 4);
    const auto n = static_cast<std::uint32_t>(index.size());
    // Writes the index length lowest byte first: 300, or 0x12C, becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    return bytes + index + uitest::RedPng64x32();
}

TEST(JsonTextTest, NestingDepthCountsArraysAndObjectsOutsideStrings) {
    struct Case {
        std::string text;
        int depth;
    } cases[] = {
        {"", 0},
        {"42", 0},
        {"[][][]", 1},
        {R"({"a":[{"b":[]}]})", 4},
        {R"(["[[[[", "{{{"])", 1},
        {R"(["\"[[[", "]"])", 1},  // an escaped quote does not end the string
        {R"(["\\", [[]]])", 3},    // an escaped backslash does not escape the quote after it
        {"]]]][", 1},              // stray closers do not count below zero
        {"[[[", 3},                // unclosed: still counted, the parser reports it
    };
    // The fourth case counts object, array, object, array, which makes 4. Siblings as in "[][][]"
    // do not add up, since the result is the greatest depth reached and not the number of
    // brackets.
    for (const auto& c : cases) EXPECT_EQ(JsonNestingDepth(c.text), c.depth) << c.text;
    EXPECT_EQ(JsonNestingDepth(Nested(100000), 10), 11) << "the scan stops one level past the limit";
}

TEST(JsonTextTest, TheDeepestAllowedTextReadsAndOneLevelMoreIsRefusedBeforeParsing) {
    std::string error;
    EXPECT_TRUE(ParseJson(Nested(kMaxJsonDepth), &error)) << error;
    // The same limit is checked for the default result type and for nlohmann::json.
    EXPECT_TRUE(ParseJson<nlohmann::json>(Nested(kMaxJsonDepth), &error)) << error;
    for (int levels : {kMaxJsonDepth + 1, 100000}) {
        SCOPED_TRACE(levels);
        const std::string deep = "{\"_userPropertiesKeyList\":" + Nested(levels) + "}";
        // Cleared so that the message compared below must come from this call. Its exact text
        // shows that the depth check refused the input and not the parser.
        error.clear();
        EXPECT_FALSE(ParseJson(deep, &error));
        EXPECT_EQ(error, "JSON nested deeper than 256 levels");
        EXPECT_FALSE(ParseJson<nlohmann::json>(deep, &error));
    }
}

TEST(JsonTextTest, AParserMessageQuotingAHugeTextIsCut) {
    std::string error;
    // The string is never closed, so the parser fails only after a megabyte and would quote all of
    // it in its message.
    EXPECT_FALSE(ParseJson("[\"" + std::string(1 << 20, 'a'), &error));
    EXPECT_LT(error.size(), 2 * kLogExcerptBytes);
    EXPECT_NE(error.find("…("), std::string::npos) << error;
}

// Every reader of outside JSON takes the bound, even where the deep part would be ignored as unknown.
TEST(JsonTextTest, EveryReaderRefusesADocumentNestedBeyondTheBound) {
    auto capture = std::make_shared<CaptureLogSink>();
    Log::AddSink(capture);
    // The readers report failure in different ways: an empty optional, a null pointer or false.
    // The lambdas reduce these to one bool so that a single loop can drive them.
    struct Reader {
        const char* name;
        std::string document;
        std::function<bool(const std::string&)> reads;
    } readers[] = {
        {"batch info", BatchInfoFromBatches({{"a.prefab"}}).Encode(),
         [](const std::string& t) { return BatchInfoData::Decode(t).has_value(); }},
        {"manifest", BundleManifest().Encode(),
         [](const std::string& t) { return BundleManifest::Decode(t).has_value(); }},
        {"deployment settings", R"({"product.name": "a"})",
         [](const std::string& t) { return DeploymentSettings().LoadText(t); }},
        {"template", R"({"name": "a"})",
         [](const std::string& t) { return ObjectTemplate::Parse(t) != nullptr; }},
        {"animation controller", R"({"name": "fx", "layers": [{"name": "Base", "states": [{"name": "a"}]}]})",
         [](const std::string& t) { return AnimatorController::Parse(t) != nullptr; }},
        {"sprite atlas",
         R"({"name": "a", "pages": [{"width": 64, "height": 32, "bytes": )" +
             std::to_string(uitest::RedPng64x32().size()) + "}], \"sprites\": []}",
         [](const std::string& t) { return SpriteAtlas::FromBytes(AtlasBytes(t)) != nullptr; }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        // The unchanged document must be read first; otherwise the refusals below could have a
        // cause other than depth.
        EXPECT_TRUE(r.reads(r.document)) << r.document;
        // The outer object adds one level, so kMaxJsonDepth - 1 lands exactly on the limit and
        // kMaxJsonDepth in the next line lies one past it.
        EXPECT_TRUE(r.reads(WithDeepMember(r.document, kMaxJsonDepth - 1)));
        EXPECT_FALSE(r.reads(WithDeepMember(r.document, kMaxJsonDepth)));
        EXPECT_FALSE(r.reads(WithDeepMember(r.document, 100000)));
    }
    Log::RemoveSink(capture);
}

}  // namespace
}  // namespace platform
