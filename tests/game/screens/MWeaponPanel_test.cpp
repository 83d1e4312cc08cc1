// The weapon screen and the weapon video offer over the shipped package: what forging and upgrading pay and
// charge, the prices' colours, the star slots of each mode, the video upgrade and the pooled fly-over.
#include "game/screens/MWeaponPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MUIModule.h"
#include "game/screens/MWeaponVideoPanel.h"
#include "game/screens/WeaponScreenKit.h"
#include "platform/anim/Tween.h"
#include "platform/core/Time.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "tests/game/progression/EntryFixture.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace weapon_screen_test {

using namespace archery;

// Runs against the fully launched game, so the weapon screen, the save and the item and weapon
// modules are the real ones. A test usually sets tier, stars and stock, opens the screen, acts on
// it, and then compares widgets, save, bridge calls and queued records.
class WeaponScreenTest : public entry_test::EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        auto* entry = StartLaunch();
        ASSERT_TRUE(entry);
        ASSERT_TRUE(RunUntil([&] { return entry->launchCompleted(); }, 3000)) << Problems();
        save_ = qelto::Q::ArchiveModule<MArchive>();
        items_ = qelto::Q::Module<MItemModule>();
        weapons_ = qelto::Q::Module<MWeaponModule>();
        ui_ = qelto::Q::UIModule<MUIModule>();
        ASSERT_TRUE(save_ && items_ && weapons_ && ui_);
        panel_ = ui_->GetPanel<MWeaponPanel>();
        ASSERT_TRUE(panel_);
        // The first screen opens a little after launch completion; closed, it cannot cover the screen
        // under test.
        auto story = ui_->GetPanel<MStoryPanel>();
        ASSERT_TRUE(story);
        ASSERT_TRUE(RunUntil([&] { return story->isOpened(); }, 600)) << Problems();
        ui_->ClosePanel<MStoryPanel>(true);
        ASSERT_TRUE(RunUntil([&] { return story->isClosed(); }, 600));
    }

    void SetStock(EItem item, std::int64_t count) {
        // ModifyItemCount takes a difference, so the wanted count is turned into one: with 400 in
        // stock and 500 wanted it passes 100. The difference is narrowed to int and has to fit
        // there.
        items_->ModifyItemCount(item, static_cast<int>(count - items_->GetItemCount(static_cast<int>(item))));
    }
    std::int64_t Stock(EItem item) const { return items_->GetItemCount(static_cast<int>(item)); }
    // The player on tier `tier` with `stars` stars and `exp` experience on its record.
    void SetWeapon(int tier, int stars, int exp = 0) {
        // Tier and stars must be in the save before ReceiveWeaponData, which makes the matching
        // record current. Experience is written afterwards because it belongs to that record. A
        // weapon screen that is already open is not redrawn by this, so tests call initWeaponPanel
        // next.
        save_->weaponLevel = tier;
        save_->SetCurrentStars(stars);
        weapons_->ReceiveWeaponData();
        ASSERT_TRUE(weapons_->WeaponData());
        ASSERT_EQ(weapons_->WeaponData()->row()->weaponLevel, tier);
        weapons_->WeaponData()->nowExp = exp;
    }
    // Reads the record that is current at the moment of the call, so after an upgrade it returns
    // the new tier's row with other prices.
    std::shared_ptr<const WeaponRowData> Row() const { return weapons_->WeaponData()->row(); }

    void OpenWeapon(platform::Args args = {WeaponMsg(false)}) {
        ui_->OpenPanel<MWeaponPanel>(false, nullptr, args);
        ASSERT_TRUE(RunUntil([&] { return panel_->isOpened(); }, 600)) << Problems();
        ASSERT_TRUE(panel_->MV);
    }
    MWeaponView& V() { return *panel_->MV; }
    // The marker keeps a widget that is gone apart from one whose text is empty.
    std::string TextOf(const std::weak_ptr<platform::Text>& t) { return W(t) ? W(t)->text() : "<none>"; }
    platform::Color ColorOf(const std::weak_ptr<platform::Text>& t) { return W(t)->color(); }
    static void Click(const std::weak_ptr<platform::Button>& b) {
        // A missing button is passed over without a failure; the expectations after the click have
        // to reveal it.
        if (auto* button = W(b)) button->Press();
    }
    // The calls of one method on the analytics bridge, as "a|b|c".
    std::vector<std::string> BridgeCalls(const std::string& method) {
        std::vector<std::string> out;
        // Strings and both integer widths are written out and joined with bars, so the arguments
        // COIN, ForgeWeapon and -500 become "COIN|ForgeWeapon|-500". The sign is kept, which the
        // forge test relies on.
        for (const auto& call : bridge_->CallsTo(method)) {
            std::string line;
            for (const auto& a : call.args) {
                if (!line.empty()) line += "|";
                if (auto* s = std::get_if<std::string>(&a)) line += *s;
                if (auto* i = std::get_if<std::int32_t>(&a)) line += std::to_string(*i);
                if (auto* l = std::get_if<std::int64_t>(&a)) line += std::to_string(*l);
            }
            out.push_back(line);
        }
        return out;
    }
    // Statistics records queued since `from`, containing `part`.
    std::vector<std::string> Records(size_t from, const std::string& part) {
        std::vector<std::string> out;
        const auto& queue = save_->logCacheList();
        // The caller notes the queue's size before acting and passes it as `from`, so older
        // records are skipped without clearing the queue.
        for (size_t i = from; i < queue.size(); ++i)
            if (queue[i].find(part) != std::string::npos) out.push_back(queue[i]);
        return out;
    }
    int LitStars() {
        int lit = 0;
        auto* slots = W(V().allstart_gray_recttransform);
        for (int i = 0; i < slots->childCount(); ++i) {
            auto* slot = slots->GetChild(i)->gameObject();
            // A star counts only when its slot is active and the slot's first child is active too,
            // so a child left on inside a hidden slot is not counted.
            lit += slot->activeSelf() && slot->transform()->GetChild(0)->gameObject()->activeSelf();
        }
        return lit;
    }
    int ShownSlots(platform::RectTransform* parent) {
        int n = 0;
        for (int i = 0; i < parent->childCount(); ++i) n += parent->GetChild(i)->gameObject()->activeSelf();
        return n;
    }

    std::shared_ptr<MArchive> save_;
    std::shared_ptr<MItemModule> items_;
    std::shared_ptr<MWeaponModule> weapons_;
    std::shared_ptr<MUIModule> ui_;
    std::shared_ptr<MWeaponPanel> panel_;
};

TEST_F(WeaponScreenTest, TheMessageDecidesTheMaskAndNoMessageShowsIt) {
    SetWeapon(1, 1);
    OpenWeapon({WeaponMsg(false)});
    EXPECT_FALSE(Shown(V().mask_image));
    ui_->ClosePanel<MWeaponPanel>();
    ASSERT_TRUE(RunUntil([&] { return panel_->isClosed(); }, 600));
    // Empty arguments replace the helper's default message, which is how this pass differs from
    // the first one. The screen was closed in between, so this is a new opening.
    OpenWeapon({});
    EXPECT_TRUE(Shown(V().mask_image)) << "the level-end screen opens it without a message";
    EXPECT_EQ(TextOf(V().forge_text), "Forge");
    EXPECT_EQ(TextOf(V().update_text), "Upgrade");
}

TEST_F(WeaponScreenTest, AForgePaysItsSignedCostOnlyWhenTheCoinsCoverIt) {
    // The forge price is stored as a negative number. The button has to compare its size with the
    // stock: 400 is below 500, so it is off, while exactly 500 is enough and leaves 0.
    SetWeapon(5, 2, 0);  // forgeCoin -500
    ASSERT_EQ(Row()->forgeCoin, -500);
    SetStock(EItem::COIN, 400);
    OpenWeapon();
    EXPECT_FALSE(W(V().forge_button)->interactable()) << "400 coins do not cover 500";
    EXPECT_EQ(ColorOf(V().forge_cost_text), weaponkit::kRed);
    EXPECT_EQ(TextOf(V().forge_cost_text), "-500");
    // Taken before the refused call as well, so the single forge record expected at the end also
    // proves that the refused forge queued nothing.
    const size_t queued = save_->logCacheList().size();
    bridge_->ClearCalls();
    panel_->UpdateWeapon(updateState::Star);  // the handler itself: the button is off
    EXPECT_EQ(Stock(EItem::COIN), 400);
    EXPECT_EQ(weapons_->WeaponData()->nowExp, 0);
    EXPECT_TRUE(BridgeCalls("OnCostCoins").empty());

    SetStock(EItem::COIN, 500);
    EXPECT_TRUE(W(V().forge_button)->interactable()) << "the button follows the stock";
    EXPECT_EQ(ColorOf(V().forge_cost_text), weaponkit::kWhite);
    EXPECT_EQ(TextOf(V().coin_text), "500");
    Click(V().forge_button);
    EXPECT_EQ(Stock(EItem::COIN), 0);
    EXPECT_EQ(weapons_->WeaponData()->nowExp, Row()->forgeExp);
    // The bridge receives the signed row value, -500, while the statistics record carries the
    // plain amount 500. The two must not be brought to the same sign.
    EXPECT_THAT(BridgeCalls("OnCostCoins"), testing::ElementsAre("COIN|ForgeWeapon|-500"));
    EXPECT_THAT(Records(queued, "resource_event=forge"),
                testing::ElementsAre(testing::HasSubstr("&amount=500")));
    EXPECT_TRUE(Records(queued, "funnelName=forge").empty()) << "tier 5 sends no forge funnel";
    EXPECT_EQ(TextOf(V().coin_text), "0");
}

TEST_F(WeaponScreenTest, FiveForgesOfTheFirstStarSendTheFiveFunnelStepsAndOthersNone) {
    SetWeapon(1, 1, 0);
    // The five clicks start from 0, 1, 2, 3 and 4 times forgeExp. Because updateExp is above four
    // forges, the fifth click still starts on the first star.
    ASSERT_GT(Row()->updateExp, 4 * Row()->forgeExp) << "the first star takes more than five forges";
    SetStock(EItem::COIN, 10000);
    OpenWeapon();
    const size_t queued = save_->logCacheList().size();
    for (int i = 0; i < 5; ++i) Click(V().forge_button);
    const auto funnels = Records(queued, "funnelName=forge");
    ASSERT_EQ(funnels.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Name and number advance together, from forge1 with 14 to forge5 with 18.
        EXPECT_THAT(funnels[i], testing::HasSubstr("funnelName=forge" + std::to_string(i + 1) +
                                                   "&funnelNum=" + std::to_string(14 + i)));
    }
    // Experience between the steps, or a later star, sends none.
    weapons_->WeaponData()->nowExp = Row()->forgeExp / 2;
    const size_t later = save_->logCacheList().size();
    Click(V().forge_button);
    EXPECT_TRUE(Records(later, "funnelName").empty());
}

TEST_F(WeaponScreenTest, AnUpgradeChargesBothPricesOnlyWhenBothAreCovered) {
    // The coins match their price exactly and the diamonds are one short, so a check of the coins
    // alone would let the upgrade through.
    SetWeapon(3, 5);  // 2000 coins and 20 diamonds to tier 4
    ASSERT_EQ(Row()->updateCoin, 2000);
    ASSERT_EQ(Row()->updateDiamond, 20);
    SetStock(EItem::COIN, 2000);
    SetStock(EItem::DIAMOND, 19);
    OpenWeapon();
    EXPECT_TRUE(Shown(V().update_button));
    EXPECT_FALSE(W(V().update_button)->interactable());
    // Each price is coloured by its own stock: the covered coins stay white although the upgrade
    // as a whole is refused.
    EXPECT_EQ(ColorOf(V().update_coinCost_text), weaponkit::kWhite);
    EXPECT_EQ(ColorOf(V().update_diaCost_text), weaponkit::kRed);
    EXPECT_EQ(TextOf(V().update_coinCost_text), "2.0K");
    EXPECT_EQ(TextOf(V().update_diaCost_text), "20");
    bridge_->ClearCalls();
    // Goes past the disabled button to the handler, which must check both prices before taking
    // either. Charging the coins first would lose 2000 of them on a refused upgrade.
    panel_->UpdateWeapon(updateState::Level);
    EXPECT_EQ(save_->weaponLevel, 3);
    EXPECT_EQ(Stock(EItem::COIN), 2000);
    EXPECT_EQ(Stock(EItem::DIAMOND), 19);
    EXPECT_TRUE(BridgeCalls("OnCostCoins").empty());
    EXPECT_TRUE(panel_->allComp().empty());

    SetStock(EItem::DIAMOND, 25);
    EXPECT_TRUE(W(V().update_button)->interactable());
    const size_t queued = save_->logCacheList().size();
    Click(V().update_button);
    EXPECT_EQ(save_->weaponLevel, 4);
    // A new tier starts again at one star; the five stars of the old tier are not carried over.
    EXPECT_EQ(save_->CurrentStars(), 1);
    EXPECT_EQ(Stock(EItem::COIN), 0);
    EXPECT_EQ(Stock(EItem::DIAMOND), 5);
    // Upgrade prices are positive in the row and reach the bridge without a sign, unlike the forge
    // price. Coins come before diamonds here and in the queued records, where 10001 is the coins'
    // id and 10002 the diamonds'.
    EXPECT_THAT(BridgeCalls("OnCostCoins"),
                testing::ElementsAre("COIN|UpdateWeapon|2000", "DIAMOND|UpdateWeapon|20"));
    EXPECT_THAT(
        Records(queued, "resource_event=upgrade"),
        testing::ElementsAre(testing::HasSubstr("currency_id=10001&resource_event=upgrade&parameter="),
                             testing::HasSubstr("currency_id=10002&resource_event=upgrade&parameter=")));
    EXPECT_THAT(Records(queued, "resource_event=upgrade")[1], testing::EndsWith("&amount=20"));
    ASSERT_EQ(panel_->allComp().size(), 1u) << "the fly-over";
}

TEST_F(WeaponScreenTest, TheStarSlotsAndBlocksFollowTheModeAndTheTier) {
    SetStock(EItem::COIN, 100000);
    SetStock(EItem::DIAMOND, 1000);
    SetWeapon(1, 3, 50);
    OpenWeapon();
    EXPECT_TRUE(Shown(V().updateStar_recttransform));
    EXPECT_FALSE(Shown(V().updateLevel_recttransform));
    EXPECT_TRUE(Shown(V().forge_button));
    EXPECT_FALSE(Shown(V().update_button));
    EXPECT_FALSE(Shown(V().updateVideo_button));
    EXPECT_EQ(ShownSlots(W(V().allstart_gray_recttransform)), Row()->maxStar);
    EXPECT_EQ(LitStars(), 3);
    // The bar's size is the share of the experience needed for the next star. The float literal
    // matters: dividing the integers would give 0 for any unfinished star.
    EXPECT_FLOAT_EQ(W(V().exp_scrollbar)->size(), 50.f / Row()->updateExp);
    EXPECT_EQ(TextOf(V().weaponName_text), "Wooden Bow");
    EXPECT_EQ(TextOf(V().damage_text),
              "Damage " + MWeaponPanel::changeNumFormat(weapons_->WeaponData()->weaponDamage()));
    EXPECT_EQ(W(V().weapon_image)->sprite()->Name(), "weapon_1");

    // A forge that completes the tier switches to the upgrade with both tiers side by side.
    SetWeapon(1, 4, Row()->updateExp - Row()->forgeExp);
    panel_->initWeaponPanel(false);
    Click(V().forge_button);
    EXPECT_EQ(save_->CurrentStars(), 5);
    EXPECT_TRUE(Shown(V().updateLevel_recttransform));
    EXPECT_FALSE(Shown(V().updateStar_recttransform));
    EXPECT_FALSE(Shown(V().forge_button));
    EXPECT_TRUE(Shown(V().update_button));
    EXPECT_TRUE(Shown(V().update_effect_recttransform)) << "the full tier's effect";
    EXPECT_TRUE(Shown(V().coinCost_recttransform));
    EXPECT_FALSE(Shown(V().diamondCost_recttransform)) << "tier 1 costs no diamonds";
    EXPECT_EQ(ShownSlots(W(V().allstar_update_recttransform)), 5);
    EXPECT_EQ(TextOf(V().new_weaponName_text), "Bamboo Bow");
    EXPECT_EQ(W(V().new_weapon_image)->sprite()->Name(), "weapon_2");
    EXPECT_EQ(LitStars(), 5);
}

TEST_F(WeaponScreenTest, ATierWithoutPricesIsUpgradedOnceByVideo) {
    SetWeapon(2, 5);
    // A price of zero or less means that the currency is not asked for. With neither asked for
    // there is nothing to pay with, so the video button takes the place of the paid one.
    ASSERT_LE(Row()->updateCoin, 0);
    ASSERT_LE(Row()->updateDiamond, 0);
    const auto coins = Stock(EItem::COIN);
    OpenWeapon();
    EXPECT_FALSE(Shown(V().update_button));
    EXPECT_TRUE(Shown(V().updateVideo_button)) << "only the video button";
    EXPECT_FALSE(Shown(V().forge_button));
    Frames(120);  // the simulated video fills
    bridge_->ClearCalls();
    Click(V().updateVideo_button);
    EXPECT_THAT(BridgeCalls("OnAdButtonClick"),
                testing::ElementsAre("RewardVideo|UpdateWeapon|UpdateWeapon"));
    // The simulated video plays, then closes and pays.
    ASSERT_TRUE(RunUntil([&] { return save_->weaponLevel == 3; }, 1200)) << Problems();
    // The tier is now 3 with a single star, so the upgrade condition of a full tier no longer
    // holds when the second reward arrives.
    EXPECT_EQ(save_->CurrentStars(), 1);
    EXPECT_FALSE(Shown(V().updateVideo_button));
    EXPECT_EQ(Stock(EItem::COIN), coins) << "the video upgrade costs nothing";
    ASSERT_EQ(panel_->allComp().size(), 1u);
    // A second reward (a late callback) buys nothing more.
    panel_->onVideoComplete();
    EXPECT_EQ(save_->weaponLevel, 3);
    EXPECT_EQ(save_->CurrentStars(), 1);
    EXPECT_EQ(panel_->allComp().size(), 1u);
}

TEST_F(WeaponScreenTest, TheLastTierOffersNoUpgradeAndTakesNoPrice) {
    SetWeapon(6, 5);
    SetStock(EItem::COIN, 100000);
    OpenWeapon();
    EXPECT_FALSE(Shown(V().update_button));
    EXPECT_FALSE(Shown(V().updateVideo_button));
    EXPECT_FALSE(Shown(V().forge_button));
    EXPECT_TRUE(Shown(V().updateStar_recttransform)) << "the full weapon stays on show";
    // The buttons are hidden, so the handlers are called directly. Each must refuse by itself,
    // since there is no next tier to move to and no star left to forge, and the 100000 coins must
    // stay whole.
    panel_->UpdateWeapon(updateState::Level);
    panel_->UpdateWeapon(updateState::Star);
    panel_->onVideoComplete();
    EXPECT_EQ(save_->weaponLevel, 6);
    EXPECT_EQ(save_->CurrentStars(), 5);
    EXPECT_EQ(Stock(EItem::COIN), 100000);
    // Below its last star the last tier still forges.
    SetWeapon(6, 4);
    panel_->initWeaponPanel(false);
    EXPECT_TRUE(Shown(V().forge_button));
    Click(V().forge_button);
    // forgeCoin is negative, so adding it gives the reduced stock.
    EXPECT_EQ(Stock(EItem::COIN), 100000 + Row()->forgeCoin);
}

TEST_F(WeaponScreenTest, TheFlyOverEndsOnTheNewPictureAndClosingGivesItBack) {
    SetWeapon(1, 5);
    SetStock(EItem::COIN, 100000);
    OpenWeapon();
    Click(V().update_button);
    ASSERT_EQ(panel_->allComp().size(), 1u);
    // The list holds the widgets under their base type; the cast is needed to reach the flying
    // picture in the MArrowComp view.
    auto comp = std::dynamic_pointer_cast<MArrowComp>(panel_->allComp()[0]);
    ASSERT_TRUE(comp && comp->MV);
    auto* picture = W(comp->MV->weapon_image);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->sprite()->Name(), "weapon_1");
    EXPECT_EQ(W(V().weapon_image)->sprite()->Name(), "weapon_1") << "refreshed only when the flight lands";
    // The waits add up from the click: 45 frames to the change of picture, 125 to the refresh of
    // the screen, 165 to the return of the widget. Changing the flight's timing means adjusting
    // all three.
    Frames(45);  // the picture reached the middle: the new tier's picture
    EXPECT_EQ(picture->sprite()->Name(), "weapon_2");
    EXPECT_TRUE(Shown(comp->MV->update_recttransform));
    Frames(80);  // 1.1 s later the screen refreshes
    EXPECT_EQ(W(V().weapon_image)->sprite()->Name(), "weapon_2");
    Frames(40);
    EXPECT_TRUE(comp->isDestroyed()) << "back in the pool after the second move";

    // A flight cut short by closing the screen: its calls die with it.
    SetWeapon(2, 5);
    SetStock(EItem::DIAMOND, 1000);
    panel_->initWeaponPanel(false);
    // The upgrade goes through the video reward because tier 2 has no price and so no paid button
    // to click.
    panel_->onVideoComplete();
    // The first flight has ended, yet its entry is still listed. Finished widgets stay in allComp
    // until the screen closes and empties it, so the new flight is found at index 1.
    ASSERT_EQ(panel_->allComp().size(), 2u);
    // Keeps a reference of its own, so the widget can still be asked for its state after closing
    // has emptied the list.
    auto second = panel_->allComp()[1];
    ui_->ClosePanel<MWeaponPanel>();
    ASSERT_TRUE(RunUntil([&] { return panel_->isClosed(); }, 600));
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_TRUE(panel_->allComp().empty());
    const int stars = save_->CurrentStars();
    Frames(150);  // past the flight's end: nothing of it runs on the pooled widget or the screen
    EXPECT_EQ(save_->CurrentStars(), stars);
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "MArrowComp"));
}

TEST_F(WeaponScreenTest, LeavingSendsTheUpgradeFunnelOnlyAtLevelThreeAndFollowsTheHomeScreen) {
    SetWeapon(1, 1);
    // The two passes differ only in the highest level reached: closing at level 2 sends no funnel
    // record and at level 3 exactly one.
    for (int level : {2, 3}) {
        save_->SetHighestLevel(level);
        OpenWeapon();
        const size_t queued = save_->logCacheList().size();
        Click(V().CloseWeaponPanel_button);
        ASSERT_TRUE(RunUntil([&] { return panel_->isClosed(); }, 600));
        EXPECT_EQ(Records(queued, "funnelName=upgrade&funnelNum=13").size(), level == 3 ? 1u : 0u) << level;
    }
    auto home = ui_->GetPanel<MHomePanel>();
    if (!home->isOpened()) {
        ui_->OpenPanel<MHomePanel>();
        ASSERT_TRUE(RunUntil([&] { return home->isOpened(); }, 600));
    }
    // The weapon screen is opened with the home screen already up, and then only the home screen
    // is told to close. The weapon screen has to close without a request of its own.
    OpenWeapon();
    ui_->ClosePanel<MHomePanel>();
    ASSERT_TRUE(RunUntil([&] { return panel_->isClosed() && home->isClosed(); }, 600))
        << "the weapon screen leaves with the home screen";
}

class WeaponVideoTest : public WeaponScreenTest {
protected:
    std::shared_ptr<MWeaponVideoPanel> video_;
    void OpenVideo() {
        video_ = ui_->GetPanel<MWeaponVideoPanel>();
        // Hands over the weapon module's current record itself, so the offer and the weapon screen
        // work on the same stars.
        ui_->OpenPanel<MWeaponVideoPanel>(false, nullptr, {weapons_->WeaponData()});
        ASSERT_TRUE(RunUntil([&] { return video_->isOpened(); }, 600)) << Problems();
    }
    // "lit", "wait", "new" or "grey" for stars 3, 4, 5.
    std::vector<std::string> Stars() {
        auto& v = *video_->MV;
        std::vector<std::string> out;
        const std::weak_ptr<platform::Image> lit[] = {v.star3_image, v.star4_image, v.star5_image};
        const std::weak_ptr<platform::Image> grey[] = {v.stargray3_image, v.stargray4_image,
                                                       v.stargray5_image};
        const std::weak_ptr<platform::RectTransform> wait[] = {
            v.star3_loop_recttransform, v.star4_loop_recttransform, v.star5_loop_recttransform};
        const std::weak_ptr<platform::RectTransform> made[] = {
            v.star3_creat_recttransform, v.star4_creat_recttransform, v.star5_creat_recttransform};
        for (int i = 0; i < 3; ++i) {
            // The states are strung together instead of stopping at the first match. Two pictures
            // shown at once give a text such as "litgrey", which equals none of the expected
            // words, so the comparison also proves that exactly one state is on.
            std::string s;
            if (Shown(lit[i])) s += "lit";
            if (Shown(wait[i])) s += "wait";
            if (Shown(made[i])) s += "new";
            if (Shown(grey[i])) s += "grey";
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(WeaponVideoTest, ThreeOfFiveStarsWaitOnTheFourthAndTheVideoAddsItOnce) {
    SetWeapon(1, 3);
    OpenWeapon();
    OpenVideo();
    EXPECT_THAT(Stars(), testing::ElementsAre("lit", "wait", "grey"));
    auto& v = *video_->MV;
    EXPECT_EQ(W(v.describe_richlabel)->text(), "Watch a video to raise your weapon to 4 stars");
    EXPECT_TRUE(Shown(v.video_button));
    EXPECT_TRUE(Shown(v.cancel_button));
    EXPECT_FALSE(Shown(v.ok_button));
    // The total over all tiers is noted before the video, so the reward can be checked both on the
    // current tier, 3 to 4, and on the sum, which must grow by exactly one.
    const int all = save_->allWeaponStars();
    const size_t queued = save_->logCacheList().size();
    Frames(120);  // the simulated video fills
    bridge_->ClearCalls();
    Click(v.video_button);
    EXPECT_THAT(BridgeCalls("OnAdButtonClick"),
                testing::ElementsAre("RewardVideo|WeaponAddStar|WeaponAddStar"));
    ASSERT_TRUE(RunUntil([&] { return save_->CurrentStars() == 4; }, 1200)) << Problems();
    EXPECT_EQ(save_->allWeaponStars(), all + 1);
    // With the star granted, no video star is left on this record, and the repeated
    // onVideoComplete below finds nothing to add.
    EXPECT_EQ(weapons_->WeaponData()->VideoStarTimes(), 0);
    EXPECT_THAT(Stars(), testing::ElementsAre("lit", "new", "grey"));
    EXPECT_EQ(W(v.title_richlabel)->text(), "Star added");
    EXPECT_EQ(W(v.describe_richlabel)->text(), "Your weapon now has 4 stars!");
    EXPECT_TRUE(Shown(v.ok_button));
    EXPECT_FALSE(Shown(v.video_button));
    EXPECT_FALSE(Shown(v.tips_richlabel));
    EXPECT_EQ(Records(queued, "ad_name=upgrade").size(), 1u) << save_->logCacheList().back();
    EXPECT_EQ(LitStars(), 4) << "the weapon screen behind shows the new star";
    video_->onVideoComplete();
    EXPECT_EQ(save_->CurrentStars(), 4) << "one star per video";
    Click(v.ok_button);
    ASSERT_TRUE(RunUntil([&] { return video_->isClosed(); }, 600));
}

// The unlock sheet opens the star video at tier 1 with 2 stars: the forge that earns the second star offers
// the third; the forge that fills the tier offers nothing and plays the full tier's effect.
TEST_F(WeaponVideoTest, TheForgeThatEarnsAStarOpensTheOfferForTheTiersRecord) {
    SetWeapon(1, 1, 0);
    // Set in a second step because Row() has to be the row of tier 1, which is current only once
    // SetWeapon has run. The next forge then completes the star exactly.
    weapons_->WeaponData()->nowExp = Row()->updateExp - Row()->forgeExp;
    SetStock(EItem::COIN, 1000);
    OpenWeapon();
    Click(V().forge_button);
    EXPECT_EQ(save_->CurrentStars(), 2);
    ASSERT_TRUE(RunUntilTop<MWeaponVideoPanel>(600)) << Problems();
    video_ = ui_->GetPanel<MWeaponVideoPanel>();
    // Compares the pointers: the offer must hold the module's own record, not another one with
    // equal values.
    EXPECT_EQ(video_->weaponData, weapons_->WeaponData());
    EXPECT_THAT(Stars(), testing::ElementsAre("wait", "grey", "grey"));
    Click(video_->MV->cancel_button);
    ASSERT_TRUE(RunUntil([&] { return video_->isClosed(); }, 600));
    EXPECT_EQ(save_->CurrentStars(), 2) << "skipping adds nothing";

    SetWeapon(1, 4, Row()->updateExp - Row()->forgeExp);
    panel_->initWeaponPanel(false);
    Click(V().forge_button);
    EXPECT_EQ(save_->CurrentStars(), 5);
    // Gives an offer time to appear before its absence is checked; right after the click the check
    // could pass too early.
    Frames(5);
    EXPECT_FALSE(ui_->IsPanelWillOpened<MWeaponVideoPanel>()) << "no star is left to add";
    EXPECT_TRUE(Shown(V().update_effect_recttransform));
}

// Drawn off-screen: the forge mode shows the tier's picture with its lit stars in gold and the orange forge
// button; the upgrade mode the two tiers' boxes and the green update button; the offer its purple video
// button.
TEST_F(WeaponVideoTest, TheDrawnScreensShowTheirPicturesStarsAndButtons) {
    // The picture is half of the 1080 by 1920 layout in each direction. The samples below are
    // given as fractions of the picture, so they do not depend on its size.
    auto frame = platform::DesktopWindow::OpenOffscreen(540, 960);
    ASSERT_TRUE(frame);
    platform::SceneRenderer renderer(frame->renderer());
    auto draw = [&](const std::string& name) {
        Frames(2);
        renderer.DrawFrame();
        platform::PixelImage img;
        EXPECT_TRUE(frame->ReadLastFrame(img));
        EXPECT_TRUE(platform::WritePng(img, (dataDir() / name).string()));
        return img;
    };
    // Reddish, greenish, golden: the channel that leads.
    auto red = [](std::uint32_t p) {
        // The shift binds tighter than the mask, so this reads red from bits 16 to 23, green from
        // 8 to 15 and blue from the lowest 8. An orange of 240, 140, 40 passes: 240 is above 180
        // and above 120.
        return (p >> 16 & 255) > (p >> 8 & 255) + 40 && (p >> 16 & 255) > (p & 255) + 80;
    };
    auto green = [](std::uint32_t p) {
        return (p >> 8 & 255) > (p >> 16 & 255) + 30 && (p >> 8 & 255) > (p & 255) + 30;
    };
    auto gold = [](std::uint32_t p) {
        return (p >> 16 & 255) > 200 && (p >> 8 & 255) > 150 && (p & 255) < 140;
    };
    auto purple = [](std::uint32_t p) {
        return (p & 255) > (p >> 8 & 255) + 60 && (p >> 16 & 255) > (p >> 8 & 255) + 20;
    };

    SetWeapon(1, 3, 40);
    SetStock(EItem::COIN, 1234);
    OpenWeapon({WeaponMsg(true)});
    Frames(40);
    const auto forge = draw("weapon_forge.png");
    // The forge button (orange) under the centre, the first star slot lit (gold), the fifth empty.
    EXPECT_TRUE(red(desktoptest::RgbAt(forge, 0.5f, 0.5f + 500.f / 1920 + 0.03f)))
        << std::hex << desktoptest::RgbAt(forge, 0.5f, 0.78f);
    // Layout offsets count upwards while picture rows count downwards, hence the subtraction. The
    // sum is 50 units, giving 0.5 - 50 / 1920, about 0.474, just above the centre.
    const float starsY = 0.5f - (-10.f + 200 - 140) / 1920;
    // The outer slots lie 260 units either side of the centre, at about 0.26 and 0.74 of the
    // width. With three stars the first is lit and the fifth is not.
    const auto lit = desktoptest::RgbAt(forge, 0.5f - 260.f / 1080, starsY);
    const auto empty = desktoptest::RgbAt(forge, 0.5f + 260.f / 1080, starsY);
    EXPECT_TRUE(gold(lit)) << std::hex << lit;
    EXPECT_FALSE(gold(empty)) << std::hex << empty;

    SetWeapon(1, 5);
    SetStock(EItem::COIN, 100000);
    panel_->initWeaponPanel(false);
    const auto upgrade = draw("weapon_upgrade.png");
    // Samples at about 0.796 of the height, in the lower part of the picture; the 0.03 moves the
    // point some 58 layout units below the 510 offset.
    EXPECT_TRUE(green(desktoptest::RgbAt(upgrade, 0.5f, 0.5f + 510.f / 1920 + 0.03f)));
    EXPECT_TRUE(green(desktoptest::RgbAt(upgrade, 0.5f, 0.5f - 250.f / 1920)))
        << "the arrow between the tiers";

    SetWeapon(1, 3);
    OpenVideo();
    // Lets the opening run on before the picture is taken, since isOpened alone does not show that
    // the drawn dialog has come to rest.
    Frames(40);
    const auto offer = draw("weapon_video.png");
    EXPECT_TRUE(purple(desktoptest::RgbAt(offer, 0.5f, 0.5f + 350.f / 1920)))
        << std::hex << desktoptest::RgbAt(offer, 0.5f, 0.5f + 350.f / 1920);
}

}  // namespace weapon_screen_test
