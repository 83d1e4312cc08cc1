/*
 * Exercises the static sheet registry: sheets go in through Register or OnAssetLoaded, are found
 * again by class, sheet name, row class, key or index, and leave through removal or Clear. The
 * registry is shared by the whole process, so SheetFixture empties it around its tests and
 * captures the log, which the tests read to tell silent misses from reported ones. The language
 * tests build on that fixture by registering a text sheet, and the last ones also install it as
 * the text source behind QTools. Many checks depend on the order of registrations, lookups and log
 * clears before them.
 */
#include "framework/data/QSheetRegistry.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>

#include "framework/core/QTools.h"
#include "tests/framework/data/SheetTestTypes.h"

namespace {

using platform::LogLevel;
using qelto::QSheetData;
using qelto::QSheetRegistry;
using sheet_test::BerryRow;
using sheet_test::BerrySheet;
using sheet_test::FruitRow;
using sheet_test::Fruits;
using sheet_test::FruitSheet;
using sheet_test::MakeSheet;

// Adds nothing to SheetFixture; it gives these tests their own suite name. Each one starts with an
// empty registry and logging off.
class QSheetRegistryTest : public sheet_test::SheetFixture {};

TEST_F(QSheetRegistryTest, VariantsAnswerByNameAndTheEmptyNameMeansTheFirstRegistered) {
    // Both variants hold key 1 with different names, so the row's name alone shows which sheet
    // answered.
    auto off = Fruits("dataoff_choose5", {{1, "off"}});
    auto on = Fruits("dataon_choose5", {{1, "on"}});
    ASSERT_TRUE(QSheetRegistry::Register(off));
    ASSERT_TRUE(QSheetRegistry::Register(on));

    EXPECT_EQ(QSheetRegistry::GetSheet(&FruitSheet::StaticType(), ""), off);
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("dataon_choose5"), on);
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "off");
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1, "dataon_choose5")->name, "on");
    EXPECT_EQ(QSheetRegistry::GetRowByIndex<FruitRow>(0, "dataon_choose5")->name, "on");
    // Has to stay ahead of the missing variant below, which writes an error to the same log.
    EXPECT_TRUE(log().Entries().empty()) << Lines();

    // A missing variant of a registered class is an error whatever the logging switch.
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("dataon_choose0"), nullptr);
    EXPECT_TRUE(
        log().Contains(LogLevel::Error, "无法获取 sheet_test::FruitSheet 类型的数据表 dataon_choose0"))
        << Lines();
    // The next lookup's error shares its ending with the one just checked, so without this clear
    // the old entry would satisfy the check.
    log().Clear();
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1, "dataon_choose0"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "类型的数据表 dataon_choose0")) << Lines();
}

TEST_F(QSheetRegistryTest, BaseTypesFindTheFirstDerivedClassInRegistrationOrder) {
    auto berries = MakeSheet<BerrySheet>("berries");
    // BerrySheet inherits a row list typed for FruitRow, so only this flag makes the objects
    // BerryRow. With plain FruitRow objects the FruitRow lookup further down would no longer be a
    // lookup by base class.
    berries->SetRows({{1, "blue"}}, /*berries=*/true);
    auto text = MakeSheet<sheet_test::PlainTextSheet>("text");
    // Key 7 exists only here and key 1 only in the berry sheet, so the key found tells which sheet
    // was searched.
    text->Add(7, "七", "seven");
    ASSERT_TRUE(QSheetRegistry::Register(berries));
    ASSERT_TRUE(QSheetRegistry::Register(text));

    // Every sheet class derives from QSheetData: the first sheet of the first registered class.
    EXPECT_EQ(QSheetRegistry::GetSheet(&QSheetData::StaticType(), ""), berries);
    // FruitSheet itself has nothing registered: its derived class answers, by name too, without a message.
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>(), berries);
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("berries"), berries);
    // With no FruitSheet registered, an unknown name is a silent null; the empty-log check below
    // covers this call too. The same miss on a registered class is an error, as the end of the
    // test shows.
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("nothing"), nullptr);
    // Rows by a base class of their row class.
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "blue");
    // BerryRow reaches QRowData through FruitRow, and the berry sheet was registered first, so key
    // 1 is found there.
    EXPECT_EQ(QSheetRegistry::GetRow<qelto::QRowData>(1)->key, 1);
    EXPECT_EQ(QSheetRegistry::GetRow<qelto::TextRowBase>(7)->key, 7);
    EXPECT_TRUE(log().Entries().empty()) << Lines();
    // A registered class asked for a name only another class has: the exact class answers, with its error.
    EXPECT_EQ(QSheetRegistry::GetSheet<sheet_test::PlainTextSheet>("berries"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "无法获取 sheet_test::PlainTextSheet 类型的数据表 berries"));
}

TEST_F(QSheetRegistryTest, AnEmptySheetRegistersButRecordsNoRowClass) {
    auto empty = MakeSheet<FruitSheet>("empty");
    // Logging must be on before Register, because the warning checked below is written during
    // registration.
    qelto::Q::logEnable = true;
    ASSERT_TRUE(QSheetRegistry::Register(empty));
    // Reading its first row at registration warns like any index miss with logging on.
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "配置表sheet_test::FruitSheet 找不到第 0 行")) << Lines();
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>(), empty);
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("empty"), empty);
    log().Clear();
    // The sheet is known but its row class is not, so there is no sheet to search and no miss
    // message from one, although logging is still on. In the next call tryGet also keeps the
    // facade quiet.
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1), nullptr);
    EXPECT_EQ(QSheetRegistry::RowDataByIndex<FruitRow>(0, "", /*tryGet=*/true), nullptr);
    EXPECT_TRUE(log().Entries().empty()) << Lines();
}

TEST_F(QSheetRegistryTest, RemovingTheOnlySheetOfAClassLeavesItsEmptyEntryInFront) {
    auto fruits = Fruits("fruit", {{1, "apple"}});
    auto berries = MakeSheet<BerrySheet>("berries");
    berries->SetRows({{1, "blue"}}, true);
    ASSERT_TRUE(QSheetRegistry::Register(fruits));
    ASSERT_TRUE(QSheetRegistry::Register(berries));

    EXPECT_TRUE(QSheetRegistry::OnAssetPreUnLoaded(fruits));
    // The exact class still has its (now empty) entry, so the derived class does not step in.
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>(), nullptr);
    // The berry sheet does hold key 1, so null here shows that the row lookup stays with the
    // emptied FruitSheet entry as well.
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1), nullptr);
    EXPECT_EQ(QSheetRegistry::GetSheet<BerrySheet>(), berries);
    EXPECT_EQ(QSheetRegistry::GetRow<BerryRow>(1)->name, "blue");
    // The name is gone too; a second removal does nothing.
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("fruit"), nullptr);
    EXPECT_FALSE(QSheetRegistry::Remove(fruits));
    // The class's row entry stays: registering it again serves its rows again.
    ASSERT_TRUE(QSheetRegistry::Register(fruits));
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "apple");
}

TEST_F(QSheetRegistryTest, ADuplicateNameIsRefusedAndItsRemovalKeepsTheRegisteredSheet) {
    // Same class and same name, but different row text and different objects, so the pointer
    // comparisons below show which of the two is registered.
    auto first = Fruits("fruit", {{1, "first"}});
    auto second = Fruits("fruit", {{1, "second"}});
    ASSERT_TRUE(QSheetRegistry::Register(first));
    // Goes through OnAssetLoaded instead of Register because the error must also name the asset
    // path, which tells the clashing asset apart when class and sheet name are equal.
    EXPECT_FALSE(QSheetRegistry::OnAssetLoaded(second, "uiproject/assets/qbundles/xlsxassets/fruit2.asset"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "sheet_test::FruitSheet")) << Lines();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "fruit2.asset")) << Lines();
    EXPECT_EQ(QSheetRegistry::AllSheets(), (std::vector<std::shared_ptr<QSheetData>>{first}));

    // Unloading the refused sheet must not take the registered one's name or place.
    EXPECT_FALSE(QSheetRegistry::OnAssetPreUnLoaded(second));
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>("fruit"), first);
    // The unnamed lookup checks the sheet's place in the class's list, the named one above checks
    // the name entry; a wrong removal could damage either.
    EXPECT_EQ(QSheetRegistry::GetSheet<FruitSheet>(), first);
    // And the same sheet handed over twice is refused the second time.
    EXPECT_FALSE(QSheetRegistry::Register(first));
    EXPECT_EQ(QSheetRegistry::AllSheets().size(), 1u);
}

// A second sheet class whose rows are FruitRow too.
class OtherFruitSheet : public qelto::QSheetDataT<FruitRow> {
    QSHEET_TYPE(OtherFruitSheet)
public:
    // Appends to the row list only and leaves the key dictionary alone, unlike the Add of
    // PlainTextSheet, so add rows before the first lookup by key.
    void Add(int key) {
        auto row = std::make_shared<FruitRow>();
        row->key = key;
        _rows.push_back(row);
    }
};

TEST_F(QSheetRegistryTest, ARowClassClaimedByAnotherSheetClassLeavesTheSecondUnregistered) {
    auto fruits = Fruits("fruit", {{1, "apple"}});
    auto other = MakeSheet<OtherFruitSheet>("other");
    // Key 2 appears in no other sheet, so the null lookup for it at the end shows that no row of
    // the refused sheet can be reached.
    other->Add(2);
    ASSERT_TRUE(QSheetRegistry::Register(fruits));
    EXPECT_FALSE(QSheetRegistry::Register(other));
    // The error has to name three classes: the disputed row class, the sheet class that already
    // holds it and the sheet class being refused.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "sheet_test::FruitRow")) << Lines();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "sheet_test::FruitSheet")) << Lines();
    EXPECT_TRUE(log().Contains(LogLevel::Error, "OtherFruitSheet")) << Lines();
    // Nothing of the refused sheet is registered, and the first mapping stays.
    EXPECT_EQ(QSheetRegistry::GetSheet(&OtherFruitSheet::StaticType(), ""), nullptr);
    EXPECT_EQ(QSheetRegistry::GetSheet(&OtherFruitSheet::StaticType(), "other"), nullptr);
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "apple");
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(2), nullptr);
    EXPECT_EQ(QSheetRegistry::AllSheets().size(), 1u);
}

TEST_F(QSheetRegistryTest, OnlySheetsAreTakenFromTheLoadModule) {
    // Null and objects that are not sheets are turned down with false, so the load module can pass
    // on whatever it loads.
    EXPECT_FALSE(QSheetRegistry::OnAssetLoaded(nullptr));
    EXPECT_FALSE(QSheetRegistry::OnAssetLoaded(std::make_shared<platform::Object>()));
    EXPECT_FALSE(QSheetRegistry::OnAssetPreUnLoaded(std::make_shared<platform::Object>()));
    EXPECT_TRUE(QSheetRegistry::AllSheets().empty());
    // Held as a plain Object on purpose: OnAssetLoaded must recognise the sheet by its runtime
    // type, not by the type of the pointer.
    std::shared_ptr<platform::Object> asset = Fruits("fruit", {{1, "apple"}});
    EXPECT_TRUE(QSheetRegistry::OnAssetLoaded(asset));
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "apple");
}

// The facade's lookups: which misses log what, with and without the logging switch and tryGet.
TEST_F(QSheetRegistryTest, FacadeMissTable) {
    // The only sheet in this test, with the single key 1. Lookups of PlainTextRow and
    // PlainTextSheet therefore stand for classes that were not loaded.
    ASSERT_TRUE(QSheetRegistry::Register(Fruits("fruit", {{1, "apple"}})));
    // One row of the table. The lookup is wrapped to return just found or not found, so calls with
    // different result types can share one loop.
    struct Case {
        // Also decides the expected result: a name containing "hit" must find something, any other
        // must not. Keep that word out of the names of misses.
        const char* name;
        std::function<bool()> lookupFinds;
        std::vector<std::string> linesWithLogging;  // nothing is logged with logging off
    };
    // A miss inside a registered sheet gives two lines, first the sheet's own and then the
    // facade's: key 9 is reported as a missing row and again with its row type. When no sheet
    // holds the class, only the facade's line appears. Passing tryGet silences both.
    const Case cases[] = {
        {"RowData hit", [] { return QSheetRegistry::RowData<FruitRow>(1) != nullptr; }, {}},
        {"RowData missing key",
         [] { return QSheetRegistry::RowData<FruitRow>(9) != nullptr; },
         {"配置表sheet_test::FruitSheet 无法找到配置行 9", "无法获取数据行,type=sheet_test::FruitRow,key=9"}},
        {"RowData key 0",
         [] { return QSheetRegistry::RowData<FruitRow>(0) != nullptr; },
         {"配置表sheet_test::FruitSheet 无法找到配置行 0", "无法获取数据行,type=sheet_test::FruitRow,key=0"}},
        {"RowData of an unloaded row class",
         [] { return QSheetRegistry::RowData<sheet_test::PlainTextRow>(1) != nullptr; },
         {"无法获取数据行,type=sheet_test::PlainTextRow,key=1"}},
        {"RowDataByIndex past the end",
         [] { return QSheetRegistry::RowDataByIndex<FruitRow>(3, "") != nullptr; },
         {"配置表sheet_test::FruitSheet 找不到第 3 行", "无法获取数据行,type=sheet_test::FruitRow,index=3"}},
        {"RowDataByIndex past the end, tryGet",
         [] { return QSheetRegistry::RowDataByIndex<FruitRow>(3, "", true) != nullptr; },
         {}},
        {"SheetData of an unloaded class",
         [] { return QSheetRegistry::SheetData<sheet_test::PlainTextSheet>() != nullptr; },
         {"无法获取数据表 sheet_test::PlainTextSheet"}},
        {"SheetData hit", [] { return QSheetRegistry::SheetData<FruitSheet>("fruit") != nullptr; }, {}},
    };
    for (const auto& c : cases) {
        for (bool logging : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (logging ? ", logging on" : ", logging off"));
            qelto::Q::logEnable = logging;
            // Each pass counts its own lines, so what the previous pass logged must go first.
            log().Clear();
            bool expectFound = std::string(c.name).find("hit") != std::string::npos;
            EXPECT_EQ(c.lookupFinds(), expectFound);
            // The exact count is compared as well as the texts, so an extra message fails the case
            // too.
            std::size_t expected = logging ? c.linesWithLogging.size() : 0;
            EXPECT_EQ(log().Entries().size(), expected) << Lines();
            if (logging) {
                for (const auto& line : c.linesWithLogging)
                    EXPECT_TRUE(log().Contains(line)) << line << "\n" << Lines();
            }
        }
    }
    // A sheet name given to the row lookup is named in the facade's error.
    qelto::Q::logEnable = true;
    log().Clear();
    EXPECT_EQ(QSheetRegistry::RowData<FruitRow>(9, "fruit"), nullptr);
    EXPECT_TRUE(log().Contains("无法获取数据行,type=sheet_test::FruitRow,key=9,sheet name=fruit")) << Lines();
}

TEST_F(QSheetRegistryTest, CachedRowLookupsFollowLaterRegistrations) {
    // The first lookup resolves (and caches) "no sheet holds this row class".
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1), nullptr);
    // Registering must invalidate the cached miss, or the next lookup would still return null.
    ASSERT_TRUE(QSheetRegistry::Register(Fruits("fruit", {{1, "apple"}})));
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "apple");
    // Clear must drop the cached hit as well, or the lookup below would still reach the apple row
    // of the old sheet.
    QSheetRegistry::Clear();
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1), nullptr);
    // Same sheet name and same key with another text, so an answer left over from the first sheet
    // would show as "apple".
    ASSERT_TRUE(QSheetRegistry::Register(Fruits("fruit", {{1, "pear"}})));
    EXPECT_EQ(QSheetRegistry::GetRow<FruitRow>(1)->name, "pear");
}

// --- language text ---

class LanguageTextTest : public sheet_test::SheetFixture {
protected:
    // The base SetUp must run first: it clears the registry, which would throw away a text sheet
    // registered before it.
    void SetUp() override {
        SheetFixture::SetUp();
        auto text = MakeSheet<sheet_test::PlainTextSheet>("text");
        text->Add(10001, "第{0}关", "Level {0}");
        text->Add(30002, "按住屏幕瞄准", "Hold to aim");
        ASSERT_TRUE(QSheetRegistry::Register(text));
    }
};

TEST_F(LanguageTextTest, ReadsTheLanguagesColumn) {
    using platform::SystemLanguage;
    // The language picks the column by its lower-cased name, so Chinese reads the field that
    // PlainTextRow visits as "chinese" and English the one visited as "english".
    EXPECT_EQ(QSheetRegistry::LanguageText(30002, SystemLanguage::Chinese), "按住屏幕瞄准");
    EXPECT_EQ(QSheetRegistry::LanguageText(30002, SystemLanguage::English), "Hold to aim");
    // Placeholders are left for the caller to format.
    EXPECT_EQ(QSheetRegistry::LanguageText(10001, SystemLanguage::English), "Level {0}");
    EXPECT_TRUE(log().Entries().empty()) << Lines();
    EXPECT_FALSE(QSheetRegistry::TextSheetLacksLanguage(SystemLanguage::Chinese));
    // PlainTextRow visits no "french" field, so the sheet has no such column.
    EXPECT_TRUE(QSheetRegistry::TextSheetLacksLanguage(SystemLanguage::French));
}

TEST_F(LanguageTextTest, MissingColumnOrRowGivesTheEmptyText) {
    using platform::SystemLanguage;
    // Two calls, so that the count below can tell a message for each call from one that is
    // reported only once.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(QSheetRegistry::LanguageText(30002, SystemLanguage::French), "");
    }
    // Logged at every call, whatever the logging switch.
    EXPECT_EQ(log().Count("Text表不包含 french 语言!"), 2) << Lines();

    log().Clear();
    // The column exists and only the row is missing. Unlike a missing column, this miss follows
    // the logging switch: silent here, reported once the switch is on.
    EXPECT_EQ(QSheetRegistry::LanguageText(424242, SystemLanguage::Chinese), "");
    EXPECT_TRUE(log().Entries().empty()) << Lines();
    qelto::Q::logEnable = true;
    EXPECT_EQ(QSheetRegistry::LanguageText(424242, SystemLanguage::Chinese), "");
    // The message names TextRowBase and not PlainTextRow because the text lookup asks for rows by
    // their base class.
    EXPECT_TRUE(log().Contains("无法获取数据行,type=qelto::TextRowBase,key=424242")) << Lines();
}

// Needs no fixture: the column name is derived from the enum value alone, without a sheet or the
// log.
TEST(LanguageColumnName, IsTheLowerCasedLanguageName) {
    EXPECT_EQ(QSheetRegistry::LanguageColumnName(platform::SystemLanguage::Chinese), "chinese");
    EXPECT_EQ(QSheetRegistry::LanguageColumnName(platform::SystemLanguage::English), "english");
    // A name of several words is lowered as a whole, with no separator put between the words.
    EXPECT_EQ(QSheetRegistry::LanguageColumnName(platform::SystemLanguage::ChineseSimplified),
              "chinesesimplified");
}

TEST(LanguageTextWithoutSheet, IsEmptyAndLacksNothing) {
    // This test has no fixture, so it empties the registry itself.
    QSheetRegistry::Clear();
    EXPECT_EQ(QSheetRegistry::LanguageText(1, platform::SystemLanguage::English), "");
    // With no text sheet there is no column to miss, so the answer is false. False therefore does
    // not mean that the language can be read.
    EXPECT_FALSE(QSheetRegistry::TextSheetLacksLanguage(platform::SystemLanguage::English));
}

}  // namespace

// The facade's text lookup (QTools) reads the registered text sheet.
namespace {

// Repeats the language lookups through QTools with the same two text rows. The base fixture is
// visible here because unnamed namespaces in one source file are the same namespace.
class ToolsLanguageTextTest : public LanguageTextTest {
protected:
    void SetUp() override {
        LanguageTextTest::SetUp();
        // Connects QTools to the registry; until a text source is installed, QTools has no route
        // to the sheet registered by the base SetUp.
        QSheetRegistry::InstallTextSource();
    }
};

TEST_F(ToolsLanguageTextTest, GetLanguageTextReadsTheTextSheet) {
    using platform::SystemLanguage;
    EXPECT_EQ(qelto::QTools::GetLanguageText(30002, SystemLanguage::Chinese), "按住屏幕瞄准");
    EXPECT_EQ(qelto::QTools::GetLanguageText(30002, SystemLanguage::English), "Hold to aim");
    // Here the arguments are filled in: 12 replaces {0} in "Level {0}". The next call passes none
    // and gets the text back with its placeholder.
    EXPECT_EQ(qelto::QTools::GetLanguageText(10001, SystemLanguage::English, {std::any(12)}), "Level 12");
    EXPECT_EQ(qelto::QTools::GetLanguageText(10001, SystemLanguage::Chinese), "第{0}关");
    EXPECT_TRUE(log().Entries().empty()) << Lines();
    EXPECT_EQ(qelto::QTools::GetLanguageText(30002, SystemLanguage::French), "");
    EXPECT_TRUE(log().Contains("Text表不包含 french 语言!")) << Lines();
    // No row has key 99, so the caller gets the empty text, just as for the missing French column
    // above.
    EXPECT_EQ(qelto::QTools::GetLanguageText(99, SystemLanguage::English), "");
}

}  // namespace
