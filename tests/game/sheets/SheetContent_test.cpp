/*
 * Builds the game's sheets from their sources once for the whole suite, registers them, and then
 * has every test read them back through the global registry. The tests check the content and not
 * the program: keys that must exist, values that must rise, level bands without holes and texts in
 * both languages. The registry, the log sink and the build's results are static and shared, and
 * the tests leave the sheets unchanged, so they can run in any order. A failure here usually calls
 * for an edit in the sheet sources.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "framework/core/Q.h"
#include "framework/data/QSheetRegistry.h"
#include "game/sheets/Sheets.h"
#include "platform/core/Log.h"
#include "tests/support/GameContent.h"

namespace {

using namespace archery;
using qelto::QSheetRegistry;

// Taken from the source tree through a build definition, so the sheets are found whatever the
// working directory is.
const std::filesystem::path kSheetSources = std::filesystem::path(ARCHERY_SOURCE_DIR) / "content" / "sheets";

// Builds every sheet source of the game's content into its bundle and registers what it holds, as the load
// module does at launch; then checks that the sheets agree with each other.
class GameSheetContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The registry is global to the process; sheets left by another suite would otherwise be
        // counted with these.
        QSheetRegistry::Clear();
        log_ = std::make_shared<platform::CaptureLogSink>();
        // The sink must be in place before the sheets are registered, or messages from registering
        // would be missed.
        platform::Log::AddSink(log_);
        files_ = testing_support::RegisterContentSheets(kSheetSources.string(), problems_);
        // The string is static and outlives one run of the suite, so without clearing, a repeated
        // run would append to the old text.
        registrationLog_.clear();
        // What registering said, kept apart from what later tests log (they may run first when shuffled).
        for (const auto& e : log_->Entries()) registrationLog_ += e.text + "\n";
    }
    static void TearDownTestSuite() {
        platform::Log::RemoveSink(log_);
        QSheetRegistry::Clear();
    }

    // The name selects a variant, such as dataon_choose5 of the level sheet; sheets that come in
    // one form are fetched without it. Callers check the result before relying on it.
    template <class Sheet>
    static std::shared_ptr<Sheet> Sheet_(std::string_view name = {}) {
        return QSheetRegistry::GetSheet<Sheet>(name);
    }
    // A missing row and a row lacking one of the two languages both count as no text.
    static bool HasText(int key) {
        auto row = Sheet_<TextSheetData>()->GetRowData(key, true);
        return row && !row->chinese.empty() && !row->english.empty();
    }
    // The longest level variant's row count. It equals the highest level number because
    // LevelVariantsArePlayable requires sortIndex to run from 1 without gaps.
    static int MaxLevel() {
        int max = 0;
        for (const char* v : {"dataon_choose5", "dataon_choose0", "dataoff_choose5"}) {
            max = std::max(max, static_cast<int>(Sheet_<LevelSheetData>(v)->rows().size()));
        }
        return max;
    }
    // Both ends belong to the band: {3, 7} holds 3 and 7 but not 8. A list of any other length
    // than two holds no level, so a malformed band shows up as a hole in the coverage.
    static bool InBand(const std::vector<int>& band, int level) {
        return band.size() == 2 && band[0] <= level && level <= band[1];
    }

    static inline std::shared_ptr<platform::CaptureLogSink> log_;
    static inline std::string registrationLog_;
    static inline std::string problems_;
    static inline int files_ = 0;
};

TEST_F(GameSheetContent, EverySourceBuildsAndRegistersWithoutAMessage) {
    EXPECT_EQ(problems_, "");
    EXPECT_EQ(files_, 20);  // 17 sheets, two more level variants, one more unlock variant
    EXPECT_EQ(registrationLog_, "");
    // Variants share their sheet's class, so the set folds the three level files and the two
    // unlock files into one entry each: 20 - 3 = 17.
    std::set<std::string> classes;
    for (const auto& sheet : QSheetRegistry::AllSheets()) classes.insert(sheet->Type().FullName());
    EXPECT_EQ(classes.size(), 17u);
}

TEST_F(GameSheetContent, LevelVariantsArePlayable) {
    auto scenemap = Sheet_<ScenemapSheetData>();
    auto props = Sheet_<PropSheetData>();
    ASSERT_TRUE(scenemap && props);
    for (const char* variant : {"dataon_choose5", "dataon_choose0", "dataoff_choose5"}) {
        SCOPED_TRACE(variant);
        auto levels = Sheet_<LevelSheetData>(variant);
        ASSERT_TRUE(levels);
        ASSERT_GE(levels->rows().size(), 12u);
        ASSERT_TRUE(levels->GetRowData(10001));  // the fallback level of the level module
        // Both restart with each variant, since every variant has to be playable by itself.
        int chooseLevels = 0, previousDamage = 0;
        for (std::size_t i = 0; i < levels->rows().size(); ++i) {
            const LevelRowData& row = *levels->rows()[i];
            SCOPED_TRACE(row.key);
            // Ties the level number to the row's position, so rows have to stay in playing order.
            EXPECT_EQ(row.sortIndex, static_cast<int>(i) + 1);
            // The damage must rise strictly, and starting from 0 makes the first level's value
            // positive. WeaponTiersProgress relies on this when it takes the last row as the
            // hardest level.
            EXPECT_GT(row.recommendDamage, previousDamage);
            previousDamage = row.recommendDamage;
            EXPECT_EQ(row.path.rfind("uiproject/assets/qbundles/levels/", 0), 0u) << row.path;
            EXPECT_TRUE(scenemap->GetRowData(row.sceneMap, true)) << row.sceneMap;
            EXPECT_TRUE(HasText(row.title) && HasText(row.clueMsg) && HasText(row.clueMsgPlus));
            EXPECT_GT(row.arrowCount, 0);
            EXPECT_GT(row.countdownTime, 0);
            EXPECT_GT(row.Reward, 0);
            // A level with a choice names exactly two props and has its own title and description.
            // A level without one must leave the prop list empty, so leftovers from editing are
            // caught.
            if (row.chooseEvent == 1) {
                ++chooseLevels;
                ASSERT_EQ(row.difficultContro.size(), 2u);
                for (int prop : row.difficultContro) EXPECT_TRUE(props->GetRowData(prop, true)) << prop;
                EXPECT_TRUE(HasText(row.EventTitle) && HasText(row.EventDescribe));
            } else {
                EXPECT_TRUE(row.difficultContro.empty());
            }
        }
        EXPECT_GE(chooseLevels, 3);
    }
}

TEST_F(GameSheetContent, FixedKeysTheProgramNamesExist) {
    // Accepts any sheet type. The assertion leaves only this lambda, so a missing sheet fails the
    // test without its keys being tried; missing rows are reported one by one.
    auto keys = [](auto sheet, std::vector<int> wanted) {
        ASSERT_TRUE(sheet);
        for (int k : wanted) EXPECT_TRUE(sheet->GetRowData(k, true)) << sheet->Type().FullName() << " " << k;
    };
    keys(Sheet_<ItemSheetData>(), {10001, 10002, 10003});
    keys(Sheet_<EffectSheetData>(), {10001, 10002, 10003, 10004, 20001, 20002, 20003, 20004, 20005});
    keys(Sheet_<AudioSheetData>(), {10001, 10002, 10003, 10004, 10005, 10006, 10007, 10008});
    keys(Sheet_<SceneSheetData>(), {10001});
    keys(Sheet_<StandbySheetData>(), {10001});
    for (const char* variant : {"ad0", "ad2"}) {
        SCOPED_TRACE(variant);
        auto open = Sheet_<OpenSheetData>(variant);
        keys(open, {10001, 10002, 10003, 10004, 10005});
        // With the five keys already found, this size leaves no room for further rows.
        EXPECT_EQ(open->rows().size(), 5u);
        for (const auto& row : open->rows()) {
            EXPECT_TRUE(row->condition == 1 || row->condition == 2) << row->key;
            // Condition 2 needs at least two parameters and condition 1 at least one; longer lists
            // are accepted.
            EXPECT_GE(row->parameter.size(), row->condition == 2 ? 2u : 1u) << row->key;
        }
    }
    // Music first, every other sound an effect with a cap on simultaneous players.
    auto audio = Sheet_<AudioSheetData>();
    for (const auto& row : audio->rows()) {
        EXPECT_EQ(row->soundType, row->key == 10001 ? 0 : 1) << row->key;
        // The path names a bundle the content build ships.
        ASSERT_EQ(row->path.rfind("uiproject/", 0), 0u) << row->key;
        // Paths in the sheet are relative to the platform folder of the built package, so this
        // check needs the content build to have run, unlike those that read only the sheets.
        EXPECT_TRUE(std::filesystem::exists(std::string(ARCHERY_PACKAGE_DIR) + "/android/" + row->path))
            << row->path;
        EXPECT_EQ(row->random, 10000);
        if (row->soundType == 1) {
            EXPECT_FALSE(row->typeParams.empty());
        }
    }
    EXPECT_EQ(Sheet_<SceneSheetData>()->GetRowData(10001)->scenePath.rfind("uiproject/", 0), 0u);
    for (const auto& row : Sheet_<SkinSheetData>()->rows()) {
        EXPECT_EQ(row->path.rfind("uiproject/assets/qbundles/skins/", 0), 0u);
    }
}

TEST_F(GameSheetContent, WeaponTiersProgress) {
    auto weapons = Sheet_<WeaponSheetData>();
    ASSERT_TRUE(weapons);
    ASSERT_GE(weapons->rows().size(), 6u);
    int tier = 0, damage = 0;
    for (const auto& row : weapons->rows()) {
        SCOPED_TRACE(row->key);
        // Tiers must read 1, 2, 3 and so on in row order; a gap, a repeat or a swapped pair fails.
        EXPECT_EQ(row->weaponLevel, ++tier);
        EXPECT_GT(row->baseDamage, damage);
        damage = row->baseDamage;
        EXPECT_GT(row->maxStar, 0);
        EXPECT_GT(row->forgeExp, 0);
        EXPECT_GT(row->updateExp, 0);
        EXPECT_TRUE(HasText(row->weaponName));
        EXPECT_FALSE(row->weaponSprite.empty() || row->weaponSkin.empty());
    }
    // The hardest level is within reach of the best weapon at full stars (at most 1.5 times its damage).
    auto last = *weapons->rows().back();
    // Base damage grown by the promote rate once for every star after the first, then cut down to
    // a multiple of ten by the whole division. With base 100, rate 0.1 and 3 stars, 1.1 squared
    // gives about 121, so best is 120 and the limit below is 180.
    int best = static_cast<int>(
                   std::floor(std::pow(1.f + last.damagePromoteRate, static_cast<float>(last.maxStar - 1)) *
                              static_cast<float>(last.baseDamage))) /
               10 * 10;
    auto levels = Sheet_<LevelSheetData>("dataon_choose5");
    EXPECT_LE(levels->rows().back()->recommendDamage, best * 3 / 2);
}

TEST_F(GameSheetContent, GiftAndTaskBandsCoverEveryLevel) {
    const int maxLevel = MaxLevel();
    auto standby = Sheet_<StandbySheetData>();
    auto online = Sheet_<OnlineStandbySheetData>();
    auto daily = Sheet_<DailyGiftSheetData>();
    auto umbrella = Sheet_<UmbrellaGiftSheetData>();
    ASSERT_TRUE(standby && online && daily && umbrella);
    std::set<int> umbrellaGroups;
    // The groups come from the sheet itself, so a group added there is checked at all levels
    // without a change here.
    for (const auto& row : umbrella->rows()) umbrellaGroups.insert(row->taskIndex);
    // Goes one past the last level, so the bands must also cover the number that follows it: with
    // 30 levels, 31 is checked too.
    for (int level = 1; level <= maxLevel + 1; ++level) {
        SCOPED_TRACE(level);
        std::set<int> slots;
        for (const auto& row : standby->rows()) {
            // A row that gives neither coins nor diamonds doesn't fill a slot.
            if (!InBand(row->levelStage, level) || (row->coinReward == 0 && row->diamondReward == 0))
                continue;
            // A slot taken twice at one level means that two bands overlap. Together with the
            // range 1 to 3 and the size of 3 checked below, each of the three slots is filled
            // exactly once.
            EXPECT_TRUE(slots.insert(row->taskIndex).second) << "slot " << row->taskIndex << " twice";
            EXPECT_TRUE(row->taskIndex >= 1 && row->taskIndex <= 3);
        }
        EXPECT_EQ(slots.size(), 3u);
        // The online chain of the band starts at 1 and has no gaps.
        std::vector<int> chain;
        for (const auto& row : online->rows()) {
            if (InBand(row->levelStage, level)) chain.push_back(row->taskIndex);
        }
        // Rows may stand in any order in the sheet, so the chain is sorted first. A repeat then
        // fails as a gap does: 1, 2, 2 has 2 where 3 is expected.
        std::sort(chain.begin(), chain.end());
        ASSERT_FALSE(chain.empty());
        for (std::size_t i = 0; i < chain.size(); ++i) EXPECT_EQ(chain[i], static_cast<int>(i) + 1);
        // One matching row is enough here; overlapping daily bands are not reported.
        EXPECT_TRUE(std::any_of(daily->rows().begin(), daily->rows().end(),
                                [&](const auto& row) { return InBand(row->levelStage, level); }));
        // Every umbrella group offers something at every level.
        for (int group : umbrellaGroups) {
            EXPECT_TRUE(std::any_of(
                umbrella->rows().begin(), umbrella->rows().end(),
                [&](const auto& row) { return row->taskIndex == group && InBand(row->levelStage, level); }))
                << "group " << group;
        }
    }
    // Checked once outside the level loop, as these values don't depend on the level. Unlike the
    // slot check, this includes rows without a reward.
    for (const auto& row : standby->rows()) {
        for (int key : row->taskName) EXPECT_TRUE(HasText(key)) << key;
        for (int key : row->taskDescribe) EXPECT_TRUE(HasText(key)) << key;
        EXPECT_GT(row->getMaximum, 0);
        EXPECT_GT(row->taskTime, 0);
    }
}

TEST_F(GameSheetContent, EveryTextKeyNamedByScreensPropsAndStepsHasBothLanguages) {
    // Written out by hand, so a text key newly used by a screen is covered by name only once it is
    // added here.
    std::vector<int> keys = {10001, 10002, 10004,  10005,  10006,  20011,  20013,  20014,  20015,
                             20018, 20019, 20020,  20021,  30002,  30003,  30004,  30005,  41001,
                             41004, 41005, 41006,  41007,  42001,  42002,  42003,  42004,  60001,
                             90001, 90002, 140001, 140002, 150001, 150002, 160001, 160002, 200001};
    // Both ends are included: 50001 to 50006 adds six keys.
    auto range = [&](int from, int to) {
        for (int k = from; k <= to; ++k) keys.push_back(k);
    };
    range(50001, 50006);
    range(70001, 70009);
    range(130001, 130003);
    range(170001, 170004);
    range(180001, 180008);
    range(190001, 190019);
    for (int chapter : {1, 2}) {
        // Nine bases for each chapter, from 1500301 to 1501101 for the first. They are the three
        // pages of a story with three texts each, 300 apart, as the story screen reads them.
        for (int base = 1500300; base <= 1501100; base += 100) keys.push_back(base + chapter);
    }
    for (const auto& row : Sheet_<PropSheetData>()->rows()) {
        keys.insert(keys.end(), {row->name, row->des, row->shortDes});
        EXPECT_FALSE(row->icon.empty());
    }
    for (const auto& row : Sheet_<GuideSheetData>()->rows()) {
        keys.push_back(row->content);
        // Conditions and their parameters are parallel lists, so equal lengths leave no condition
        // without its entry. This and the two checks below hold for empty lists as well.
        EXPECT_EQ(row->triggerParams.size(), row->triggerConditions.size()) << row->key;
        EXPECT_EQ(row->completeParams.size(), row->completeConditions.size()) << row->key;
        EXPECT_EQ(row->archiveParams.size(), row->archiveConditions.size()) << row->key;
        EXPECT_EQ(row->targetParams.size(), 2u) << row->key;
    }
    for (int key : keys) EXPECT_TRUE(HasText(key)) << key;
    // Every text row is written in both languages.
    for (const auto& row : Sheet_<TextSheetData>()->rows()) EXPECT_TRUE(HasText(row->key)) << row->key;
}

TEST_F(GameSheetContent, TextLookupReadsTheLanguagesColumn) {
    using platform::SystemLanguage;
    // The placeholder comes back unfilled; putting the number in is left to the caller.
    EXPECT_EQ(QSheetRegistry::LanguageText(10001, SystemLanguage::Chinese), "第{0}关");
    EXPECT_EQ(QSheetRegistry::LanguageText(10001, SystemLanguage::English), "Level {0}");
    // Asks by the framework's base row type, so framework code can reach the game's text rows
    // without knowing their class.
    EXPECT_EQ(QSheetRegistry::RowData<qelto::TextRowBase>(70009)->key, 70009);
    EXPECT_FALSE(QSheetRegistry::TextSheetLacksLanguage(SystemLanguage::English));
    EXPECT_TRUE(QSheetRegistry::TextSheetLacksLanguage(SystemLanguage::Japanese));
    // Emptied so that the message found below must come from this lookup. The registration
    // messages were copied earlier, so the test that checks them loses nothing.
    log_->Clear();
    // A language without a column gives an empty text and a log message; there is no fallback to
    // Chinese or English.
    EXPECT_EQ(QSheetRegistry::LanguageText(10001, SystemLanguage::Japanese), "");
    EXPECT_TRUE(log_->Contains("Text表不包含 japanese 语言!"));
}

}  // namespace
