/*
 * Checks the path from CSV text to a typed sheet asset at two levels. The first tests call
 * BuildSheetAsset directly and read the bytes back through ReadSheetAsset, which is handed no
 * type, so the sheet class must be registered before any test runs. Rejected input is checked
 * through the text of the report, which names file, row, line and column. The fixture at the end
 * runs the whole content build over a temporary folder and looks at the bundles, the manifest and
 * the log.
 */
#include "tools/pipeline/QSheetBuild.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/io/Files.h"
#include "tests/framework/data/SheetTestTypes.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::LogLevel;
using qelto::BuildSheetAsset;
using qelto::QSheetBuildReport;

// A row with one column of each kind the game's sheets use.
class GadgetRow : public qelto::QRowData {
    QTYPE(GadgetRow, qelto::QRowData)
public:
    std::string label;
    int price = 0;
    // An 8-bit field, so 255 is the largest value a cell may hold; the bad-cell cases use 256 to
    // step just past it.
    std::uint8_t kind = 0;
    float ratio = 0;
    bool shiny = false;
    // Written in one cell as x|y, so 1.5|-2 reads as (1.5, -2).
    platform::Vector2 offset;
    std::vector<int> levels;
    std::vector<std::string> tags;
    // A list of lists: | parts the outer list and ; the inner ones, so a;b|c becomes {a, b} and
    // {c}.
    std::vector<qelto::BaseStringList> params;
    // The names passed here are the column names a CSV header must use, and the order of the calls
    // is the order of the fields in the asset. The base class goes first, which puts key ahead of
    // the columns added here. A field left out of this list would make its column unknown to the
    // builder.
    void VisitFields(platform::FieldVisitor& v) override {
        QRowData::VisitFields(v);
        v("label", label);
        v("price", price);
        v("kind", kind);
        v("ratio", ratio);
        v("shiny", shiny);
        v("offset", offset);
        v("levels", levels);
        v("tags", tags);
        v("params", params);
    }
};

// Ties the row type to a sheet class; a prototype of it tells BuildSheetAsset which columns to
// expect.
class GadgetSheet : public qelto::QSheetDataT<GadgetRow> {
    QSHEET_TYPE(GadgetSheet)
};

// The lambda runs while the program's globals are initialised, before main starts the tests. The
// factory is set before the type is registered, so whoever finds the type can also create a sheet
// from it.
const bool kGadgetCreatable = [] {
    GadgetSheet::StaticType().SetFactory([] { return std::make_shared<GadgetSheet>(); });
    platform::TypeInfo::Register(GadgetSheet::StaticType());
    return true;
}();

const char* kHeader = "key,label,price,kind,ratio,shiny,offset,levels,tags,params\n";

// Makes the full round trip from text to bytes to sheet. A failed build returns null and leaves
// the reasons in the report, while a failed read also records a test failure here. Callers must
// check the pointer before using it.
std::shared_ptr<GadgetSheet> BuildAndRead(const std::string& csv, QSheetBuildReport& report) {
    GadgetSheet prototype;
    std::string bytes;
    if (!BuildSheetAsset(prototype, "gadgets", csv, "sheets/Gadget.csv", bytes, report)) return nullptr;
    std::string error;
    // The cast gives null as well when the bytes come back as some other sheet class, so a pass
    // proves that the type survived the trip.
    auto sheet = std::dynamic_pointer_cast<GadgetSheet>(qelto::ReadSheetAsset(bytes, &error));
    EXPECT_TRUE(sheet) << error;
    return sheet;
}

// Joins the errors so that one search covers them all; a match does not tell which error it was
// found in.
std::string Errors(const QSheetBuildReport& report) {
    std::string out;
    for (const auto& e : report.errors) out += e + "\n";
    return out;
}

// The header runs in the reverse of the declared order, so cells have to be matched by column name
// and not by position. In the first row the quotes keep "bow, long" as one cell, and x||y loses
// its empty middle part to give {x, y}. The second row fills nothing but the key.
TEST(QSheetBuild, CellsAreParsedIntoTypedRowsInDeclaredOrder) {
    ASSERT_TRUE(kGadgetCreatable);
    QSheetBuildReport report;
    // Columns in another order than declared, a quoted text with a comma, lists with empty parts.
    std::string csv =
        "params,tags,levels,offset,shiny,ratio,kind,price,label,key\n"
        "\"a;b|c\",x||y,1|20,1.5|-2,1,0.25,3,120,\"bow, long\",10001\n"
        ",,,,,,,,,10002\n";
    auto sheet = BuildAndRead(csv, report);
    ASSERT_TRUE(sheet) << Errors(report);
    EXPECT_EQ(sheet->Name(), "gadgets");
    EXPECT_EQ(report.rowCount, 2u);
    ASSERT_EQ(sheet->rows().size(), 2u);
    // Rows keep the order of the source, so index 0 is key 10001 and index 1 is the nearly empty
    // row.
    const GadgetRow& r = *sheet->rows()[0];
    EXPECT_EQ(r.key, 10001);
    EXPECT_EQ(r.label, "bow, long");
    EXPECT_EQ(r.price, 120);
    EXPECT_EQ(r.kind, 3);
    EXPECT_FLOAT_EQ(r.ratio, 0.25f);
    EXPECT_TRUE(r.shiny);
    EXPECT_EQ(r.offset, platform::Vector2(1.5f, -2.f));
    EXPECT_EQ(r.levels, (std::vector<int>{1, 20}));
    EXPECT_EQ(r.tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(r.params, (std::vector<qelto::BaseStringList>{qelto::BaseStringList({"a", "b"}),
                                                            qelto::BaseStringList({"c"})}));
    // Empty cells take the defaults.
    const GadgetRow& empty = *sheet->rows()[1];
    EXPECT_EQ(empty.price, 0);
    EXPECT_FALSE(empty.shiny);
    EXPECT_TRUE(empty.levels.empty());
    // The asset lists the row's fields in declared order.
    auto json = sheet->ToAssetJson();
    // Compared as a list, not as a set, since the order is the point: an asset that copied the
    // CSV's order would begin with params and fail.
    std::vector<std::string> names;
    for (const auto& [name, value] : json["_rows"][0].items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"key", "label", "price", "kind", "ratio", "shiny", "offset",
                                               "levels", "tags", "params"}));
}

TEST(QSheetBuild, BadCellsAndColumnsNameTheFileRowAndColumn) {
    const std::string good = "1,a,1,1,1,1,1|1,1,a,a\n";
    // Pairs a CSV with a piece of the error it must cause. Rows count from 1 after the header and
    // lines count from 1 with it, so row n here sits on line n + 1. Cells are taken whole: 12abc
    // is refused and not read as 12, and 5% is no number. A bad list element is numbered from 1,
    // so in 4|x the x is element 2.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(kHeader) + good + "2,b,12abc,1,1,1,1,1,b,b\n",
         "sheets/Gadget.csv: row 2 (line 3), column \"price\": \"12abc\" is not a 32-bit whole number"},
        {std::string(kHeader) + "1,a,1,256,1,1,1,1,a,a\n",
         "row 1 (line 2), column \"kind\": \"256\" is not a whole"},
        {std::string(kHeader) + "1,a,1,1,5%,1,1,1,a,a\n", "column \"ratio\": \"5%\" is not a number"},
        {std::string(kHeader) + "1,a,1,1,1,1,1,1,a,a\n" + "2,a,1,1,1,1,1,1,a,a\n" +
             "3,a,1,1,1.5,true,1,1,a,a\n",
         "row 3 (line 4), column \"shiny\": a flag is 0 or 1, not \"true\""},
        {std::string(kHeader) + "1,a,1,1,1,1,1|2|3,1,a,a\n", "column \"offset\": \"1|2|3\" has 3 components"},
        {std::string(kHeader) + "1,a,1,1,1,1,1,4|x,a,a\n", "column \"levels\": element 2: \"x\" is not"},
        {std::string(kHeader) + ",a,1,1,1,1,1,1,a,a\n",
         "row 1 (line 2), column \"key\": every row needs a key"},
        {std::string(kHeader) + "1,a,1\n", "row 1 (line 2): has 3 cells, the header has 10"},
        {"key,label,price,kind,ratio,shiny,offset,levels,tags,params,colour\n",
         "header (line 1), column \"colour\": unknown column"},
        {"key,label,kind,ratio,shiny,offset,levels,tags,params\n",
         "header (line 1), column \"price\": missing column"},
        {"key,label,price,kind,ratio,shiny,offset,levels,tags,params,price\n",
         "column \"price\": the column appears twice"},
        {std::string(kHeader) + "1,\"open\n", "sheets/Gadget.csv: line 2: a quoted cell is not closed"},
        {"", "sheets/Gadget.csv: no header row"},
    };
    for (const auto& [csv, expected] : cases) {
        SCOPED_TRACE(csv);
        GadgetSheet prototype;
        std::string bytes;
        QSheetBuildReport report;
        EXPECT_FALSE(BuildSheetAsset(prototype, "gadgets", csv, "sheets/Gadget.csv", bytes, report));
        // A failed build must leave the output empty, so that a caller can't store half a sheet.
        EXPECT_TRUE(bytes.empty());
        EXPECT_NE(Errors(report).find(expected), std::string::npos) << Errors(report);
    }
}

// Parsing goes on after a bad cell, so one run shows all the mistakes. The two faults sit in
// different rows and columns, and the errors must come in row order.
TEST(QSheetBuild, EveryBadCellOfASheetIsReported) {
    GadgetSheet prototype;
    std::string bytes;
    QSheetBuildReport report;
    std::string csv = std::string(kHeader) + "1,a,x,1,1,1,1,1,a,a\n" + "2,a,1,1,y,1,1,1,a,a\n";
    EXPECT_FALSE(BuildSheetAsset(prototype, "gadgets", csv, "g.csv", bytes, report));
    ASSERT_EQ(report.errors.size(), 2u) << Errors(report);
    EXPECT_NE(report.errors[0].find("row 1 (line 2), column \"price\""), std::string::npos);
    EXPECT_NE(report.errors[1].find("row 2 (line 3), column \"ratio\""), std::string::npos);
}

// Key 5 stands in rows 1 and 3. The build succeeds with a single warning, which names both places,
// the repeat first and then the row that had the key before it.
TEST(QSheetBuild, ADuplicateKeyIsAWarningAndTheFirstRowWinsAtRunTime) {
    QSheetBuildReport report;
    std::string csv =
        std::string(kHeader) + "5,first,1,1,1,1,,,,\n" + "7,other,1,1,1,1,,,,\n" + "5,second,1,1,1,1,,,,\n";
    auto sheet = BuildAndRead(csv, report);
    ASSERT_TRUE(sheet) << Errors(report);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(
        report.warnings[0].find("sheets/Gadget.csv: row 3 (line 4), column \"key\": key 5 is already used by "
                                "row 1 (line 2)"),
        std::string::npos)
        << report.warnings[0];
    // The repeated row is not dropped from the asset: all three are there, and it is the lookup by
    // key that settles on the first.
    EXPECT_EQ(sheet->rows().size(), 3u);
    EXPECT_EQ(sheet->GetRowData(5, true)->label, "first");
}

// The part before the first dot is the sheet and an optional middle part is the variant. With a
// variant, the asset takes the variant's name and the bundle lies in a folder named after the
// lower-cased sheet; without one, the lower-cased sheet name serves for both. The extension
// matches in either case. Spaces, empty parts, a second variant and anything after .csv are
// refused.
TEST(QSheetSourceName, GivesSheetVariantAssetAndBundleNames) {
    // The defaults let a refused name be written with just its file and false.
    struct Case {
        const char* file;
        bool ok;
        const char* sheet = "";
        const char* variant = "";
        const char* asset = "";
        const char* bundle = "";
    };
    const Case cases[] = {
        {"Level.dataon_choose5.csv", true, "Level", "dataon_choose5", "dataon_choose5",
         "assets/qbundles/xlsxassets/level/dataon_choose5.asset"},
        {"Audio.csv", true, "Audio", "", "audio", "assets/qbundles/xlsxassets/audio.asset"},
        {"Open.ad0.CSV", true, "Open", "ad0", "ad0", "assets/qbundles/xlsxassets/open/ad0.asset"},
        {"Level.csv.bak", false},
        {"Level.a.b.csv", false},
        {"Level 2.csv", false},
        {".csv", false},
        {"Level..csv", false},
        {"Le vel.x.csv", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        qelto::QSheetSource source;
        std::string error;
        ASSERT_EQ(qelto::ParseSheetSourceName(c.file, source, error), c.ok) << error;
        // A refused name has no parts to compare, so the checks below are for accepted ones.
        if (!c.ok) continue;
        EXPECT_EQ(source.sheet, c.sheet);
        EXPECT_EQ(source.variant, c.variant);
        EXPECT_EQ(source.assetName, c.asset);
        EXPECT_EQ(source.bundleName, c.bundle);
    }
}

// The content build with the sheet builder plugged in.
class SheetContentBuild : public ::testing::Test {
protected:
    // Lays out the least content these builds start from: a config file and an empty bundle folder
    // for the sheets to go to. The sink catches log lines, because a duplicate key shows up there
    // and does not fail the build.
    void SetUp() override {
        Write("config.ini", "SHOW_LOG=1\n");
        std::filesystem::create_directories(content() / "uiproject");
        log_ = std::make_shared<platform::CaptureLogSink>();
        platform::Log::AddSink(log_);
    }
    // The sink list outlives the fixture, so without this the sinks of finished tests would go on
    // collecting lines.
    void TearDown() override { platform::Log::RemoveSink(log_); }
    std::filesystem::path content() const { return dir_.path() / "content"; }
    std::filesystem::path out() const { return dir_.path() / "package"; }
    void Write(const std::string& rel, const std::string& text) {
        testing_support::WriteAll(content() / rel, text);
    }
    // Runs the build on the same two folders each time, so a second call in a test sees the
    // package left by the first.
    platform::ContentBuildReport Build() {
        // Knows one sheet id and answers null for any other, which is how the Widget case comes to
        // have no sheet class.
        auto factory = [](std::string_view id) -> std::shared_ptr<qelto::QSheetData> {
            return id == "Gadget" ? std::make_shared<GadgetSheet>() : nullptr;
        };
        return platform::BuildContent({content().string(), out().string()},
                                      {qelto::SheetContentBuilder(factory, "uiproject")});
    }

    testing_support::TempDir dir_;
    std::shared_ptr<platform::CaptureLogSink> log_;
};

TEST_F(SheetContentBuild, WritesOneDataSheetBundlePerSourceListedInTheManifest) {
    Write("sheets/Gadget.csv", std::string(kHeader) + "1,base,10,0,0,0,,,,\n");
    // The second row repeats key 1 on purpose, to bring about the warning looked for below.
    Write("sheets/Gadget.v2.csv",
          std::string(kHeader) + "1,second,20,0,0,0,,,,\n" + "1,again,30,0,0,0,,,,\n");
    auto report = Build();
    ASSERT_TRUE(report.ok) << report.error;
    // The duplicate key of the variant is reported, not fatal.
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "Gadget.v2.csv: row 2 (line 3), column \"key\""))
        << report.error;

    // The bundle names from the sheet sources are paths below the platform and bundle folders of
    // the package.
    const auto bundles = out() / "android" / "uiproject" / "assets" / "qbundles" / "xlsxassets";
    for (const auto& [file, asset] :
         {std::pair{"gadget.asset", "gadget"}, std::pair{"gadget/v2.asset", "v2"}}) {
        SCOPED_TRACE(file);
        std::string error;
        auto archive = platform::Archive::OpenFile((bundles / file).string(), &error);
        ASSERT_TRUE(archive) << error;
        ASSERT_NE(archive->MainEntry(), nullptr);
        EXPECT_EQ(archive->MainEntry()->name, asset);
        EXPECT_EQ(archive->MainEntry()->kind, platform::AssetKind::DataSheet);
        // The variant's sheet is named v2 after its asset, not Gadget after its class.
        auto sheet = qelto::ReadSheetAsset(archive->Bytes(*archive->MainEntry()), &error);
        ASSERT_TRUE(sheet) << error;
        EXPECT_EQ(sheet->Name(), asset);
    }
    // The manifest is itself an archive, named after the bundle folder it lies in.
    std::string error;
    auto manifestArchive =
        platform::Archive::OpenFile((out() / "android/uiproject/uiproject").string(), &error);
    ASSERT_TRUE(manifestArchive) << error;
    auto manifest = platform::BundleManifest::FromArchive(*manifestArchive, &error);
    ASSERT_TRUE(manifest) << error;
    EXPECT_TRUE(manifest->Contains("assets/qbundles/xlsxassets/gadget.asset"));
    EXPECT_TRUE(manifest->Contains("assets/qbundles/xlsxassets/gadget/v2.asset"));

    // Unchanged sources are not rebuilt.
    auto again = Build();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.rebuilt.empty());
}

// The word ten in a whole-number column must fail the entire build, with the same row and line
// numbers as a direct call gives.
TEST_F(SheetContentBuild, ABadCellStopsTheBuildNamingFileRowAndColumn) {
    Write("sheets/Gadget.csv", std::string(kHeader) + "1,a,10,0,0,0,,,,\n" + "2,b,ten,0,0,0,,,,\n");
    auto report = Build();
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find("Gadget.csv: row 2 (line 3), column \"price\": \"ten\""), std::string::npos)
        << report.error;
    // Nothing may be written for the platform, so a failed build can't be taken for a finished
    // package.
    EXPECT_FALSE(std::filesystem::exists(out() / "android"));
}

// The contents are a valid header each time, so it is the path alone that gets a file refused.
TEST_F(SheetContentBuild, UnknownSheetsAndStrayFilesStopThePlan) {
    const std::pair<const char*, const char*> cases[] = {
        {"sheets/Widget.csv", "there is no sheet class for \"Widget\""},
        {"sheets/notes.txt", "a sheet source is a .csv file"},
        {"sheets/more/Gadget.csv", "sheet sources sit directly in \"sheets/\""},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        // Clears the file of the previous case, which would otherwise still be there to stop the
        // build for its own reason.
        std::filesystem::remove_all(content() / "sheets");
        Write(file, std::string(kHeader));
        auto report = Build();
        EXPECT_FALSE(report.ok);
        EXPECT_NE(report.error.find(reason), std::string::npos) << report.error;
        EXPECT_NE(report.error.find(file), std::string::npos) << report.error;
    }
}

}  // namespace
