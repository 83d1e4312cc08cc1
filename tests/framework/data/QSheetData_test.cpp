/*
 * Covers a configuration sheet from cell text to stored asset. The first part runs the cell
 * parsers over one table of texts and expected JSON, then shows that composite parsers call the
 * virtual number parsers. The second part looks up rows by key and by position and checks which
 * misses are logged, which depends in part on the global qelto::Q::logEnable. The last part writes
 * a sheet as JSON bytes and reads it back, directly and from a bundle; reading creates the sheet
 * by class name, so its factory and type are registered first.
 */
#include "framework/data/QSheetData.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/assets/Archive.h"
#include "tests/framework/data/SheetTestTypes.h"

namespace {

using platform::Json;
using sheet_test::FruitSheet;
using sheet_test::SheetFixture;

// Unwraps each inner list, so the table can expect [[1,2],[3]] instead of objects with a "list"
// member.
template <class Wrapper>
Json Lists(const std::vector<Wrapper>& wrappers) {
    Json out = Json::array();
    for (const auto& w : wrappers) out.push_back(Json(w.list));
    return out;
}

// Every parser of a sheet, by name, with its result as JSON so one table can hold them all.
using Parser =
    std::function<Json(const qelto::QSheetData&, std::string_view, std::string_view, std::string_view)>;
// Returns the same map on each call, which lets a caller compare an iterator from find() with
// end() from a second call.
const std::map<std::string, Parser>& Parsers() {
    using S = const qelto::QSheetData&;
    using V = std::string_view;
    // The parsers take no, one or two separator strings; the lambdas give them one common
    // signature and leave the unneeded arguments unnamed. The first separator splits the outer
    // level, the second the parts inside.
    static const std::map<std::string, Parser> parsers = {
        {"Byte", [](S s, V t, V, V) { return Json(s.GetByte(t)); }},
        {"Int32", [](S s, V t, V, V) { return Json(s.GetInt32(t)); }},
        {"Float", [](S s, V t, V, V) { return Json(s.GetFloat(t)); }},
        {"Boolean", [](S s, V t, V, V) { return Json(s.GetBoolean(t)); }},
        {"String", [](S s, V t, V, V) { return Json(s.GetString(t)); }},
        {"Vector2", [](S s, V t, V a, V) { return Json(s.GetVector2(t, a)); }},
        {"Vector3", [](S s, V t, V a, V) { return Json(s.GetVector3(t, a)); }},
        {"Vector4", [](S s, V t, V a, V) { return Json(s.GetVector4(t, a)); }},
        {"Color", [](S s, V t, V a, V) { return Json(s.GetColor(t, a)); }},
        {"Color32", [](S s, V t, V a, V) { return Json(s.GetColor32(t, a)); }},
        {"ByteList", [](S s, V t, V a, V) { return Json(s.GetByteList(t, a)); }},
        {"IntList", [](S s, V t, V a, V) { return Json(s.GetIntList(t, a)); }},
        {"FloatList", [](S s, V t, V a, V) { return Json(s.GetFloatList(t, a)); }},
        {"BoolList", [](S s, V t, V a, V) { return Json(s.GetBoolList(t, a)); }},
        {"StringList", [](S s, V t, V a, V) { return Json(s.GetStringList(t, a)); }},
        {"Vector2List", [](S s, V t, V a, V b) { return Json(s.GetVector2List(t, a, b)); }},
        {"Vector3List", [](S s, V t, V a, V b) { return Json(s.GetVector3List(t, a, b)); }},
        {"Vector4List", [](S s, V t, V a, V b) { return Json(s.GetVector4List(t, a, b)); }},
        {"ColorList", [](S s, V t, V a, V b) { return Json(s.GetColorList(t, a, b)); }},
        {"Color32List", [](S s, V t, V a, V b) { return Json(s.GetColor32List(t, a, b)); }},
        {"ByteListList", [](S s, V t, V a, V b) { return Lists(s.GetByteListList(t, a, b)); }},
        {"IntListList", [](S s, V t, V a, V b) { return Lists(s.GetIntListList(t, a, b)); }},
        {"FloatListList", [](S s, V t, V a, V b) { return Lists(s.GetFloatListList(t, a, b)); }},
        {"BoolListList", [](S s, V t, V a, V b) { return Lists(s.GetBoolListList(t, a, b)); }},
        {"StringListList", [](S s, V t, V a, V b) { return Lists(s.GetStringListList(t, a, b)); }},
    };
    return parsers;
}

struct ParserCase {
    const char* parser;
    const char* text;
    const char* expected;  // JSON
    // Defaults let a row stop after its expected value; rows that set just the first separator
    // keep the comma for the inner level.
    const char* separator1 = "|";
    const char* separator2 = ",";
};

// "300|-4|10" as Color32 clamps 300 to 255 and -4 to 0, keeps 10, and leaves the missing alpha at
// 255. "0.5|,2" as ColorList has two outer parts; in ",2" the empty first component gives 0 and 2
// clamps to 1, so that colour is [0,1,1,1]. "," as IntListList is one non-empty outer part whose
// inner parts are dropped, giving [[]], while "|" has only empty outer parts and gives []. Blanks
// around a number are skipped, but " 0" as a flag is neither empty nor "0", so it is true.
const ParserCase kParserCases[] = {
    // Whole numbers: decimal of the type's width, anything else 0.
    {"Byte", "200", "200"},
    {"Byte", "256", "0"},
    {"Byte", "-1", "0"},
    {"Byte", " 7 ", "7"},
    {"Int32", "12abc", "0"},
    {"Int32", "99999999999", "0"},
    {"Int32", "-2147483648", "-2147483648"},
    {"Int32", "2147483648", "0"},
    {"Int32", "+42", "42"},
    {"Int32", "+-5", "0"},
    {"Int32", "0x10", "0"},
    {"Int32", "1.5", "0"},
    {"Int32", "", "0"},
    // Decimal numbers with '.', whatever the locale; a comma is no decimal point; non-finite is a failure.
    {"Float", "1.5", "1.5"},
    {"Float", "-.25", "-0.25"},
    {"Float", "1e3", "1000"},
    {"Float", "1,5", "0"},
    {"Float", "nan", "0"},
    {"Float", "inf", "0"},
    {"Float", "1e999", "0"},
    {"Float", "abc", "0"},
    // Flags: only the empty text and "0" are false.
    {"Boolean", "0", "false"},
    {"Boolean", "", "false"},
    {"Boolean", "00", "true"},
    {"Boolean", "false", "true"},
    {"Boolean", "no", "true"},
    {"Boolean", " 0", "true"},
    {"String", "a b|c", "\"a b|c\""},
    // Vectors: missing components 0, extra parts ignored, bad parts 0.
    {"Vector2", "7", "[7,0]"},
    {"Vector2", "", "[0,0]"},
    {"Vector2", "1|2|3", "[1,2]"},
    {"Vector2", "x|2", "[0,2]"},
    {"Vector3", "1.5|2", "[1.5,2,0]"},
    {"Vector4", "1|2|3|4|5", "[1,2,3,4]"},
    // Colours start white and are clamped; bytes are truncated after clamping.
    {"Color", "0.5|2", "[0.5,1,1,1]"},
    {"Color", "-1", "[0,1,1,1]"},
    {"Color", "", "[1,1,1,1]"},
    {"Color32", "300|-4|10", "[255,0,10,255]"},
    {"Color32", "127.9", "[127,255,255,255]"},
    {"Color32", "", "[255,255,255,255]"},
    // Lists: empty parts dropped, bad elements become the element default.
    {"IntList", "3||5", "[3,5]"},
    {"IntList", "", "[]"},
    {"IntList", "1|x|2", "[1,0,2]"},
    {"IntList", "1;2|3", "[1,2,3]", ";|"},  // every character of a separator string separates
    {"ByteList", "1|300", "[1,0]"},
    {"FloatList", "0.5||-2", "[0.5,-2]"},
    {"BoolList", "0|1|x", "[false,true,true]"},
    {"StringList", "a||b|", "[\"a\",\"b\"]"},
    {"Vector2List", "1,2|3", "[[1,2],[3,0]]"},
    {"Vector3List", "||1,2,3", "[[1,2,3]]"},
    {"Vector4List", "1,2,3,4,5", "[[1,2,3,4]]"},
    {"ColorList", "0.5|,2", "[[0.5,1,1,1],[0,1,1,1]]"},  // an empty component is 0, not white
    {"Color32List", "300,0|", "[[255,0,255,255]]"},
    // Lists of lists: one wrapper per non-empty outer part, even when its elements are all empty.
    {"IntListList", "1,2|3", "[[1,2],[3]]"},
    {"IntListList", ",", "[[]]"},
    {"IntListList", "|", "[]"},
    {"IntListList", "1,,2||3,x", "[[1,2],[3,0]]"},
    {"IntListList", "1,2;3|4", "[[1,2],[3],[4]]", "|;"},
    {"StringListList", "a,b||c,", "[[\"a\",\"b\"],[\"c\"]]"},
    {"ByteListList", "1,999|2", "[[1,0],[2]]"},
    {"FloatListList", "0.5,x", "[[0.5,0]]"},
    {"BoolListList", "0,1|,", "[[false,true],[]]"},
};

TEST(QSheetCellParsers, FollowTheCellRules) {
    FruitSheet sheet;
    for (const auto& c : kParserCases) {
        SCOPED_TRACE(std::string(c.parser) + " of \"" + c.text + "\" (separators \"" + c.separator1 +
                     "\", \"" + c.separator2 + "\")");
        auto parser = Parsers().find(c.parser);
        // Stops the test on a misspelt parser name, before the end iterator would be dereferenced
        // below.
        ASSERT_NE(parser, Parsers().end());
        // Expected texts such as [7,0] hold whole numbers while the parser yields floats, so this
        // relies on Json comparing numbers by value. The fractions in the table, such as 0.5 and
        // -0.25, are exact in binary, so exact equality holds.
        EXPECT_EQ(parser->second(sheet, c.text, c.separator1, c.separator2), Json::parse(c.expected));
    }
    EXPECT_EQ(sheet.GetColumnIndexByColumnName("key"), -1);
}

// A sheet class that changes how numbers convert: vectors and lists go through the virtual slots.
class RomanSheet : public sheet_test::FruitSheet {
    QTYPE(RomanSheet, FruitSheet)
public:
    // Only "V" is special; other text falls through to the base, so mixed cells such as "V|1"
    // still read their plain numbers.
    std::int32_t GetInt32(std::string_view s) const override {
        return s == "V" ? 5 : FruitSheet::GetInt32(s);
    }
    float GetFloat(std::string_view s) const override { return s == "V" ? 5.f : FruitSheet::GetFloat(s); }
};

TEST(QSheetCellParsers, CompositesConvertThroughTheVirtualSlots) {
    RomanSheet sheet;
    EXPECT_EQ(sheet.GetIntList("V|1", "|"), (std::vector<int>{5, 1}));
    // The outer split gives "V,1" and "V", and each inner element goes through the override: {5,
    // 1} and {5}.
    EXPECT_EQ(sheet.GetIntListList("V,1|V", "|", ","),
              (std::vector<qelto::BaseIntList>{qelto::BaseIntList({5, 1}), qelto::BaseIntList({5})}));
    EXPECT_EQ(sheet.GetVector2("V|2", "|"), platform::Vector2(5, 2));
    EXPECT_EQ(sheet.GetColor32("V", "|"), (platform::Color32{5, 255, 255, 255}));
}

// --- lookups on one sheet ---

class QSheetLookups : public SheetFixture {};

TEST_F(QSheetLookups, DuplicateKeysKeepTheFirstRowWithOneError) {
    auto sheet = sheet_test::Fruits("fruit", {{5, "first"}, {7, "seven"}, {5, "second"}});
    EXPECT_EQ(sheet->GetRowData(5)->name, "first");
    EXPECT_EQ(sheet->GetRowData(7)->name, "seven");
    // The second row with key 5 is left out of the dictionary but stays in rows(), where it can be
    // reached by position.
    EXPECT_EQ(sheet->key2RowDataDict().size(), 2u);
    ASSERT_EQ(sheet->rows().size(), 3u);
    EXPECT_EQ(sheet->rows()[2]->name, "second");
    // The index is built once: one error, naming the class and the key.
    EXPECT_EQ(log().Count(",数据表包含重复ID项目,ID 5"), 1) << Lines();
    EXPECT_TRUE(
        log().Contains(platform::LogLevel::Error, "sheet_test::FruitSheet,数据表包含重复ID项目,ID 5"));
    EXPECT_EQ(sheet->GetRow(5, false), sheet->rows()[0]);
}

// Which misses warn: the typed lookup always (but never for key 0), the virtual ones only with logging on,
// and never with tryGet.
TEST_F(QSheetLookups, MissWarningsFollowTheLoggingSwitchAndTryGet) {
    auto sheet = sheet_test::Fruits("fruit", {{1, "a"}, {2, "b"}});
    using Lookup = std::function<std::shared_ptr<const qelto::QRowData>(bool tryGet)>;
    struct Case {
        const char* name;
        Lookup lookup;
        const char* warning;
        bool warnsWithLoggingOff;
        bool warnsWithLoggingOn;
    };
    // Both prefixes stop before the number, so one text serves several cases; full messages with
    // their numbers are checked after the loop.
    const char* missingKey = "配置表sheet_test::FruitSheet 无法找到配置行 ";
    const char* missingIndex = "配置表sheet_test::FruitSheet 找不到第 ";
    // The unsigned value 4294967295 is 2^32 - 1, which has the same bits as -1 in 32 bits. It must
    // be a miss both as a key and as a position, not wrap round to a row.
    const Case cases[] = {
        {"GetRowData(9)", [&](bool t) { return sheet->GetRowData(9, t); }, missingKey, true, true},
        {"GetRowData(0)", [&](bool t) { return sheet->GetRowData(0, t); }, missingKey, false, false},
        {"GetRowData(9u)", [&](bool t) { return sheet->GetRowData(9u, t); }, missingKey, true, true},
        {"GetRow(9)", [&](bool t) { return sheet->GetRow(9, t); }, missingKey, false, true},
        {"GetRow(0)", [&](bool t) { return sheet->GetRow(0, t); }, missingKey, false, true},
        {"GetRow(4294967295u)", [&](bool t) { return sheet->GetRow(4294967295u, t); }, missingKey, false,
         true},
        {"GetRowByIndex(-1)", [&](bool t) { return sheet->GetRowByIndex(-1, t); }, missingIndex, false, true},
        {"GetRowByIndex(count)", [&](bool t) { return sheet->GetRowByIndex(2, t); }, missingIndex, false,
         true},
        {"GetRowByIndex(4294967295u)", [&](bool t) { return sheet->GetRowByIndex(4294967295u, t); },
         missingIndex, false, true},
    };
    for (const auto& c : cases) {
        for (bool logging : {false, true}) {
            for (bool tryGet : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (logging ? " logging on" : " logging off") +
                             (tryGet ? " tryGet" : ""));
                qelto::Q::logEnable = logging;
                // Entries from the previous round would otherwise be counted against this one.
                log().Clear();
                EXPECT_EQ(c.lookup(tryGet), nullptr);
                // With logging off and tryGet false, GetRowData(9) expects a warning and GetRow(9)
                // expects none; tryGet silences both.
                bool warns = !tryGet && (logging ? c.warnsWithLoggingOn : c.warnsWithLoggingOff);
                EXPECT_EQ(log().Contains(platform::LogLevel::Warning, c.warning), warns) << Lines();
                // The total count rules out extra entries at other levels or with other wording,
                // not just a second warning.
                EXPECT_EQ(log().Entries().size(), warns ? 1u : 0u) << Lines();
            }
        }
    }
    qelto::Q::logEnable = true;
    log().Clear();
    sheet->GetRow(9, false);
    sheet->GetRowByIndex(2, false);
    EXPECT_TRUE(log().Contains("配置表sheet_test::FruitSheet 无法找到配置行 9")) << Lines();
    EXPECT_TRUE(log().Contains("配置表sheet_test::FruitSheet 找不到第 2 行")) << Lines();
}

TEST_F(QSheetLookups, HitsByKeyAndPositionReturnTheStoredRows) {
    auto sheet = sheet_test::Fruits("fruit", {{10, "ten"}, {-3, "minus"}});
    EXPECT_EQ(sheet->GetRowData(10u)->name, "ten");
    // Negative numbers are valid keys here, unlike in GetRowByIndex, where they are a miss.
    EXPECT_EQ(sheet->GetRow(-3, false), sheet->rows()[1]);
    EXPECT_EQ(sheet->GetRowByIndex(0u, false), sheet->rows()[0]);
    EXPECT_EQ(sheet->GetRowByIndex(1, false), sheet->rows()[1]);
    // Nothing is copied: every lookup hands out the same row object.
    EXPECT_EQ(sheet->GetRowData(10).get(), sheet->rows()[0].get());
    EXPECT_TRUE(log().Entries().empty()) << Lines();
}

TEST_F(QSheetLookups, AnEmptySheetFindsNothingAndRetriesTheIndex) {
    auto sheet = sheet_test::MakeSheet<FruitSheet>("empty");
    // Asked before there are rows: if this lookup left an empty index behind as final, row 4 below
    // would not be found.
    EXPECT_EQ(sheet->GetRowData(1, true), nullptr);
    EXPECT_TRUE(sheet->key2RowDataDict().empty());
    sheet->SetRows({{4, "late"}});
    EXPECT_EQ(sheet->GetRowData(4)->name, "late");
}

// --- the asset form ---

TEST_F(QSheetLookups, AssetRoundTripKeepsClassNameAndRowsInOrder) {
    // The loader creates sheets by class name.
    sheet_test::FruitSheet::StaticType().SetFactory(
        [] { return std::make_shared<sheet_test::FruitSheet>(); });
    // Registration makes the class findable by the name written in the asset. The asset tests
    // repeat this step, so none of them relies on another having run first.
    platform::TypeInfo::Register(sheet_test::FruitSheet::StaticType());
    // Key 3 comes before key 1, so sorting by key on writing or reading would show up in the
    // checks below.
    auto sheet = sheet_test::Fruits("market", {{3, "三"}, {1, "one"}});
    std::string bytes = qelto::WriteSheetAsset(*sheet);
    std::string error;
    auto read = qelto::ReadSheetAsset(bytes, &error);
    ASSERT_TRUE(read) << error;
    // The reader returns a general sheet pointer; the cast succeeds only if the class named in the
    // asset was created.
    auto fruits = std::dynamic_pointer_cast<FruitSheet>(read);
    ASSERT_TRUE(fruits);
    EXPECT_EQ(fruits->Name(), "market");
    ASSERT_EQ(fruits->rows().size(), 2u);
    EXPECT_EQ(fruits->rows()[0]->name, "三");
    EXPECT_EQ(fruits->rows()[1]->key, 1);
}

TEST_F(QSheetLookups, BrokenAssetsAreRefusedWithAReason) {
    sheet_test::FruitSheet::StaticType().SetFactory(
        [] { return std::make_shared<sheet_test::FruitSheet>(); });
    platform::TypeInfo::Register(sheet_test::FruitSheet::StaticType());
    // Each text lacks or spoils one thing. FruitRow names a class that is no sheet, so it fails
    // just as an unknown name does. Row errors give the position counted from 0: the number 7 is
    // row 1, and the key that holds text sits in row 0.
    const std::pair<const char*, const char*> cases[] = {
        {"", "not JSON"},
        {"{\"type\":\"sheet_test::FruitSheet\",\"name\":\"x\",\"_rows\":[", "not JSON"},
        {"[1,2]", "expected a JSON object"},
        {"{\"name\":\"x\",\"_rows\":[]}", "no sheet class"},
        {"{\"type\":\"sheet_test::FruitSheet\",\"_rows\":[]}", "no asset name"},
        {"{\"type\":\"sheet_test::FruitSheet\",\"name\":\"x\"}", "no rows"},
        {"{\"type\":\"sheet_test::NoSuchSheet\",\"name\":\"x\",\"_rows\":[]}", "not a known sheet class"},
        {"{\"type\":\"sheet_test::FruitRow\",\"name\":\"x\",\"_rows\":[]}", "not a known sheet class"},
        {"{\"type\":\"sheet_test::FruitSheet\",\"name\":\"x\",\"_rows\":{}}", "not an array"},
        {"{\"type\":\"sheet_test::FruitSheet\",\"name\":\"x\",\"_rows\":[{\"key\":1},7]}", "row 1"},
        {"{\"type\":\"sheet_test::FruitSheet\",\"name\":\"x\",\"_rows\":[{\"key\":\"one\"}]}", "row 0: key"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(bytes);
        std::string error;
        EXPECT_EQ(qelto::ReadSheetAsset(bytes, &error), nullptr);
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST_F(QSheetLookups, ABundleThatHoldsNoReadableSheetIsAFailedLoadWithItsPathLogged) {
    sheet_test::FruitSheet::StaticType().SetFactory(
        [] { return std::make_shared<sheet_test::FruitSheet>(); });
    platform::TypeInfo::Register(sheet_test::FruitSheet::StaticType());
    // Builds an archive with a single entry, marks that entry as the main asset and opens the
    // written bytes again. It uses EXPECT checks because googletest's ASSERT macros need a
    // function that returns void, and this one returns the archive.
    auto bundle = [](const std::string& entryName, platform::AssetKind kind, const std::string& bytes) {
        platform::ArchiveWriter writer;
        EXPECT_TRUE(writer.Add(entryName, kind, bytes));
        writer.SetMainAsset(entryName);
        std::string out;
        EXPECT_TRUE(writer.Write(out));
        return platform::Archive::Open(out);
    };
    // The asset calls itself "fruit"; each failing case below changes just one of entry name, kind
    // or bytes against this working bundle.
    const std::string good = qelto::WriteSheetAsset(*sheet_test::Fruits("fruit", {{1, "apple"}}));
    auto ok = bundle("fruit", platform::AssetKind::DataSheet, good);
    ASSERT_TRUE(ok);
    auto sheet = qelto::ReadSheetBundle(*ok, "uiproject/assets/qbundles/xlsxassets/fruit.asset");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Name(), "fruit");
    EXPECT_TRUE(log().Entries().empty()) << Lines();

    // A wrong kind is refused even with readable bytes. An entry called "other" clashes with the
    // name "fruit" stored inside. Cutting the bytes in half leaves JSON that does not close.
    const std::pair<std::unique_ptr<platform::Archive>, const char*> cases[] = {
        {bundle("fruit", platform::AssetKind::Text, good), "is no sheet"},
        {bundle("other", platform::AssetKind::DataSheet, good), "calls itself \"fruit\""},
        {bundle("fruit", platform::AssetKind::DataSheet, good.substr(0, good.size() / 2)), "not JSON"},
    };
    for (const auto& [archive, reason] : cases) {
        SCOPED_TRACE(reason);
        // The archive itself must open, so that the null result below comes from reading the
        // sheet.
        ASSERT_TRUE(archive);
        log().Clear();
        EXPECT_EQ(qelto::ReadSheetBundle(*archive, "uiproject/x.asset"), nullptr);
        // The call is given no error string, so the path and the reason are looked for in the log.
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "数据表读取失败: uiproject/x.asset: "))
            << Lines();
        EXPECT_TRUE(log().Contains(reason)) << Lines();
    }
}

}  // namespace
