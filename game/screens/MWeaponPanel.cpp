/*
 * Shows the current weapon tier and sells its progress: coins buy forges until the stars are full,
 * then coins, diamonds or a video buy the next tier. Open fetches the modules, draws the tier,
 * subscribes to item and panel changes and loads the video; Closed ends flights and subscriptions.
 * A forge redraws through the weapon module's callback, while an upgrade first flies a pooled
 * picture across the screen and redraws near the end of the flight. Costs are tested again at
 * payment, and callbacks that come later reach the panel or the flying picture through weak
 * pointers.
 */
#include "game/screens/MWeaponPanel.h"

#include <any>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDefine.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MUIModule.h"
#include "game/screens/MWeaponVideoPanel.h"
#include "game/screens/WeaponScreenKit.h"
#include "platform/anim/Animator.h"
#include "platform/anim/Tween.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"

namespace archery {

QREGISTER(MWeaponView);
QREGISTER(MArrowCompView);

using namespace weaponkit;

namespace {
// Caps both star rows: children of a row past the fifth are neither shown nor hidden by this
// screen.
constexpr int kStarSlots = 5;
// Loading, the readiness test and showing must all use this same id, or the button would ask for a
// video that Open did not load.
constexpr int kVideo = static_cast<int>(VideoState::UpdateWeapon);
constexpr const char* kUpdateWeapon = "UpdateWeapon";

// Switches the first children on and the rest off, so a row can shrink as well as grow: with shown
// = 3, children 0 to 2 are on and 3 and 4 off.
void ShowChildren(platform::RectTransform* parent, int shown) {
    if (!parent) return;
    for (int i = 0; i < parent->childCount() && i < kStarSlots; ++i)
        if (auto* child = parent->GetChild(i)) child->gameObject()->SetActive(i < shown);
}

std::string DamageText(std::int64_t damage) {
    return qelto::QTools::GetLanguageText(MWeaponPanel::kDamageText, {MWeaponPanel::changeNumFormat(damage)});
}
}  // namespace

void MWeaponView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("mask_image", mask_image);
    v("diamond_text", diamond_text);
    v("coin_text", coin_text);
    v("weaponUpdate_recttransform", weaponUpdate_recttransform);
    v("updateLevel_recttransform", updateLevel_recttransform);
    v("old_weaponName_text", old_weaponName_text);
    v("allstar_update_recttransform", allstar_update_recttransform);
    v("old_weapon_image", old_weapon_image);
    v("old_damage_text", old_damage_text);
    v("new_weaponName_text", new_weaponName_text);
    v("new_weapon_image", new_weapon_image);
    v("new_damage_text", new_damage_text);
    v("updateStar_recttransform", updateStar_recttransform);
    v("weaponName_text", weaponName_text);
    v("weapon_image", weapon_image);
    v("allstart_gray_recttransform", allstart_gray_recttransform);
    v("damage_text", damage_text);
    v("exp_scrollbar", exp_scrollbar);
    v("effect_exp_recttransform", effect_exp_recttransform);
    v("CloseWeaponPanel_button", CloseWeaponPanel_button);
    v("CloseWeaponPane_richlabel", CloseWeaponPane_richlabel);
    v("update_effect_recttransform", update_effect_recttransform);
    v("forge_button", forge_button);
    v("forge_text", forge_text);
    v("forge_cost_text", forge_cost_text);
    v("update_button", update_button);
    v("update_text", update_text);
    v("coinCost_recttransform", coinCost_recttransform);
    v("update_coinCost_text", update_coinCost_text);
    v("diamondCost_recttransform", diamondCost_recttransform);
    v("update_diaCost_text", update_diaCost_text);
    v("updateVideo_button", updateVideo_button);
    v("update_video_richlabel", update_video_richlabel);
}

void MArrowCompView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("weapon_image", weapon_image);
    v("update_recttransform", update_recttransform);
}

// ---- fly-over ----

MArrowComp::MArrowComp(platform::Transform* parent, const std::shared_ptr<platform::SpriteAtlas>& atlas)
    : QPoolUIComponent(MDefine::ArrowComp, parent) {
    if (atlas) RecoverSprites(atlas);
    MV = GetView<MArrowCompView>();
    if (!MV) {
        platform::Log::Error("MArrowComp: the widget has no MArrowCompView; nothing flies");
        return;
    }
    Show(MV->update_recttransform, false);
    auto weapons = qelto::Q::Module<MWeaponModule>();
    auto data = weapons ? weapons->WeaponData() : nullptr;
    // Only a default picture: it is the tier current at construction, which after an upgrade is
    // already the new one, so FlyOver puts the old sprite over it.
    auto row = data ? data->row() : nullptr;
    if (auto* image = W(MV->weapon_image); image && row && atlas)
        image->SetSprite(atlas->GetSprite(row->weaponSprite));
}

void MArrowComp::DoAnimation(platform::Transform* from, platform::Transform* to,
                             std::shared_ptr<platform::Sprite> sprite, std::function<void(bool)> completion) {
    auto* image = MV ? W(MV->weapon_image) : nullptr;
    if (!image || !from || !to) {
        platform::Log::Warning("MArrowComp: no picture or no end points; the fly-over is skipped");
        // A skipped flight still reports completion at once, because the caller redraws the screen
        // in that callback and would otherwise keep showing the old tier.
        if (completion) completion(true);
        return;
    }
    _newSprite = std::move(sprite);
    _completion = std::move(completion);
    auto* t = image->transform();
    t->SetPosition(from->position());
    t->SetLocalScale({1, 1, 1});
    // The tweens are stored in this object and their callbacks refer back to it; a shared pointer
    // in them would form a cycle and keep the object alive.
    auto self = std::weak_ptr<MArrowComp>(SharedAs<MArrowComp>());
    // First leg, half a second: from the start picture to the local origin of the parent, while
    // the scale grows to 2. The position is set in world space above, the target in local space.
    auto move = platform::Tweens::MoveLocal(t, {0, 0, 0}, 0.5f);
    move->OnComplete([self, to] {
        if (auto me = self.lock(); me && !me->isDestroyed()) me->Arrived(to);
    });
    _tweens.push_back(move);
    _tweens.push_back(platform::Tweens::Scale(t, 2.f, 0.5f));
}

// Middle of the flight: the picture turns into the new tier's, rests, then flies to the end point.
// Counted from the arrival, the second leg runs from 0.8 s to 1.3 s, and the completion comes at
// 1.1 s.
void MArrowComp::Arrived(platform::Transform* to) {
    PlaySound(kArriveAudio);
    Show(MV->update_recttransform, true);
    auto* image = W(MV->weapon_image);
    if (!image) return;
    image->SetSprite(_newSprite);
    auto self = std::weak_ptr<MArrowComp>(SharedAs<MArrowComp>());
    // The end point may go with the screen; its position is read when the second move starts.
    auto target = to ? to->gameObject()->Self() : nullptr;
    _tweens.push_back(platform::Tweens::Delayed(
        0.8f,
        [self, target] {
            auto me = self.lock();
            // The screen may have closed during the rest, so both the object and the end point are
            // checked before the second leg; if either is gone, this leg does not start.
            if (!me || me->isDestroyed() || !platform::Alive(target)) return;
            auto* pic = W(me->MV->weapon_image);
            if (!pic) return;
            auto back = platform::Tweens::Move(pic->transform(), target->transform()->position(), 0.5f);
            // The end of the second leg returns the widget to the pool, which also drops the
            // completion if it has not run by then.
            back->OnComplete([self] {
                if (auto m = self.lock(); m && !m->isDestroyed()) m->DoDestroy();
            });
            me->_tweens.push_back(back);
            me->_tweens.push_back(platform::Tweens::Scale(pic->transform(), 1.f, 0.5f));
        },
        true));
    // Must come before the second leg ends, since DoDestroy kills this tween and clears the
    // callback: 1.1 s lies before 0.8 + 0.5 = 1.3 s. The screen is thus redrawn while the picture
    // is still landing on it.
    _tweens.push_back(platform::Tweens::Delayed(
        1.1f,
        [self] {
            auto me = self.lock();
            if (!me || me->isDestroyed()) return;
            // Taken out of the member before the call, so the function being run stays alive even
            // if the call leads to DoDestroy, which clears the member.
            if (auto done = std::move(me->_completion)) done(true);
        },
        true));
}

// Ends a finished flight and also one cut short by the screen closing; in the second case the
// completion is dropped, not called, so a closing screen is not redrawn.
void MArrowComp::DoDestroy() {
    // The instance goes back to the pool: nothing of this flight may touch it afterwards.
    for (auto& tween : _tweens)
        if (tween) tween->Kill();
    _tweens.clear();
    _completion = nullptr;
    _newSprite.reset();
    // Undoes what the flight changed on the widget, so that its next user does not start with the
    // badge showing or at double size.
    if (MV) {
        Show(MV->update_recttransform, false);
        if (auto* image = W(MV->weapon_image)) image->transform()->SetLocalScale({1, 1, 1});
    }
    QPoolUIComponent::DoDestroy();
}

// ---- weapon screen ----

MWeaponPanel::MWeaponPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MWeaponPanel::DoStart() {
    MPanel::DoStart();
    if (!MV) {
        platform::Log::Error("MWeaponPanel: the template has no MWeaponView; the screen stays empty");
        return;
    }
    allComp_.clear();
    SetText(MV->forge_text, qelto::QTools::GetLanguageText(kForgeText));
    SetText(MV->update_text, qelto::QTools::GetLanguageText(kUpdateText));
    SetText(MV->CloseWeaponPane_richlabel, qelto::QTools::GetLanguageText(kBackText));
    SetText(MV->update_video_richlabel, qelto::QTools::GetLanguageText(kUpdateVideoText));
    // The click handlers are kept by the buttons of this panel's own view, so they hold the panel
    // weakly and do nothing once it is gone.
    auto self = std::weak_ptr<MWeaponPanel>(SharedAs<MWeaponPanel>());
    BindClick(
        MV->forge_button,
        [self] {
            if (auto me = self.lock()) me->UpdateWeapon(updateState::Star);
        },
        false);
    BindClick(
        MV->update_button,
        [self] {
            if (auto me = self.lock()) me->UpdateWeapon(updateState::Level);
        },
        false);
    BindClick(
        MV->updateVideo_button,
        [self] {
            if (auto me = self.lock()) me->OnUpdateVideo();
        },
        false);
    BindClick(
        MV->CloseWeaponPanel_button,
        [self] {
            if (auto me = self.lock()) me->Back();
        },
        false);
    if (auto* image = W(MV->weapon_image))
        weapon_saoguang = image->gameObject()->GetComponent<platform::Animator>();
}

// Order matters: init fetches the modules that the drawing and the subscriptions read, and the old
// subscriptions go before new ones are added.
void MWeaponPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    if (!args.empty()) {
        // The pointer form of any_cast gives null on another type instead of throwing, so a wrong
        // argument falls back to the same message as no argument.
        if (const auto* msg = std::any_cast<WeaponMsg>(&args[0])) {
            _weaponMsg = *msg;
        } else {
            platform::Log::Warning(
                "MWeaponPanel: the first open argument is not a WeaponMsg; the mask shows");
            _weaponMsg = WeaponMsg(true);
        }
    } else {
        _weaponMsg = WeaponMsg(true);
    }
    if (!MV) return;
    Show(MV->mask_image, _weaponMsg.needMask);
    init();
    initWeaponPanel(true);
    changeForgeButtonState();

    // Makes a second Open without a Closed between them harmless: otherwise each item change would
    // be handled twice and the first tokens would be lost.
    Unsubscribe();
    auto self = std::weak_ptr<MWeaponPanel>(SharedAs<MWeaponPanel>());
    if (itemModule) {
        // Two handlers on one event: this one rewrites the amounts shown, the next one tests again
        // what the player can afford.
        _coinToken = itemModule->ItemCountChange.Add([self](EItem item, int count) {
            if (auto me = self.lock()) me->OnCoinChange(item, count);
        });
        _buttonToken = itemModule->ItemCountChange.Add([self](EItem, int) {
            if (auto me = self.lock()) me->changeForgeButtonState();
        });
    }
    if (_uiModule) {
        _panelToken = _uiModule->onPanelStateChange.Add(
            [self](const std::shared_ptr<qelto::QPanel>& panel, qelto::EPanelState state) {
                if (auto me = self.lock()) me->OnPanelStateChange(panel, state);
            });
    }
    if (auto ads = qelto::Q::Module<MTTsdkModule>()) {
        ads->LoadVideoAd(
            kVideo,
            [self] {
                if (auto me = self.lock()) me->onVideoComplete();
            },
            AdMsg(kUpdateWeapon, kUpdateWeapon));
    }
}

// Looks the modules up afresh on each opening and fills the amounts at the top; later changes to
// those arrive through OnCoinChange.
void MWeaponPanel::init() {
    arModule = qelto::Q::ArchiveModule<MArchive>();
    wModule = qelto::Q::Module<MWeaponModule>();
    itemModule = qelto::Q::Module<MItemModule>();
    _uiModule = qelto::Q::UIModule<MUIModule>();
    if (!arModule || !wModule || !itemModule)
        platform::Log::Error(
            "MWeaponPanel: the save, weapon or item module is missing; the screen shows no weapon");
    if (wModule) {
        // The forge step reports a full tier and a star the video may add to this screen and its offer.
        auto self = std::weak_ptr<MWeaponPanel>(SharedAs<MWeaponPanel>());
        // Assigned, not added, so opening the screen again replaces the hook instead of stacking a
        // second effect. The offer hook below works the same way and captures nothing of this
        // panel.
        wModule->onTierFull = [self] {
            if (auto me = self.lock()) me->playEffect();
        };
        wModule->onStarVideoOffer = [](const std::shared_ptr<MWeaponData>& data) {
            if (auto ui = qelto::Q::UIModule()) ui->OpenPanel<MWeaponVideoPanel>(false, nullptr, {data});
        };
    }
    if (itemModule && MV) {
        SetText(MV->diamond_text,
                changeNumFormat(itemModule->GetItemCount(static_cast<int>(EItem::DIAMOND))));
        SetText(MV->coin_text, changeNumFormat(itemModule->GetItemCount(static_cast<int>(EItem::COIN))));
    }
}

std::shared_ptr<const WeaponRowData> MWeaponPanel::CurrentRow() const {
    auto data = wModule ? wModule->WeaponData() : nullptr;
    return data ? data->row() : nullptr;
}

// Tiers are consecutive keys in the weapon sheet. Null means there is no tier to move to, and the
// callers read it as the last tier; a missing current row or sheet gives null too.
std::shared_ptr<const WeaponRowData> MWeaponPanel::NextRow() const {
    auto row = CurrentRow();
    auto sheet = qelto::Q::SheetData<WeaponSheetData>();
    return row && sheet ? sheet->GetRowData(row->key + 1, true) : nullptr;
}

void MWeaponPanel::playEffect() {
    if (MV) PlayParticles(W(MV->update_effect_recttransform));
}

// Draws everything that depends on the tier, its stars and its experience. It runs on opening,
// after a forge and near the end of an upgrade flight; isChangeSkin also passes the tier's skin on
// to the home screen.
void MWeaponPanel::initWeaponPanel(bool isChangeSkin) {
    if (!MV || !arModule) return;
    // A row implies that the weapon module and its data exist, which is why the code below uses
    // wModule->WeaponData() without testing it again.
    auto row = CurrentRow();
    if (!row) {
        platform::Log::Error("MWeaponPanel: the current weapon tier has no row; nothing to show");
        return;
    }
    const int stars = arModule->CurrentStars();
    if (auto* slots = W(MV->allstart_gray_recttransform)) {
        for (int i = 0; i < slots->childCount() && i < kStarSlots; ++i) {
            auto* slot = slots->GetChild(i);
            // Example with maxStar 4 and 2 stars: slots 0 to 3 show, 0 and 1 of them lit, and slot
            // 4 is hidden.
            slot->gameObject()->SetActive(i < row->maxStar);
            if (slot->childCount() == 0) continue;
            auto* lit = slot->GetChild(0)->gameObject();
            if (i >= stars) {
                lit->SetActive(false);
            } else if (!lit->activeSelf()) {
                lit->SetActive(true);
                PlayStar(lit);
            }
        }
    }
    ShowChildren(W(MV->allstar_update_recttransform), row->maxStar);

    auto next = NextRow();
    // These flags pick the one action on offer: not full gives the forge; full with a next tier
    // gives the upgrade, by button or by video. A tier with neither a coin nor a diamond price is
    // sold by video, so a price of 500 coins and 0 diamonds gives the button with the coin cost
    // alone.
    const bool full = stars >= row->maxStar;
    const bool byVideo = row->updateCoin <= 0 && row->updateDiamond <= 0;
    // A full last tier has nothing to forge or buy: the picture stays with its stars and no cost button.
    Show(MV->updateLevel_recttransform, full && next);
    Show(MV->updateStar_recttransform, !(full && next));
    Show(MV->forge_button, !full);
    Show(MV->update_button, full && next && !byVideo);
    Show(MV->updateVideo_button, full && next && byVideo);
    if (full && next && !byVideo) {
        Show(MV->coinCost_recttransform, row->updateCoin > 0);
        Show(MV->diamondCost_recttransform, row->updateDiamond > 0);
    }
    SetText(MV->update_coinCost_text, changeNumFormat(row->updateCoin));
    SetText(MV->update_diaCost_text, changeNumFormat(row->updateDiamond));
    SetText(MV->forge_cost_text, changeNumFormat(row->forgeCoin));

    const std::string name = qelto::QTools::GetLanguageText(row->weaponName);
    SetText(MV->weaponName_text, name);
    SetText(MV->old_weaponName_text, name);
    auto sprite = GetSprite(row->weaponSprite);
    if (auto* image = W(MV->weapon_image)) image->SetSprite(sprite);
    if (auto* image = W(MV->old_weapon_image)) image->SetSprite(sprite);
    const int damage = wModule->WeaponData()->weaponDamage();
    SetText(MV->damage_text, DamageText(damage));
    SetText(MV->old_damage_text, DamageText(damage));
    // The new side compares with the next tier's base damage, while the old side shows the damage
    // computed for the weapon as it is now. On the last tier these fields keep their content,
    // since their section is hidden.
    if (next) {
        SetText(MV->new_weaponName_text, qelto::QTools::GetLanguageText(next->weaponName));
        SetText(MV->new_damage_text, DamageText(next->baseDamage));
        if (auto* image = W(MV->new_weapon_image)) image->SetSprite(GetSprite(next->weaponSprite));
    }
    if (auto* bar = W(MV->exp_scrollbar)) {
        const float exp = static_cast<float>(wModule->WeaponData()->nowExp);
        // A full tier fills the bar whatever the experience says; otherwise 30 of 120 gives 0.25.
        // A tier without an experience goal gives 0 instead of a division by zero.
        bar->SetSize(full ? 1.f : row->updateExp > 0 ? exp / static_cast<float>(row->updateExp) : 0.f);
    }
    if (isChangeSkin) {
        if (auto home = _uiModule ? _uiModule->GetPanel<MHomePanel>() : nullptr)
            home->changeSkin(row->weaponSkin);
    }
    // The prices belong to the row just drawn, so the buttons and colours must be tested again
    // even though no item count changed.
    changeForgeButtonState();
}

// Sets which buttons can be pressed and which costs are red. Called after each redraw and on each
// item change, it reads the counts afresh instead of using the event's values.
void MWeaponPanel::changeForgeButtonState() {
    if (!MV || !itemModule) return;
    auto row = CurrentRow();
    if (!row) return;
    const auto coins = itemModule->GetItemCount(static_cast<int>(EItem::COIN));
    const auto diamonds = itemModule->GetItemCount(static_cast<int>(EItem::DIAMOND));
    // The forge's own test: forgeCoin is the signed change a forge makes to the coins.
    const bool forgeOk = coins + row->forgeCoin >= 0;
    if (auto* b = W(MV->forge_button)) b->SetInteractable(forgeOk);
    if (auto* t = W(MV->forge_cost_text)) t->SetColor(forgeOk ? kWhite : kRed);
    // Upgrade prices are positive amounts, unlike forgeCoin, and are compared directly. A price of
    // 0 passes, so a tier priced in coins alone is not held back by its diamond side.
    const bool coinOk = coins >= row->updateCoin, diamondOk = diamonds >= row->updateDiamond;
    if (auto* t = W(MV->update_coinCost_text)) t->SetColor(coinOk ? kWhite : kRed);
    if (auto* t = W(MV->update_diaCost_text)) t->SetColor(diamondOk ? kWhite : kRed);
    if (auto* b = W(MV->update_button)) b->SetInteractable(coinOk && diamondOk);
}

void MWeaponPanel::UpdateWeapon(updateState state) {
    PlayClick();
    // Forge and Upgrade rely on this test and use the three modules without checking them again.
    if (!MV || !arModule || !wModule || !itemModule) return;
    if (state == updateState::Star)
        Forge();
    else
        Upgrade();
}

// Pays for one forge and lets the weapon module apply it. The checks come first, then the payment,
// the reports and the step itself, which redraws the screen through its callback.
void MWeaponPanel::Forge() {
    auto row = CurrentRow();
    if (!row) return;
    if (arModule->CurrentStars() >= row->maxStar) {
        // The module's step at a full tier is the upgrade, which a forge must not buy.
        platform::Log::Warning("MWeaponPanel: the tier is full; nothing to forge");
        return;
    }
    const auto coins = itemModule->GetItemCount(static_cast<int>(EItem::COIN));
    if (coins + row->forgeCoin < 0) return;
    // Read before the module's step changes it, because the funnel report below needs the
    // experience from before this forge.
    const int expBefore = wModule->WeaponData()->nowExp;
    itemModule->ModifyItemCount(EItem::COIN, row->forgeCoin);
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnCostCoins("COIN", "ForgeWeapon", row->forgeCoin);
    auto stats = qelto::Q::Module<MStatisticsModule>();
    const std::string level = std::to_string(arModule->HighestLevel());
    // forgeCoin is a signed change, so it is negated to report an amount spent: -50 goes out as
    // 50.
    if (stats) stats->MSendResourceData("forge", static_cast<int>(EItem::COIN), level, -row->forgeCoin);
    // Reports the first five forges of the first tier at one star, finding the number from the
    // experience: with forgeExp 20 and 40 before the forge, n is 2 and "forge3" is sent.
    // Experience that is not one of the five multiples sends nothing.
    if (stats && arModule->weaponLevel == 1 && arModule->CurrentStars() == 1) {
        for (int n = 0; n < 5; ++n) {
            if (expBefore != n * row->forgeExp) continue;
            stats->MSendFunnelData("forge" + std::to_string(n + 1), kForgeFunnel1 + n);
            break;
        }
    }
    auto self = std::weak_ptr<MWeaponPanel>(SharedAs<MWeaponPanel>());
    // The module says whether the skin changed, so the home screen is touched only when there is
    // something to change.
    wModule->UpdateWeapon([self](bool changeSkin) {
        if (auto me = self.lock()) me->initWeaponPanel(changeSkin);
    });
    PlayParticles(W(MV->effect_exp_recttransform));
    PlaySound(kForgeAudio);
    if (auto* image = W(MV->weapon_image)) {
        image->gameObject()->SetActive(false);
        image->gameObject()->SetActive(true);
    }
}

// Buys the next tier with coins and diamonds. Unlike a forge it passes the module no callback: the
// old tier must stay on screen while FlyOver uses its pictures.
void MWeaponPanel::Upgrade() {
    auto row = CurrentRow();
    if (!row) return;
    if (arModule->CurrentStars() < row->maxStar || !NextRow()) {
        platform::Log::Warning("MWeaponPanel: no upgrade is on offer; nothing is paid");
        return;
    }
    const auto coins = itemModule->GetItemCount(static_cast<int>(EItem::COIN));
    const auto diamonds = itemModule->GetItemCount(static_cast<int>(EItem::DIAMOND));
    // Both prices are tested before either is taken: with 300 coins enough but 5 diamonds against
    // a price of 10, nothing is paid.
    if (coins < row->updateCoin || diamonds < row->updateDiamond) return;
    itemModule->ModifyItemCount(EItem::COIN, -row->updateCoin);
    itemModule->ModifyItemCount(EItem::DIAMOND, -row->updateDiamond);
    if (auto rangers = qelto::Q::Module<RangersSDKModule>()) {
        rangers->OnCostCoins("COIN", kUpdateWeapon, row->updateCoin);
        rangers->OnCostCoins("DIAMOND", kUpdateWeapon, row->updateDiamond);
    }
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) {
        const std::string level = std::to_string(arModule->HighestLevel());
        stats->MSendResourceData("upgrade", static_cast<int>(EItem::COIN), level, row->updateCoin);
        stats->MSendResourceData("upgrade", static_cast<int>(EItem::DIAMOND), level, row->updateDiamond);
    }
    if (wModule->UpdateWeapon()) FlyOver();
}

// Relies on the screen not having been redrawn since the upgrade: the old and new pictures still
// hold the sprites of the tier left and the tier reached. The redraw comes from the completion.
void MWeaponPanel::FlyOver() {
    if (!MV || !rectTransform()) return;
    auto* from = W(MV->old_weapon_image);
    auto* to = W(MV->weapon_image);
    auto* next = W(MV->new_weapon_image);
    auto comp = std::make_shared<MArrowComp>(rectTransform(), spriteAtlas());
    // The tier has already risen: the flight starts from the picture of the tier left behind.
    if (auto* picture = comp->MV ? W(comp->MV->weapon_image) : nullptr; picture && from)
        picture->SetSprite(from->sprite());
    auto self = std::weak_ptr<MWeaponPanel>(SharedAs<MWeaponPanel>());
    comp->DoAnimation(from ? from->transform() : nullptr, to ? to->transform() : nullptr,
                      next ? next->sprite() : nullptr, [self](bool) {
                          if (auto me = self.lock()) me->initWeaponPanel(true);
                      });
    // The tween callbacks hold the widget only weakly, so this list keeps it alive during the
    // flight; it also lets Closed end a flight that is still running.
    allComp_.push_back(comp);
}

// The video starts only when it is ready, but the click is reported either way. The upgrade itself
// waits for onVideoComplete.
void MWeaponPanel::OnUpdateVideo() {
    PlayClick();
    auto ads = qelto::Q::Module<MTTsdkModule>();
    if (ads && ads->HasVedioComplete(kVideo)) ads->ShowVideo(kVideo);
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnAdButtonClick("RewardVideo", kUpdateWeapon, kUpdateWeapon);
}

void MWeaponPanel::onVideoComplete() {
    if (!MV || !arModule || !wModule) return;
    auto row = CurrentRow();
    // One video pays one upgrade of a full tier sold by video; a late or repeated reward buys nothing else.
    if (!row || arModule->CurrentStars() < row->maxStar || row->updateCoin > 0 || row->updateDiamond > 0 ||
        !NextRow()) {
        platform::Log::Warning("MWeaponPanel: the upgrade video closed with no video upgrade on offer");
        return;
    }
    // Hidden at once, since the redraw that decides about this button comes only near the end of
    // the flight and a second press should not fit in between.
    Show(MV->updateVideo_button, false);
    if (wModule->UpdateWeapon()) FlyOver();
}

// The way out for both the close button and the closing home screen, so the funnel step at highest
// level 3 is reported on either path.
void MWeaponPanel::Back() {
    if (arModule && arModule->HighestLevel() == 3)
        if (auto stats = qelto::Q::Module<MStatisticsModule>())
            stats->MSendFunnelData("upgrade", kUpgradeFunnel);
    if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<MWeaponPanel>();
}

// The count is shown as it comes, as the new total and not as a difference; items other than coins
// and diamonds are ignored.
void MWeaponPanel::OnCoinChange(EItem item, int count) {
    if (!MV) return;
    if (item == EItem::DIAMOND) SetText(MV->diamond_text, changeNumFormat(count));
    if (item == EItem::COIN) SetText(MV->coin_text, changeNumFormat(count));
}

// The weapon screen does not outlive the home screen: when that starts closing, this one closes
// with it. Other panels and other states are ignored.
void MWeaponPanel::OnPanelStateChange(const std::shared_ptr<qelto::QPanel>& panel, qelto::EPanelState state) {
    if (state == qelto::EPanelState::Closing && std::dynamic_pointer_cast<MHomePanel>(panel)) Back();
}

// Removes the three handlers by their tokens and then zeroes these, so that Open and Closed can
// both call it without removing the same token twice.
void MWeaponPanel::Unsubscribe() {
    if (itemModule) {
        itemModule->ItemCountChange.Remove(_coinToken);
        itemModule->ItemCountChange.Remove(_buttonToken);
    }
    if (_uiModule) _uiModule->onPanelStateChange.Remove(_panelToken);
    _coinToken = _buttonToken = _panelToken = 0;
}

// Flights end before the base class closes the panel, because their widgets are parented to it.
// Finished ones stay in the list until now, and the isDestroyed test keeps them from going back to
// the pool a second time.
void MWeaponPanel::Closed() {
    for (auto& comp : allComp_)
        if (comp && !comp->isDestroyed()) comp->DoDestroy();
    Unsubscribe();
    allComp_.clear();
    MPanel::Closed();
}

// Adds the flying widget's bundle to those the screen loads beforehand, since FlyOver builds the
// widget on the spot. Without a loader the base list is returned as it is.
std::vector<std::shared_ptr<qelto::QBundle>> MWeaponPanel::PreLoadAsset(const platform::Args& args) {
    auto list = MPanel::PreLoadAsset(args);
    if (auto loader = qelto::QLoadModule::Current()) list.push_back(loader->GetBundle(MDefine::ArrowComp));
    return list;
}

}  // namespace archery
