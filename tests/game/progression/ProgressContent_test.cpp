// The game's sheets against the rules of the progression modules: what the modules expect of the rows, and
// what would make a row unreachable or a player stuck.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "framework/data/QSheetRegistry.h"
#include "game/progression/ProgressRecords.h"
#include "game/progression/ProgressionTypes.h"
#include "game/sheets/Sheets.h"
#include "tests/support/GameContent.h"

namespace {

using namespace archery;
using qelto::QSheetRegistry;

// The tests walk these two lists, so a new sheet variant is checked only once its name is added
// here.
const char* const kLevelVariants[] = {"dataon_choose5", "dataon_choose0", "dataoff_choose5"};
const char* const kUnlockVariants[] = {"ad0", "ad2"};

class ProgressContent : public ::testing::Test {
protected:
    // Runs once for the suite. The registry is shared by the process, so it is cleared before
    // loading and again afterwards, which keeps these sheets out of other suites.
    static void SetUpTestSuite() {
        QSheetRegistry::Clear();
        testing_support::RegisterContentSheets(std::string(ARCHERY_SOURCE_DIR) + "/content/sheets",
                                               problems_);
    }
    static void TearDownTestSuite() { QSheetRegistry::Clear(); }
    // Loading problems are collected as text, and a fatal failure here keeps the test body from
    // running on incomplete sheets.
    void SetUp() override { ASSERT_EQ(problems_, ""); }

    template <class S>
    static std::shared_ptr<S> Sheet(std::string_view name = {}) {
        auto sheet = QSheetRegistry::GetSheet<S>(name);
        EXPECT_TRUE(sheet) << S::StaticType().FullName() << " " << name;
        return sheet;
    }
    static int LevelCount(const char* variant) {
        return static_cast<int>(Sheet<LevelSheetData>(variant)->rows().size());
    }
    // The longest level variant sets the upper bound for unlock levels and for the range of levels
    // the gift bands are tried on.
    static int MaxLevelCount() {
        int n = 0;
        for (const char* v : kLevelVariants) n = std::max(n, LevelCount(v));
        return n;
    }
    // A band is a pair of first and last level: {3, 3} passes, {0, 5} and {5, 3} fail. The size is
    // tested first so that neither index is read from a shorter list.
    static bool GoodBand(const std::vector<int>& band) {
        return band.size() == 2 && band[0] >= 1 && band[0] <= band[1];
    }
    static inline std::string problems_;
};

TEST_F(ProgressContent, ItemsHoldTheThreeCurrencies) {
    auto items = Sheet<ItemSheetData>();
    for (EItem item : {EItem::COIN, EItem::DIAMOND, EItem::EXP}) {
        auto row = items->GetRowData(static_cast<int>(item), true);
        ASSERT_TRUE(row) << ItemName(item);
        EXPECT_GE(row->initCount, 0) << ItemName(item);
    }
}

TEST_F(ProgressContent, WeaponTiersCanBeForgedAndNeverLoseDamage) {
    auto weapons = Sheet<WeaponSheetData>();
    // An ordered map, so the loop climbs from the lowest tier and previousFull belongs to the tier
    // just before.
    std::map<int, std::shared_ptr<const WeaponRowData>> tiers;
    for (const auto& row : weapons->rows()) tiers[row->weaponLevel] = row;  // the last row of a tier counts
    ASSERT_TRUE(tiers.count(1));
    int previousFull = 0;
    for (const auto& [tier, row] : tiers) {
        SCOPED_TRACE(row->key);
        EXPECT_GE(row->maxStar, 1);
        EXPECT_GT(row->forgeExp, 0);
        EXPECT_GT(row->updateExp, 0);
        EXPECT_LT(row->forgeCoin, 0) << "a forge costs coins: forgeCoin is the change it makes";
        EXPECT_GE(row->updateCoin, 0);
        EXPECT_GE(row->updateDiamond, 0);
        EXPECT_GE(row->damagePromoteRate, 0.f);
        int damage = 0;
        // Walks through every star count of the tier; more stars may leave the damage equal but
        // not lower it. From 2 stars on the result must be a multiple of 10, so 120 passes and 125
        // fails, while the 1-star damage is exempt.
        for (int stars = 1; stars <= row->maxStar; ++stars) {
            const int next = WeaponDamage(row->baseDamage, row->damagePromoteRate, stars);
            EXPECT_GE(next, damage) << stars << " stars";
            if (stars >= 2) {
                EXPECT_EQ(next % 10, 0);
            }
            damage = next;
        }
        // An upgrade never makes the weapon weaker than the full tier below.
        EXPECT_GE(row->baseDamage, previousFull);
        // After the loop, damage is the value at maxStar. If it is 180, the next tier's baseDamage
        // must be at least 180.
        previousFull = damage;
        // Tiers are numbered without gaps, or the upgrade would stop there.
        if (tier > 1) {
            EXPECT_TRUE(tiers.count(tier - 1)) << tier;
        }
    }
}

TEST_F(ProgressContent, LevelVariantsHaveDistinctKeysAndLevelIds) {
    for (const char* variant : kLevelVariants) {
        SCOPED_TRACE(variant);
        auto levels = Sheet<LevelSheetData>(variant);
        // The level module's fallback key is the first level, as its fallback row is.
        auto first = levels->GetRowData(10001, true);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->sortIndex, 1);
        // Distinct keys alone aren't enough: 10001 and 20001 differ, but both give the id 1. The
        // sets are made anew for each variant, so variants may share keys.
        std::set<int> keys, ids, sortIndexes;
        for (const auto& row : levels->rows()) {
            EXPECT_TRUE(keys.insert(row->key).second) << row->key;
            // The native bridge reports a level as its key modulo 10000.
            EXPECT_TRUE(ids.insert(row->key % 10000).second) << row->key;
            EXPECT_TRUE(sortIndexes.insert(row->sortIndex).second) << row->key;
            EXPECT_GE(row->suggestStars, 1) << row->key;
            // The path must end in a file name. The empty test comes first because back() may not
            // be called on an empty string.
            EXPECT_FALSE(row->path.empty() || row->path.back() == '/') << row->key;
        }
    }
}

TEST_F(ProgressContent, UnlockVariantsCanBeReached) {
    auto weapons = Sheet<WeaponSheetData>();
    std::map<int, int> maxStars;
    // A later row of the same tier overwrites an earlier one, the same choice as in the weapon
    // test.
    for (const auto& row : weapons->rows()) maxStars[row->weaponLevel] = row->maxStar;
    const int levels = MaxLevelCount();
    for (const char* variant : kUnlockVariants) {
        SCOPED_TRACE(variant);
        auto open = Sheet<OpenSheetData>(variant);
        // Each unlock variant must hold all five of these feature keys; a missing one ends the
        // test at once.
        for (int key = 10001; key <= 10005; ++key) {
            SCOPED_TRACE(key);
            auto row = open->GetRowData(key, true);
            ASSERT_TRUE(row);
            EXPECT_GE(row->showCDcount, 0);
            switch (static_cast<EOpenCondition>(row->condition)) {
                case EOpenCondition::GAMESTAGE:
                    ASSERT_GE(row->parameter.size(), 1u);
                    EXPECT_TRUE(row->parameter[0] >= 1 && row->parameter[0] <= levels) << row->parameter[0];
                    break;
                case EOpenCondition::WEAPONLEVEL:
                    // A tier and a star count of that tier.
                    ASSERT_EQ(row->parameter.size(), 2u);
                    // Checked before the lookup below, since operator[] would add an unknown tier
                    // with 0 stars and hide the real cause.
                    ASSERT_TRUE(maxStars.count(row->parameter[0])) << row->parameter[0];
                    EXPECT_TRUE(row->parameter[1] >= 1 && row->parameter[1] <= maxStars[row->parameter[0]]);
                    break;
                // A condition other than these two leaves its feature closed for good, as the
                // launch test of the open module shows with 7, so it isn't allowed in the content.
                default:
                    ADD_FAILURE() << "condition " << row->condition;
            }
        }
    }
}

TEST_F(ProgressContent, GiftAndTaskRowsAreReachable) {
    auto online = Sheet<OnlineStandbySheetData>();
    auto umbrella = Sheet<UmbrellaGiftSheetData>();
    auto daily = Sheet<DailyGiftSheetData>();
    auto standby = Sheet<StandbySheetData>();
    // Generic because the four row types are unrelated but share these field names. With neither
    // reward negative, the sum test asks for at least one of them: 0 coins and 5 diamonds pass.
    auto check = [](const auto& row) {
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(GoodBand(row.levelStage));
        EXPECT_GE(row.coinReward, 0);
        EXPECT_GE(row.diamondReward, 0);
        EXPECT_GT(row.coinReward + row.diamondReward, 0);
    };
    for (const auto& row : online->rows()) {
        check(*row);
        EXPECT_GT(row->taskTime, 0) << row->key;
    }
    for (const auto& row : umbrella->rows()) check(*row);
    for (const auto& row : daily->rows()) check(*row);
    for (const auto& row : standby->rows()) check(*row);
    // At every level one online gift per chain step, one daily gift and one row per umbrella group: a row
    // hidden behind an earlier one of the same band would never be given.
    for (int level = 1; level <= MaxLevelCount() + 1; ++level) {
        SCOPED_TRACE(level);
        // Counted afresh at each level. Bands {1, 5} and {4, 9} on the same step both hold level
        // 4, so the count there is 2 and the test fails. A step or group with no row at a level
        // makes no entry and is accepted.
        std::map<int, int> steps, groups;
        for (const auto& row : online->rows())
            if (BandHolds(row->levelStage, level)) ++steps[row->taskIndex];
        for (const auto& [step, n] : steps) EXPECT_EQ(n, 1) << "online step " << step;
        int dailyRows = 0;
        // BandHolds adds 0 or 1. Unlike the steps and groups, the daily gift must have exactly one
        // row, so a gap between bands fails as well as an overlap.
        for (const auto& row : daily->rows()) dailyRows += BandHolds(row->levelStage, level);
        EXPECT_EQ(dailyRows, 1);
        for (const auto& row : umbrella->rows())
            if (BandHolds(row->levelStage, level)) ++groups[row->taskIndex];
        for (const auto& [group, n] : groups) EXPECT_EQ(n, 1) << "umbrella group " << group;
    }
}

}  // namespace
