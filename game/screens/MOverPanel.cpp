/*
 * Lays out the end-of-level screen from one level-end message and handles the clicks made on it.
 * Open fetches the modules, takes the message, pays the first-clear reward and then builds the
 * widgets, because texts and layout read the coin count and highest level that the reward step has
 * just changed. Opened follows with statistics and the gift offer, and Closed detaches the
 * listeners. The message, levelKey and the archive are the state the button handlers share. Each
 * handler looks its modules up or checks them for null, so an absent module skips its own step.
 */
#include "game/screens/MOverPanel.h"

#include <cmath>
#include <utility>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QUIModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "game/screens/ScreenMessages.h"
#include "game/screens/ScreenWidgets.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MOverView);

namespace {

using platform::Log;
using namespace widgets;

// Text keys of this screen.
constexpr int kTipRecommend = 10004, kTipNowDamage = 10005, kTitleFail = 42001, kTitleVictory = 41001,
              kWatchClue = 42003, kContinue = 41004, kWeapon = 20021, kRestartGuide = 42004,
              kReVictory = 41007, kWeaponGuide = 42002, kDaily = 20019, kLevelStage = 41006,
              kUpgradeGuide = 41005, kOnlineGift = 20018, kStandbyTask = 50001, kFailFallback = 70008,
              kFirstFailKey = 70000;
// The item and statistics calls below take the item as an int, so the enum values are converted
// once here.
constexpr int kCoinItem = static_cast<int>(EItem::COIN);
constexpr int kDiamondItem = static_cast<int>(EItem::DIAMOND);

}  // namespace

const char* FullScreenPosName(FullScreenPos pos) {
    switch (pos) {
        case FullScreenPos::end_next:
            return "end_next";
        case FullScreenPos::end_replay:
            return "end_replay";
        case FullScreenPos::end_main:
            return "end_main";
    }
    // Reached only by a value cast from outside the enumerators. The switch has no default, which
    // lets a compiler warn when a new position is added without a name.
    return "";
}

// ---------------------------------------------------------------------------------------------------------
// View

// One line per widget of the view, in its order.
// clang-format off
#define ARCHERY_OVER_WIDGETS(X) \
    X(coin_richlabel) \
    X(diamond_richlabel) \
    X(setting_recttransform) \
    X(sound_effect_button) \
    X(sound_effect_close_image) \
    X(music_bg_button) \
    X(music_bg_close_image) \
    X(setting_button) \
    X(daily_button) \
    X(daily_richlabel) \
    X(sbTask_button) \
    X(sbTask_richlabel) \
    X(onlineGift_button) \
    X(onlineGift_richlabel) \
    X(online_redDot_image) \
    X(OpenWeaponPanel_button) \
    X(OpenWeaponPanel_richlabel) \
    X(weapon_guide_image) \
    X(weapon_guide_richlabel) \
    X(fail_recttransform) \
    X(titele_faild_richlabel) \
    X(fail_levelStage_richlabel) \
    X(faild_reason_richlabel) \
    X(watchClue_button) \
    X(watchClue_image) \
    X(watchClue_richlabel) \
    X(watchClue_tip_image) \
    X(watchClue_tip_richlabel) \
    X(tip_1_richlabel) \
    X(tip_2_richlabel) \
    X(nowdamage_1_richlabel) \
    X(nowdamage__richlabel) \
    X(victory_recttransform) \
    X(titele_vectory_richlabel) \
    X(rewardCount_text) \
    X(reVectory_richlabel) \
    X(continue_button) \
    X(continue_richlabel) \
    X(levelStage_richlabel) \
    X(restart_button) \
    X(restart_guide_image) \
    X(restart_guide_richlabel) \
    X(back_button) \
    X(update_guide_image) \
    X(update_guide_richlabel) \
    X(umbrella_recttransform) \
    X(umbrella_button)
// clang-format on

void MOverView::VisitFields(platform::FieldVisitor& v) {
    // The base class visits its own fields first. The macro then passes each widget with its
    // member name as the key, so renaming a member also changes the name the visitor sees.
    QView::VisitFields(v);
#define ARCHERY_VISIT(name) v(#name, name);
    ARCHERY_OVER_WIDGETS(ARCHERY_VISIT)
#undef ARCHERY_VISIT
}

// Joins the names of the widgets that are not live with commas, for example "daily_button,
// umbrella_button". An empty result means the whole list is set. It walks the same macro list as
// VisitFields, so a widget added there is checked here too.
std::string MOverView::MissingWidgets() const {
    std::string out;
#define ARCHERY_MISSING(name) \
    if (!Live(name)) out += (out.empty() ? "" : ", ") + std::string(#name);
    ARCHERY_OVER_WIDGETS(ARCHERY_MISSING)
#undef ARCHERY_MISSING
    return out;
}

#undef ARCHERY_OVER_WIDGETS

// ---------------------------------------------------------------------------------------------------------
// Screen

MOverPanel::MOverPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

// Does the work that does not depend on a level: fixed texts, the original button positions and
// the click bindings. Continue, back and restart are missing from the bindings because
// ControlFullScreenAD binds them again at each opening.
void MOverPanel::DoStart() {
    MPanel::DoStart();
    if (!MV) {
        Log::Error("MOverPanel: the template has no MOverView; the screen stays empty");
        return;
    }
    // Missing widgets are only reported, and setup goes on with the rest.
    if (auto missing = MV->MissingWidgets(); !missing.empty())
        Log::Warning("MOverPanel: the template leaves these widgets unset: " + missing);

    SetKey(MV->tip_1_richlabel, kTipRecommend);
    SetKey(MV->nowdamage_1_richlabel, kTipNowDamage);
    SetKey(MV->titele_faild_richlabel, kTitleFail);
    SetKey(MV->titele_vectory_richlabel, kTitleVictory);
    SetKey(MV->watchClue_richlabel, kWatchClue);
    SetKey(MV->continue_richlabel, kContinue);
    SetKey(MV->OpenWeaponPanel_richlabel, kWeapon);
    SetKey(MV->watchClue_tip_richlabel, kWatchClue);
    SetKey(MV->restart_guide_richlabel, kRestartGuide);
    SetKey(MV->reVectory_richlabel, kReVictory);
    SetKey(MV->weapon_guide_richlabel, kWeaponGuide);
    SetKey(MV->daily_richlabel, kDaily);
    SetKey(MV->onlineGift_richlabel, kOnlineGift);
    SetKey(MV->sbTask_richlabel, kStandbyTask);

    // Where the template puts the navigation buttons and their guides, for the full layout.
    _navigationPlaces.clear();
    // Records the x position before PlaceNavigation can overwrite it with 0; read any later, it
    // could be the centred value. A widget without a game object or RectTransform is left out and
    // so is never moved.
    auto keepPlace = [this](auto* widget) {
        auto rect = widget && widget->gameObject()
                        ? widget->gameObject()->template GetComponentShared<platform::RectTransform>()
                        : nullptr;
        if (rect) _navigationPlaces.emplace_back(rect, rect->anchoredPosition().x);
    };
    keepPlace(Live(MV->restart_button));
    keepPlace(Live(MV->restart_guide_image));
    keepPlace(Live(MV->back_button));
    keepPlace(Live(MV->update_guide_image));
    keepPlace(Live(MV->continue_button));

    // The bindings need the panel as a shared pointer of its own type, so this runs in DoStart and
    // not in the constructor, where no shared owner exists yet.
    auto self = SharedAs<MOverPanel>();
    auto bind = [&self](const std::weak_ptr<platform::Button>& button, void (MOverPanel::*handler)()) {
        Bind(button, self, handler);
    };
    bind(MV->OpenWeaponPanel_button, &MOverPanel::OpenWeapon);
    bind(MV->setting_button, &MOverPanel::OpenSetting);
    // The drawer's audio toggles work as on the home screen.
    bind(MV->sound_effect_button, &MOverPanel::clickEffectSound);
    bind(MV->music_bg_button, &MOverPanel::clickBgMusic);
    bind(MV->daily_button, &MOverPanel::OpenDailyGift);
    bind(MV->onlineGift_button, &MOverPanel::OpenOnlineGift);
    bind(MV->umbrella_button, &MOverPanel::OpenUmbrellaGift);
    bind(MV->sbTask_button, &MOverPanel::OpenStandbyTask);
    bind(MV->watchClue_button, &MOverPanel::OnWatchClue);
}

// Prepares one opening. Subscriptions and the clue video request happen even without a usable
// message, but the layout steps need one, and _laidOut tells Opened whether they ran.
void MOverPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    itemModule = qelto::Q::Module<MItemModule>();
    openModule = qelto::Q::Module<MOpenModule>();
    // The screen object is reused, so the flags of the previous opening are cleared before any
    // early return can leave them standing.
    _laidOut = false;
    _videoRewardTaken = false;

    bool fresh = false;
    // With no argument the message of the previous opening is kept and fresh stays false: the
    // screen is laid out again, but dealOverMsg does not run a second time for it. An argument of
    // another type drops the old message, so a stale result is not shown.
    if (!args.empty()) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing.
        if (const auto* msg = std::any_cast<overMsg>(&args[0])) {
            _overMsg = *msg;
            fresh = true;
        } else {
            Log::Error(std::string("MOverPanel: the first argument is not a level-end message (") +
                       args[0].type().name() + "); nothing is laid out");
            _overMsg.reset();
        }
    }
    // From here on a set _overMsg has a non-null LevelData. The other methods check only the
    // optional and then dereference LevelData, so this check must stay ahead of them.
    if (_overMsg && !_overMsg->LevelData) {
        Log::Error("MOverPanel: the level-end message names no level; nothing is laid out");
        _overMsg.reset();
    }

    // Asked at every opening: the ads module ignores the request while a clue video is loaded already.
    RequestClueVideo();
    Subscribe();
    if (!_overMsg) {
        if (args.empty()) Log::Error("MOverPanel: opened without a level-end message; nothing is laid out");
        return;
    }
    if (MV) {
        Show(MV->victory_recttransform, _overMsg->IsVictory);
        Show(MV->fail_recttransform, !_overMsg->IsVictory);
    }
    // Must be set before dealOverMsg and InitUI, which look up the saved record of the level by
    // this key.
    levelKey = _overMsg->LevelData->key;
    // The reward comes before InitUI and SpecialChangeUI. If the highest level is 2 and this win
    // raises it to 3, the layout must be chosen with 3; in the reverse order the player would get
    // the continue button instead of the way home.
    if (fresh) dealOverMsg(_overMsg->IsVictory);
    InitUI();
    SpecialChangeUI();
    InitAudioButton();
    _laidOut = true;
}

void MOverPanel::Opened() {
    MPanel::Opened();
    if (openModule) openModule->RefreshShowCD(EFunction::FullScreenVideo_GameOver, 1);
    // Without a layout there is no result to report and no level reward to offer.
    if (!_laidOut) return;
    DealStatistics();
    HasVideoReward();
}

// Rebinds the navigation buttons without their video step and drops the event subscriptions before
// the base class finishes closing.
void MOverPanel::Closed() {
    ControlFullScreenAD(false);
    Unsubscribe();
    MPanel::Closed();
}

// Pays the level reward when the level was won and its saved record still has isReward set;
// otherwise the reWin text takes the place of the amount. With a Reward of 50 and a highest level
// of 4, a first clear adds 50 coins and moves the highest level to 5, while a replay of the same
// level changes neither.
void MOverPanel::dealOverMsg(bool isWin) {
    if (!MV || !_overMsg) return;
    const auto& row = *_overMsg->LevelData;
    auto record = mArchive ? mArchive->levelDict().GetData(levelKey) : nullptr;
    if (!record) Log::Warning("MOverPanel: no saved record of level " + std::to_string(levelKey));
    if (!isWin || !record || !record->isReward) {
        Show(MV->rewardCount_text, false);
        Show(MV->reVectory_richlabel, true);
        return;
    }
    Show(MV->rewardCount_text, true);
    Show(MV->reVectory_richlabel, false);
    if (itemModule) itemModule->ModifyItemCount(EItem::COIN, row.Reward);
    // Clearing the flag is what makes the payment happen once per record: the next win of this
    // level takes the branch above.
    record->isReward = false;
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnGetCoins("COIN", "GameWin", row.Reward);
    if (auto stats = qelto::Q::Module<MStatisticsModule>())
        stats->MSendResourceData("end", kCoinItem, MArchive::kNoGroup, row.Reward);
    // The highest level goes up by one and is not derived from the level's index, so it counts
    // rewarded clears. mArchive needs no check here, because the record was read from it.
    mArchive->SetHighestLevel(mArchive->HighestLevel() + 1);
    if (openModule) openModule->RefreshShowCD(EFunction::OverVideoReward, 1);
}

// Fills the victory and the failure block alike; Open has already decided which of the two is
// visible. It also binds the navigation buttons for this opening.
void MOverPanel::InitUI() {
    if (!MV || !_overMsg) return;
    const auto& row = *_overMsg->LevelData;
    if (itemModule) {
        SetText(MV->coin_richlabel, changeNumFormat(itemModule->GetItemCount(kCoinItem)));
        SetText(MV->diamond_richlabel, changeNumFormat(itemModule->GetItemCount(kDiamondItem)));
    }
    SetText(MV->rewardCount_text, "+" + changeNumFormat(row.Reward));
    SetText(MV->tip_2_richlabel, changeNumFormat(row.recommendDamage));
    const int damage = CurrentWeaponDamage();
    // Equal damage counts as enough. With a recommended 100, a weapon of 99 is written in red
    // (FF0900) and one of 100 in green (90DD23).
    SetText(MV->nowdamage__richlabel, std::string("<color=#") +
                                          (damage < row.recommendDamage ? "FF0900" : "90DD23") + ">" +
                                          changeNumFormat(damage) + "</color>");
    SetKey(MV->levelStage_richlabel, kLevelStage, {row.sortIndex});
    SetKey(MV->fail_levelStage_richlabel, kLevelStage, {row.sortIndex});
    if (auto* image = Live(MV->watchClue_image)) {
        // The icon tells what a click will do: icon_idea2 when OnWatchClue opens the clue
        // directly, icon_video when a video has to be watched first.
        const char* name = ClueUnlocked() ? "icon_idea2" : "icon_video";
        if (auto sprite = GetSprite(name))
            image->SetSprite(sprite);
        else
            Log::Warning(std::string("MOverPanel: the panel atlas has no sprite ") + name);
    }
    const int key = _overMsg->faildDesKey;
    // Keys below 70000 are not failure reasons of this screen. A faildDesKey of 0 shows text
    // 70008, while 70003 is shown as it is.
    SetKey(MV->faild_reason_richlabel, key < kFirstFailKey ? kFailFallback : key);
    ControlFullScreenAD(true);
    InitUmbrellaGift();
}

// Chooses between the early layout, with a single button, and the full one, from the highest level
// and the result. Both branches set the navigation buttons and their positions explicitly, since
// the previous opening may have used the other layout.
void MOverPanel::SpecialChangeUI() {
    if (!MV || !_overMsg) return;
    const int H = Highest();
    const bool win = _overMsg->IsVictory;
    // The guides are off unless a layout below turns one on (the screen object is reused).
    Show(MV->weapon_guide_image, false);
    Show(MV->watchClue_tip_image, false);
    Show(MV->update_guide_image, false);
    Show(MV->restart_guide_image, false);

    // H already includes this win. At 3, a win still gets the early layout, which sends the player
    // home, but a loss gets the full one. InitTask, InitDailyGift and the other gift handlers read
    // the flag later, so it is set before InitOnlineGift runs below.
    _earlyLayout = H < 3 || (H == 3 && win);
    if (_earlyLayout) {
        for (const auto* button :
             {&MV->back_button, &MV->continue_button, &MV->restart_button, &MV->watchClue_button,
              &MV->daily_button, &MV->sbTask_button, &MV->onlineGift_button, &MV->OpenWeaponPanel_button})
            Show(*button, false);
        // Nothing but the one way on: no gift either.
        Show(MV->umbrella_recttransform, false);
        // One way on for each case: a win below 3 continues, a win at 3 goes home with the upgrade
        // guide, and a loss, possible here only below 3, restarts.
        if (win && H != 3) {
            Show(MV->continue_button, true);
        } else if (win) {
            Show(MV->back_button, true);
            Show(MV->update_guide_image, true);
            SetKey(MV->update_guide_richlabel, kUpgradeGuide);
        } else {
            Show(MV->restart_button, true);
            Show(MV->restart_guide_image, true);
        }
        PlaceNavigation(true);
        return;
    }

    // Undoes the centring an earlier opening may have left; otherwise the buttons shown next would
    // lie on top of each other.
    PlaceNavigation(false);
    for (const auto* button : {&MV->back_button, &MV->continue_button, &MV->restart_button,
                               &MV->watchClue_button, &MV->OpenWeaponPanel_button})
        Show(*button, true);
    InitOnlineGift();
    Show(MV->daily_button, mArchive && mArchive->GetVideoDailyReward() == 1);
    if (!win) {
        const float weaponDamage = static_cast<float>(CurrentWeaponDamage());
        // A weapon far too weak gets weapon advice, a closer miss gets the clue tip. With a weapon
        // damage of 100, a recommended 151 shows the weapon guide and 150 still shows the clue
        // tip, since the comparison is strict.
        if (static_cast<float>(_overMsg->LevelData->recommendDamage) > weaponDamage * 1.5f)
            Show(MV->weapon_guide_image, true);
        else
            Show(MV->watchClue_tip_image, true);
    } else if (H == 6) {
        Show(MV->update_guide_image, true);
        SetKey(MV->update_guide_richlabel, kUpgradeGuide);
    }
}

void MOverPanel::InitAudioButton() {
    if (!MV) return;
    auto audio = qelto::Q::AudioModule();
    if (!audio) return;
    // The close image marks a muted channel. Comparing with exactly 0 works because the toggle
    // handlers write 0 or 1 and nothing between.
    Show(MV->music_bg_close_image, audio->music_volume() == 0);
    Show(MV->sound_effect_close_image, audio->effect_volume() == 0);
}

// Reports the finished level to the two statistics modules, each independent of the other, and
// adds a funnel step for early wins. It relies on the highest level as the reward step left it.
void MOverPanel::DealStatistics() {
    if (!_overMsg) return;
    const bool win = _overMsg->IsVictory;
    if (auto rangers = qelto::Q::Module<RangersSDKModule>()) {
        auto time = qelto::Q::Module<MTimeModule>();
        // Whole seconds, rounded down: 83.7 is reported as 83. Without a time module 0 is sent.
        const int seconds = time ? static_cast<int>(std::floor(time->startGameTime)) : 0;
        // Only the last four decimal digits of the key are reported, without leading zeros: a key
        // of 10012 would go out as "12".
        rangers->OnGameEnd(std::to_string(levelKey % 10000), win ? "success" : "fail", seconds);
    }
    auto stats = qelto::Q::Module<MStatisticsModule>();
    if (mArchive && stats) {
        if (auto record = mArchive->GetLevelMessageFromJsonUtility()) {
            // The stored record does not know the result yet, so it is completed here, sent, and
            // then overwritten with null so that the same record is not left to be sent again.
            record->winLose = win ? 1 : 0;
            stats->MSendEventData(*record);
            mArchive->SaveLevelMessageFromJsonUtility(nullptr);
        }
    }
    if (!win) return;
    // The highest level is one ahead of the level named in the step: 2 goes with "level1_win".
    // Other values send nothing.
    switch (Highest()) {
        case 2:
            SendFunnel("level1_win", 8);
            break;
        case 3:
            SendFunnel("level2_win", 11);
            break;
        case 4:
            SendFunnel("level3_win", 21);
            break;
        default:
            break;
    }
}

void MOverPanel::HasVideoReward() {
    if (!_overMsg || !openModule || !openModule->HasOpen(EFunction::OverVideoReward)) return;
    // The third argument is the diamond amount, as in OfferGift, so this gift offers coins only.
    // InitShowCD comes after the offer, so the wait is restarted only when the dialog was really
    // requested.
    OpenScreen<MGiftPanel>({GiftMsg(GiftType::OverGift, _overMsg->LevelData->Reward, 0)});
    openModule->InitShowCD(EFunction::OverVideoReward);
}

// Gives the three navigation buttons a clean set of listeners: the button's own handler first and,
// with isOpen, the video step after it. It is called with true at each layout and with false once
// a rewarded video was watched or the screen closes.
void MOverPanel::ControlFullScreenAD(bool isOpen) {
    if (!MV) return;
    auto panel = SharedAs<MOverPanel>();
    std::weak_ptr<MOverPanel> self = panel;
    auto bind = [&](const std::weak_ptr<platform::Button>& button, void (MOverPanel::*handler)(),
                    FullScreenPos pos) {
        auto* b = Live(button);
        if (!b) return;
        // Without this each call would add another handler, and one click would run the navigation
        // several times.
        b->onClick().RemoveAllListeners();
        Bind(button, panel, handler);
        if (isOpen)
            b->onClick().AddListener([self, pos] {
                if (auto panel = self.lock()) panel->ShowFullScreenAD(pos);
            });
    };
    bind(MV->continue_button, &MOverPanel::ContinueGame, FullScreenPos::end_next);
    bind(MV->back_button, &MOverPanel::backHome, FullScreenPos::end_main);
    bind(MV->restart_button, &MOverPanel::RestartGame, FullScreenPos::end_replay);
}

void MOverPanel::ShowFullScreenAD(FullScreenPos pos) {
    // Availability is asked at the click and not when the button is bound, so a cool-down that
    // ends while the screen is open still counts.
    if (!openModule || !openModule->HasOpen(EFunction::FullScreenVideo_GameOver)) {
        Log::Info("时辰未到 没有插屏");
        return;
    }
    if (auto stats = qelto::Q::Module<MStatisticsModule>())
        stats->MSendADData("FullScreen", FullScreenPosName(pos));
    if (auto ads = qelto::Q::Module<MTTsdkModule>())
        ads->ShowFullScreenVideoAd(EFunction::FullScreenVideo_GameOver);
    else
        Log::Error("MOverPanel: no video-ad module; no full-screen video");
}

void MOverPanel::GetVideoReward() {
    if (!_overMsg) {
        Log::Error("MOverPanel: a gift video reward with no level-end message; ignored");
        return;
    }
    if (_videoRewardTaken) {
        Log::Warning("MOverPanel: the end-of-level gift video was rewarded already in this opening; ignored");
        return;
    }
    // Set before the effects, so a repeated call stops at the check above and the statistics are
    // sent once.
    _videoRewardTaken = true;
    const int reward = _overMsg->LevelData->Reward;
    ControlFullScreenAD(false);
    if (auto stats = qelto::Q::Module<MStatisticsModule>())
        stats->MSendResourceData("end_ad", kCoinItem, MArchive::kNoGroup, 2 * reward);
    // The text shows the level reward plus the doubled amount reported above: a reward of 50
    // reports 100 and shows "+150". This method itself changes no item count.
    if (MV) SetText(MV->rewardCount_text, "+" + changeNumFormat(3 * static_cast<std::int64_t>(reward)));
}

// ---------------------------------------------------------------------------------------------------------
// Buttons

void MOverPanel::ContinueGame() {
    PlayClick();
    if (!_overMsg) return;
    const int H = Highest();
    auto levels = qelto::Q::Module<MLevelModule>();
    // The next level is found through sortIndex + 1 and not by adding to the key, so keys need not
    // be consecutive. Without a level module the first level is used.
    const int next =
        levels ? levels->getGameKey(_overMsg->LevelData->sortIndex + 1) : MLevelModule::kFirstLevelKey;
    // At a highest level of 41 with GuideChapter at 2 the story screen comes first, in place of
    // the next level's start screen.
    if (H == 41 && mArchive && mArchive->GuideChapter == 2)
        OpenScreen<MStoryPanel>();
    else
        OpenScreen<MGameStartPanel>({GameStartMsg(next)});
    if (_overMsg->IsVictory && H == 2) SendFunnel("level1_next", 9);
    CloseScreen<MOverPanel>();
}

void MOverPanel::RestartGame() {
    PlayClick();
    // levelKey still names the level just played, so the start screen opens for the same level.
    OpenScreen<MGameStartPanel>({GameStartMsg(levelKey)});
    CloseScreen<MOverPanel>();
}

void MOverPanel::backHome() {
    PlayClick();
    if (_overMsg && _overMsg->IsVictory && Highest() == 3) SendFunnel("level2_main", 12);
    CloseScreen<MOverPanel>();
    OpenScreen<MHomePanel>();
    // Unused bundles are collected last, after this screen was asked to close and the home screen
    // to open, so the collection sees the state after the change.
    if (auto loader = qelto::QLoadModule::Current()) loader->GCUnUseBundle();
}

void MOverPanel::OpenWeapon() {
    PlayClick();
    OpenScreen<MWeaponPanel>();
}

void MOverPanel::OpenSetting() {
    PlayClick();
    if (!MV) return;
    // The drawer is open while its toggles show; the animator's states carry the motion, the toggles follow.
    const bool open = !Shown(MV->music_bg_button);
    if (auto* drawer = Live(MV->setting_recttransform); drawer && drawer->gameObject())
        if (auto animator = drawer->gameObject()->GetComponent<platform::Animator>())
            animator->Play(open ? "set_open" : "set_close");
    Show(MV->music_bg_button, open);
    Show(MV->sound_effect_button, open);
}

void MOverPanel::OpenStandbyTask() {
    PlayClick();
    OpenScreen<MStandbyTaskPanel>();
}

namespace {

// Opens the gift dialog for a gift module's current gift; without one the widget that offered it hides.
template <class Data, class Widget>
void OfferGift(const std::shared_ptr<Data>& data, GiftType type, const std::weak_ptr<Widget>& offer) {
    // Both a missing module and a module without a current gift arrive here as no row, and both
    // end with the offer hidden instead of an empty dialog.
    auto row = data ? data->row() : nullptr;
    if (!row) {
        Show(offer, false);
        return;
    }
    OpenScreen<MGiftPanel>({GiftMsg(type, row->coinReward, row->diamondReward)});
}

}  // namespace

void MOverPanel::OpenDailyGift() {
    PlayClick();
    auto daily = qelto::Q::Module<MDailyLoginModule>();
    if (MV) OfferGift(daily ? daily->GetDailyGiftData() : nullptr, GiftType::DailyLogin, MV->daily_button);
}

void MOverPanel::OpenOnlineGift() {
    PlayClick();
    auto online = qelto::Q::Module<MOnlineGiftModule>();
    if (MV)
        OfferGift(online ? online->GetNowGiftMsg() : nullptr, GiftType::OnlineGift, MV->onlineGift_button);
}

void MOverPanel::OpenUmbrellaGift() {
    PlayClick();
    auto umbrella = qelto::Q::Module<UmbrellaModule>();
    // The whole umbrella block is handed over, not only its button, so the block disappears when
    // there is no gift. InitUmbrellaGift shows and hides the same block.
    if (MV)
        OfferGift(umbrella ? umbrella->GetUmbrellaMessge() : nullptr, GiftType::UmbrellaGift,
                  MV->umbrella_recttransform);
}

// Opens the clue at once when it is unlocked. Otherwise it starts the video if one is ready, and
// the clue opens later through the callback that RequestClueVideo registered. The click is
// reported even if no video was ready.
void MOverPanel::OnWatchClue() {
    PlayClick();
    if (!_overMsg) return;
    if (ClueUnlocked()) {
        OpenScreen<MCluePanel>({ClueMsg(_overMsg->LevelData, nullptr)});
        return;
    }
    if (auto ads = qelto::Q::Module<MTTsdkModule>(); ads && ads->HasVedioComplete(kClueVideo))
        ads->ShowVideo(kClueVideo);
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnAdButtonClick("RewardVideo", kClueAdLabel, kClueAdLabel);
}

void MOverPanel::onClueVideoComplete() {
    if (!_overMsg) return;
    // With the record marked, ClueUnlocked answers true from now on, so further clicks on this
    // level open the clue without a video.
    if (auto record = mArchive ? mArchive->levelDict().GetData(levelKey) : nullptr) record->unlockClue = true;
    if (MV)
        if (auto* image = Live(MV->watchClue_image))
            if (auto sprite = GetSprite("icon_idea2")) image->SetSprite(sprite);
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) stats->MSendADData("RewardVideo", "end_clue");
    // After a watched clue video the navigation buttons lose their full-screen video for the rest
    // of this opening.
    ControlFullScreenAD(false);
    OpenScreen<MCluePanel>({ClueMsg(_overMsg->LevelData, nullptr)});
}

void MOverPanel::clickEffectSound() {
    PlayClick();
    auto audio = qelto::Q::AudioModule();
    if (!audio) return;
    const bool wasOn = audio->effect_volume() != 0;
    // Unmuting sets full volume and does not bring back an earlier value: 0.4 goes to 0 on the
    // first click and to 1 on the second. The close image is shown exactly when the sound was on
    // before the click.
    audio->SetEffect_volume(wasOn ? 0.f : 1.f);
    if (MV) Show(MV->sound_effect_close_image, wasOn);
}

void MOverPanel::clickBgMusic() {
    PlayClick();
    auto audio = qelto::Q::AudioModule();
    if (!audio) return;
    const bool wasOn = audio->music_volume() != 0;
    audio->SetMusic_volume(wasOn ? 0.f : 1.f);
    if (MV) Show(MV->music_bg_close_image, wasOn);
}

// ---------------------------------------------------------------------------------------------------------
// Event handlers

void MOverPanel::OnCoinChange(EItem item, int count) {
    if (!MV) return;
    // The count is displayed as the new total, the same figure InitUI reads from the item module,
    // and not as a difference.
    if (item == EItem::COIN) SetText(MV->coin_richlabel, changeNumFormat(count));
    if (item == EItem::DIAMOND) SetText(MV->diamond_richlabel, changeNumFormat(count));
}

// The early layout keeps the side buttons hidden whatever the modules report meanwhile.
void MOverPanel::InitTask(bool open) {
    if (MV) Show(MV->sbTask_button, open && !_earlyLayout);
}

void MOverPanel::InitDailyGift(bool has) {
    if (MV) Show(MV->daily_button, has && !_earlyLayout);
}

void MOverPanel::InitOnlineGift() {
    // The button appears once no waiting time is left: at 1 second it is hidden, at 0 it is shown.
    // Without an archive it stays hidden.
    if (MV) Show(MV->onlineGift_button, !_earlyLayout && mArchive && mArchive->OnlineGiftTime().seconds <= 0);
}

void MOverPanel::InitUmbrellaGift() {
    if (!MV) return;
    auto umbrella = qelto::Q::Module<UmbrellaModule>();
    Show(MV->umbrella_recttransform, !_earlyLayout && umbrella && umbrella->HasUmbrella());
}

void MOverPanel::PlaceNavigation(bool centred) {
    if (!MV) return;
    // The early layout shows one navigation button: it and its guide stand in the middle.
    for (auto& [widget, x] : _navigationPlaces)
        if (auto* rect = Live(widget)) {
            // Only x is changed; the height from the template is kept. Widgets that no longer
            // exist are skipped.
            auto pos = rect->anchoredPosition();
            pos.x = centred ? 0.f : x;
            rect->SetAnchoredPosition(pos);
        }
}

// ---------------------------------------------------------------------------------------------------------
// Helpers

void MOverPanel::Subscribe() {
    // A second opening without a close in between would otherwise register each handler twice and
    // lose the first tokens.
    Unsubscribe();
    // The modules can outlive the panel, so the handlers hold it weakly and do nothing once it is
    // gone.
    std::weak_ptr<MOverPanel> self = SharedAs<MOverPanel>();
    if (itemModule)
        _itemToken = itemModule->ItemCountChange.Add([self](EItem item, int count) {
            if (auto p = self.lock()) p->OnCoinChange(item, count);
        });
    if (auto umbrella = qelto::Q::Module<UmbrellaModule>()) {
        _umbrella = umbrella;
        _umbrellaToken = umbrella->OnGetGift.Add([self] {
            if (auto p = self.lock()) p->InitUmbrellaGift();
        });
    }
    if (auto online = qelto::Q::Module<MOnlineGiftModule>()) {
        _online = online;
        _onlineToken = online->OnGetReward.Add([self] {
            if (auto p = self.lock()) p->InitOnlineGift();
        });
    }
    if (auto time = qelto::Q::Module<MTimeModule>()) {
        _time = time;
        _taskToken = time->OnTaskTime.Add([self](bool open) {
            if (auto p = self.lock()) p->InitTask(open);
        });
    }
    if (mArchive)
        _dailyToken = mArchive->OnGetDailyVideoReward.Add([self](bool has) {
            if (auto p = self.lock()) p->InitDailyGift(has);
        });
    // Kept apart from itemModule and mArchive because Open replaces those two before it calls
    // Subscribe; the tokens must be removed from the objects that issued them.
    _subscribedItems = itemModule;
    _subscribedArchive = mArchive;
}

// Can be called repeatedly: the weak pointers are reset at the end, so a second call finds nothing
// to remove. A module that has already been destroyed is skipped.
void MOverPanel::Unsubscribe() {
    if (auto items = _subscribedItems.lock()) items->ItemCountChange.Remove(_itemToken);
    if (auto umbrella = _umbrella.lock()) umbrella->OnGetGift.Remove(_umbrellaToken);
    if (auto online = _online.lock()) online->OnGetReward.Remove(_onlineToken);
    if (auto time = _time.lock()) time->OnTaskTime.Remove(_taskToken);
    if (auto archive = _subscribedArchive.lock()) archive->OnGetDailyVideoReward.Remove(_dailyToken);
    _subscribedItems.reset();
    _umbrella.reset();
    _online.reset();
    _time.reset();
    _subscribedArchive.reset();
}

int MOverPanel::Highest() const {
    // Without an archive the result is 0, which SpecialChangeUI treats as the early layout.
    return mArchive ? mArchive->HighestLevel() : 0;
}

int MOverPanel::CurrentWeaponDamage() const {
    auto weapons = qelto::Q::Module<MWeaponModule>();
    auto data = weapons ? weapons->WeaponData() : nullptr;
    // Without weapon data the damage is 0, so for any positive recommendation the number turns red
    // and a loss in the full layout shows the weapon guide.
    return data ? data->weaponDamage() : 0;
}

bool MOverPanel::ClueUnlocked() const {
    auto record = mArchive ? mArchive->levelDict().GetData(levelKey) : nullptr;
    // A level without a saved record counts as locked, so its clue goes through the video.
    return record && record->unlockClue;
}

void MOverPanel::RequestClueVideo() {
    auto ads = qelto::Q::Module<MTTsdkModule>();
    if (!ads) {
        Log::Warning("MOverPanel: no video-ad module; the clue video is not requested");
        return;
    }
    // The ads module may finish the video after the panel is gone; the weak pointer turns the
    // callback into a no-op then.
    std::weak_ptr<MOverPanel> self = SharedAs<MOverPanel>();
    ads->LoadVideoAd(
        kClueVideo,
        [self] {
            if (auto p = self.lock()) p->onClueVideoComplete();
        },
        AdMsg(kClueAdLabel, kClueAdLabel));
}

void MOverPanel::SendFunnel(const char* name, int number) const {
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) stats->MSendFunnelData(name, number);
}

}  // namespace archery
