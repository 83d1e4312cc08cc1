/*
 * Checks the game's sheet types against a fixed contract. The first test takes each id from
 * GameSheetIds, creates the sheet with NewGameSheet, checks its type names and base, then has a
 * new row report its fields through a visitor and compares them with a literal table. The second
 * test checks which framework types the rows derive from and that text columns can be looked up by
 * name. No sheet content is loaded, so the table covers column names and order, not values.
 */
#include "game/sheets/Sheets.h"

#include <gtest/gtest.h>

#include <map>

#include "framework/data/QSheetRegistry.h"

namespace {

using namespace archery;

// The visitor appends each name as VisitFields reports it, so the result keeps the row's own order
// and a moved column fails the comparison just like a missing one. The names are copied into
// strings because a string_view does not own its text.
std::vector<std::string> FieldNames(qelto::QRowData& row) {
    struct Names : platform::FieldVisitor {
        std::vector<std::string> names;
        void Visit(std::string_view name, const platform::FieldRef&) override { names.emplace_back(name); }
    } v;
    row.VisitFields(v);
    return v.names;
}

// The columns each sheet's rows carry, in declared order: the contract with the content and the saved data.
TEST(GameSheets, RowsCarryEveryColumnInDeclaredOrder) {
    // Keyed by the bare sheet id. Spelling and case count: Level has "Reward" and "EventTitle",
    // while DailyGift has "coinReward".
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Audio",
         {"key", "soundType", "typeParams", "delayTime", "fadeInTime", "fadeOutTime", "volume", "loopCount",
          "interval", "random", "path"}},
        {"DailyGift", {"key", "taskIndex", "levelStage", "coinReward", "diamondReward"}},
        {"Effect", {"key", "resPath", "delayTime", "lastTime", "originTime"}},
        {"Guide",
         {"key", "triggerConditions", "triggerParams", "completeConditions", "completeParams",
          "archiveConditions", "archiveParams", "clickMask", "mask", "targetType", "targetParams", "tipType",
          "side", "offset", "content", "angle"}},
        {"Item", {"key", "initCount"}},
        {"Level",
         {"key", "sortIndex", "suggestStars", "recommendDamage", "Reward", "path", "sceneMap", "title",
          "clueMsg", "clueMsgPlus", "arrowCount", "countdownTime", "chooseEvent", "EventTitle",
          "EventDescribe", "difficultContro"}},
        {"OnlineStandby", {"key", "taskIndex", "taskTime", "levelStage", "coinReward", "diamondReward"}},
        {"Open", {"key", "condition", "parameter", "showCDtype", "showCDcount"}},
        {"Product", {"key", "nameInShop", "productType", "googleplay"}},
        {"Prop",
         {"key", "arrowNum", "effectSpeed", "effectHp", "time", "shakeThreshold", "weaponDamage",
          "skinReplace", "headScale", "togEntity", "duration", "icon", "name", "des", "shortDes"}},
        {"Scene", {"key", "scenePath"}},
        {"Scenemap", {"key", "resPath"}},
        {"Skin", {"key", "path"}},
        {"Standby",
         {"key", "taskIndex", "taskStage", "taskName", "taskDescribe", "taskTime", "getMaximum", "levelStage",
          "coinReward", "diamondReward"}},
        {"Text", {"key", "chinese", "english"}},
        {"UmbrellaGift", {"key", "taskIndex", "levelStage", "coinReward", "diamondReward"}},
        {"Weapon",
         {"key", "weaponName", "weaponSprite", "weaponSkin", "weaponLevel", "maxStar", "updateExp",
          "updateCoin", "updateDiamond", "forgeCoin", "forgeExp", "baseDamage", "damagePromoteRate",
          "headShotDamageRate", "moreRewardProbably"}},
    };
    // The loop below can only check ids that are listed, so a sheet dropped from GameSheetIds is
    // caught here. The lookup in the table catches the reverse, a listed id with no expected
    // columns.
    ASSERT_EQ(GameSheetIds().size(), 17u);
    for (auto id : GameSheetIds()) {
        SCOPED_TRACE(std::string(id));
        auto sheet = NewGameSheet(id);
        ASSERT_TRUE(sheet);
        // For "Audio" the names must be archery::AudioSheetData and archery::AudioRowData.
        EXPECT_EQ(sheet->Type().FullName(), "archery::" + std::string(id) + "SheetData");
        EXPECT_EQ(sheet->RowType().FullName(), "archery::" + std::string(id) + "RowData");
        // Compares the direct base by address, so a class placed between the two would fail here.
        EXPECT_EQ(sheet->Type().Base(), &qelto::QSheetData::StaticType());
        auto it = expected.find(std::string(id));
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(FieldNames(*sheet->NewRow()), it->second);
        // Sheet assets name their class: the loader must be able to create it by that name.
        const platform::TypeInfo* type = platform::TypeInfo::Find(sheet->Type().FullName());
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->GetFactory());
    }
    // An unknown id gives null rather than an empty sheet.
    EXPECT_EQ(NewGameSheet("Nothing"), nullptr);
}

TEST(GameSheets, RowBasesAreTheFrameworksOwn) {
    EXPECT_TRUE(AudioRowData::StaticType().IsSubclassOf(qelto::AudioRowBase::StaticType()));
    EXPECT_TRUE(EffectRowData::StaticType().IsSubclassOf(qelto::EffectRowBase::StaticType()));
    EXPECT_TRUE(ProductRowData::StaticType().IsSubclassOf(qelto::ProductRowBase::StaticType()));
    EXPECT_TRUE(TextRowData::StaticType().IsSubclassOf(qelto::TextRowBase::StaticType()));
    // Level has no specialised framework row, so its direct base is the plain QRowData.
    EXPECT_EQ(LevelRowData::StaticType().Base(), &qelto::QRowData::StaticType());
    TextRowData text;
    text.chinese = "中";
    EXPECT_EQ(*text.TextColumn("chinese"), "中");
    // Nothing was assigned to english, yet its pointer is not null: an existing column is found
    // even while its text is empty.
    EXPECT_NE(text.TextColumn("english"), nullptr);
}

}  // namespace
