/*
 * Checks how records are written to JSON and read back through their VisitFields methods. A single
 * VisitFields serves both directions: it hands the visitor a key and a reference to the field,
 * which WriteFields turns into a JSON member and ReadFields fills from one. SaveDoc covers
 * numbers, strings, lists, a map, vectors, nested records and shared pointers, and its initial
 * values serve as the defaults that must survive missing or malformed members. Later tests deal
 * with JSON text that cannot be parsed, broken UTF-8 and numbers out of range for their field.
 */
#include "platform/io/Fields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace fieldstest {

struct Item : platform::Record {
    QTYPE(Item, platform::Record)
public:
    std::string id = "none";
    int count = 1;
    void VisitFields(platform::FieldVisitor& v) override {
        v("id", id);
        v("count", count);
    }
};

struct BaseDoc : platform::Record {
    QTYPE(BaseDoc, platform::Record)
public:
    int _version = 3;
    std::string _owner = "nobody";
    void VisitFields(platform::FieldVisitor& v) override {
        v("_version", _version);
        v("_owner", _owner);
    }
};

// Declared out of alphabetical order on purpose: the document keeps the declared order.
struct SaveDoc : BaseDoc {
    QTYPE(SaveDoc, BaseDoc)
public:
    int _zeta = 7;
    float _rate = 0.1f;
    bool _music = true;
    double _alpha = 0.25;
    std::vector<int> _levels{1, 2};
    std::map<std::string, int> _counters;
    platform::Vector3 _pos{1, 2, 3};
    platform::Color _tint{1, 0.5f, 0, 1};
    Item _main;
    std::vector<Item> _bag;
    // Entries may be null; such an entry is written as a JSON null, so the positions of the others
    // are kept.
    std::vector<std::shared_ptr<Item>> _refs;
    std::shared_ptr<Item> _optional;
    std::string _name = "玩家";
    void VisitFields(platform::FieldVisitor& v) override {
        // The base's fields must be visited first, because the order of these calls is the order
        // of the keys in the document.
        BaseDoc::VisitFields(v);
        v("_zeta", _zeta);
        v("_rate", _rate);
        v("_music", _music);
        v("_alpha", _alpha);
        v("_levels", _levels);
        v("_counters", _counters);
        v("_pos", _pos);
        v("_tint", _tint);
        v("_main", _main);
        v("_bag", _bag);
        v("_refs", _refs);
        v("_optional", _optional);
        v("_name", _name);
    }
};

}  // namespace fieldstest

namespace platform {
namespace {

using fieldstest::Item;
using fieldstest::SaveDoc;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

TEST(FieldsTest, WritesKeysInDeclaredOrderBaseFirst) {
    SaveDoc doc;
    Json j = WriteFields(doc);
    EXPECT_THAT(Keys(j),
                ElementsAre("_version", "_owner", "_zeta", "_rate", "_music", "_alpha", "_levels",
                            "_counters", "_pos", "_tint", "_main", "_bag", "_refs", "_optional", "_name"));
    EXPECT_THAT(Keys(j["_main"]), ElementsAre("id", "count"));
}

TEST(FieldsTest, FloatsAreWrittenInTheirShortestForm) {
    SaveDoc doc;
    doc._rate = 0.1f;
    doc._pos = {0.3f, -1.7f, 100.25f};
    std::string text = DumpJson(WriteFields(doc));
    // The trailing comma pins the end of the number: widened to double, 0.1f would read
    // 0.10000000149 and not match.
    EXPECT_THAT(text, HasSubstr("\"_rate\":0.1,"));
    EXPECT_THAT(text, HasSubstr("\"_pos\":[0.3,-1.7,100.25]"));
    EXPECT_THAT(text, HasSubstr("\"_tint\":[1.0,0.5,0.0,1.0]"));
    EXPECT_THAT(text, HasSubstr("\"_alpha\":0.25"));
    EXPECT_THAT(text, HasSubstr("\"_name\":\"玩家\""));  // UTF-8 as is
}

TEST(FieldsTest, RoundTripsEveryKindOfField) {
    SaveDoc doc;
    // The values set here differ from the initial ones, since a field that was skipped on reading
    // would otherwise still look right in the fresh document.
    doc._version = 9;
    doc._owner = "me";
    doc._rate = 2.5f;
    doc._music = false;
    doc._levels = {5, 6, 7};
    doc._counters = {{"a", 1}, {"b", 2}};
    doc._main.id = "bow";
    doc._bag = {Item{}, Item{}};
    doc._bag[1].count = 4;
    doc._refs = {std::make_shared<Item>(), nullptr};
    doc._refs[0]->id = "arrow";
    doc._optional = std::make_shared<Item>();
    doc._optional->count = 99;

    Json j = WriteFields(doc);
    EXPECT_TRUE(j["_refs"][1].is_null());
    SaveDoc back;
    std::string error;
    ASSERT_TRUE(ReadFields(back, j, &error)) << error;
    EXPECT_EQ(DumpJson(WriteFields(back)), DumpJson(j));
    EXPECT_EQ(back._bag[1].count, 4);
    ASSERT_EQ(back._refs.size(), 2u);
    ASSERT_NE(back._refs[0], nullptr);
    EXPECT_EQ(back._refs[0]->id, "arrow");
    EXPECT_EQ(back._refs[1], nullptr);
    ASSERT_NE(back._optional, nullptr);
    EXPECT_EQ(back._optional->count, 99);
}

TEST(FieldsTest, MissingMembersKeepTheirValuesAndUnknownOnesAreIgnored) {
    SaveDoc doc;
    doc._owner = "kept";
    std::string error;
    // Partial objects merge into the record: _main takes count 5 but keeps its id, as no id is
    // given.
    auto j = ParseJson(R"({"_zeta": 1, "_future": {"x": [1, 2]}, "_main": {"count": 5, "extra": true}})");
    ASSERT_TRUE(j);
    ASSERT_TRUE(ReadFields(doc, *j, &error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(doc._zeta, 1);
    EXPECT_EQ(doc._owner, "kept");
    EXPECT_EQ(doc._version, 3);
    EXPECT_EQ(doc._main.count, 5);
    EXPECT_EQ(doc._main.id, "none");
    EXPECT_THAT(doc._levels, ElementsAre(1, 2));
}

TEST(FieldsTest, WrongShapesAreReportedAndKeepTheDefault) {
    struct Case {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"_zeta": "seven"})", "_zeta"},
        {R"({"_music": 1})", "_music"},
        {R"({"_levels": 3})", "_levels"},
        {R"({"_levels": [1, "two", 3]})", "_levels"},
        {R"({"_pos": [1]})", "_pos"},
        {R"({"_pos": "here"})", "_pos"},
        {R"({"_tint": [1, 2, "x", 4]})", "_tint"},
        {R"({"_main": 5})", "_main"},
        {R"({"_bag": [{"count": "many"}]})", "_bag"},
        {R"({"_counters": [1, 2]})", "_counters"},
        {R"({"_name": null})", "_name"},
        {R"({"_optional": []})", "_optional"},
    };
    const std::string defaults = DumpJson(WriteFields(*std::make_unique<SaveDoc>()));
    for (auto& c : cases) {
        SaveDoc doc;
        std::string error;
        auto j = ParseJson(c.json);
        ASSERT_TRUE(j) << c.json;
        EXPECT_FALSE(ReadFields(doc, *j, &error)) << c.json;
        EXPECT_THAT(error, HasSubstr(c.field)) << c.json;
        // Lists are taken whole or not at all: [1, "two", 3] must leave {1, 2} in place, and one
        // bad count inside _bag leaves the bag empty.
        EXPECT_EQ(DumpJson(WriteFields(doc)), defaults) << c.json;
    }
}

TEST(FieldsTest, OneBadMemberDoesNotStopTheOthers) {
    SaveDoc doc;
    std::string error;
    auto j = ParseJson(R"({"_version": "x", "_owner": "read", "_zeta": [], "_rate": 4.5})");
    ASSERT_TRUE(j);
    EXPECT_FALSE(ReadFields(doc, *j, &error));
    // Reading goes on past a failure and the message gathers the names, so both bad members are in
    // it while _owner and _rate are still read.
    EXPECT_THAT(error, HasSubstr("_version"));
    EXPECT_THAT(error, HasSubstr("_zeta"));
    EXPECT_EQ(doc._owner, "read");
    EXPECT_FLOAT_EQ(doc._rate, 4.5f);
    EXPECT_EQ(doc._version, 3);
}

TEST(FieldsTest, ADocumentMustBeAnObject) {
    for (const char* text : {"[]", "3", "\"x\"", "null"}) {
        SaveDoc doc;
        std::string error;
        // These texts are valid JSON, null included, so the parse yields a value to dereference
        // and the refusal comes from ReadFields.
        EXPECT_FALSE(ReadFields(doc, *ParseJson(text), &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(FieldsTest, MalformedTextIsAnErrorWithAMessage) {
    const std::string texts[] = {
        "",    "{",           "{\"a\":}",     "[1, 2",       "{'a': 1}", "{\"a\" 1}",
        "nul", "{\"a\": 1,}", "\"\xff\xfe\"", "{\"a\": 01}", "1 2",      std::string(100000, '[')};
    // The last text opens 100000 nested arrays, which must end in an error and not exhaust the
    // stack; failure messages are cut to 20 characters to stay readable.
    for (const auto& text : texts) {
        std::string error;
        EXPECT_FALSE(ParseJson(text, &error).has_value()) << text.substr(0, 20);
        EXPECT_FALSE(error.empty()) << text.substr(0, 20);
    }
}

TEST(FieldsTest, DumpReplacesBrokenUtf8InsteadOfThrowing) {
    // The byte 0xff cannot occur in UTF-8, so the dump has to cope with text that is not valid.
    Json j = std::string("ok\xff");
    EXPECT_NO_THROW(DumpJson(j));
    EXPECT_EQ(DumpJson(Json::object({{"a", 1}}), 2), "{\n  \"a\": 1\n}");
}

}  // namespace
}  // namespace platform

namespace {
// A plain struct with a VisitFields method is enough for ReadFields here, without deriving from
// Record.
struct Counts {
    int small = 7;
    unsigned char byte = 3;
    void VisitFields(platform::FieldVisitor& v) {
        v("small", small);
        v("byte", byte);
    }
};
}  // namespace

TEST(FieldsRangeTest, OutOfRangeNumbersKeepTheDefaultAndAreReported) {
    // 4294967296 is 2^32 and would wrap to 0 in a 32-bit int, as 256 would in a byte; a cast alone
    // would store a wrong value unnoticed.
    for (const char* text : {R"({"small":1e300})", R"({"small":4294967296})", R"({"byte":-1})",
                             R"({"byte":256})", R"({"small":-1e300})", R"({"small":"nan"})"}) {
        Counts c;
        std::string error;
        EXPECT_FALSE(platform::ReadFields(c, *platform::ParseJson(text), &error)) << text;
        EXPECT_EQ(c.small, 7) << text;
        EXPECT_EQ(c.byte, 3) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    Counts ok;
    // The ends of the range are allowed: the lowest 32-bit int, and 255 for the byte even when
    // written as 255.0. The error pointer is left out, as it is optional.
    EXPECT_TRUE(platform::ReadFields(ok, *platform::ParseJson(R"({"small":-2147483648,"byte":255.0})")));
    EXPECT_EQ(ok.small, -2147483648);
    EXPECT_EQ(ok.byte, 255);
}
