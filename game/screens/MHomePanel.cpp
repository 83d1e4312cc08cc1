/*
 * Fills the home screen from the save model and the game modules and leads from it to the other
 * screens. DoStart binds the buttons, sets the fixed labels and prepares the hero. Open fetches
 * the models through init, fills the changing values and then subscribes to their events, which
 * call the same small refresh methods until Closed unsubscribes. Only the idle-task mark is
 * polled, from DoUpdate, against the ready times that init collected. The click handlers look up
 * the gift, level and audio modules again at each click and keep no result here.
 */
#include "game/screens/MHomePanel.h"

#include <cstdio>

#include "framework/core/Q.h"
#include "framework/resources/QLoadModule.h"
#include "framework/services/QAudioModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MLevelListPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/ScreenMessages.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/anim/SkeletonData.h"
#include "platform/anim/Tween.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace archery {

QREGISTER(MHomePanelView);

// Each widget is offered under the same name as its member. A widget added to the class needs a
// line here too, or the visitor never sees it.
void MHomePanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("setting_recttransform", setting_recttransform);
    v("sound_effect_button", sound_effect_button);
    v("sound_effect_close_image", sound_effect_close_image);
    v("music_bg_button", music_bg_button);
    v("music_bg_close_image", music_bg_close_image);
    v("setting_button", setting_button);
    v("diamond_text", diamond_text);
    v("coin_text", coin_text);
    v("sbTask_button", sbTask_button);
    v("sbTask_richlabel", sbTask_richlabel);
    v("sbTask_redDot_image", sbTask_redDot_image);
    v("OpenWeaponPanel_button", OpenWeaponPanel_button);
    v("OpenWeaponPanel_richlabel", OpenWeaponPanel_richlabel);
    v("onlineGift_button", onlineGift_button);
    v("onlineGiftTime_richlabel", onlineGiftTime_richlabel);
    v("onlineGift_richlabel", onlineGift_richlabel);
    v("online_redDot_image", online_redDot_image);
    v("daily_button", daily_button);
    v("daily_richlabel", daily_richlabel);
    v("levelChoose_button", levelChoose_button);
    v("levelChoose_richlabel", levelChoose_richlabel);
    v("zhujue_recttransform", zhujue_recttransform);
    v("start_button", start_button);
    v("damage_tip1_richlabel", damage_tip1_richlabel);
    v("damage_tip2_richlabel", damage_tip2_richlabel);
    v("level_richlabel", level_richlabel);
    v("umbrella_recttransform", umbrella_recttransform);
    v("umbrella_button", umbrella_button);
}

namespace {

// The bundle ships with the content (listed by its folder's manifest).
bool Shipped(const std::string& assetPath) {
    // Splits at the first slash only: kArrowUpdateComp gives the folder "uiproject" and the bundle
    // "assets/qbundles/qcomps/marrowupdatecomp.prefab". A path without a slash has no folder to
    // look up and counts as not shipped.
    const auto slash = assetPath.find('/');
    if (slash == std::string::npos) return false;
    const auto& manifests = qelto::QLoadModule::folder2manifestDict();
    auto m = manifests.find(assetPath.substr(0, slash));
    if (m == manifests.end()) return false;
    const auto& names = qelto::QLoadModule::manifest2allbundlenames();
    // The bundle lists are keyed by the manifest's address, so the folder has to be resolved to
    // its manifest first.
    auto n = names.find(m->second.get());
    if (n == names.end()) return false;
    const std::string bundle = assetPath.substr(slash + 1);
    // The names are compared exactly, so a difference in case alone makes the bundle count as not
    // shipped.
    for (const auto& name : n->second)
        if (name == bundle) return true;
    return false;
}

}  // namespace

MHomePanel::MHomePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MHomePanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MHomePanelView>();
    // The code below uses MV unchecked, so a template without the view ends the setup here, with
    // no button bound. Open stops on the same condition.
    if (!MV) {
        platform::Log::Error("MHomePanel: the template has no MHomePanelView");
        return;
    }
    BindClick(MV->start_button, [this] { StartGame(); });
    SetKey(MV->onlineGift_richlabel, kOnlineGiftText);
    SetKey(MV->daily_richlabel, kDailyGiftText);
    SetKey(MV->damage_tip1_richlabel, kRecommendText);
    SetKey(MV->OpenWeaponPanel_richlabel, kWeaponText);
    SetKey(MV->levelChoose_richlabel, kLevelListText);
    SetKey(MV->sbTask_richlabel, kIdleTaskText);
    // Labels of the template that no code changes later.
    SetChildKey(MV->start_button, "label", kStartText);
    SetChildKey(MV->umbrella_button, "umbrella_label", kUmbrellaText);
    BindClick(MV->onlineGift_button, [this] { OnOnlineGift(); });
    BindClick(MV->umbrella_button, [this] { OnUmbrellaGift(); });
    BindClick(MV->daily_button, [this] { OnDailyGift(); });
    BindClick(MV->OpenWeaponPanel_button, [this] { OpenWeapon(); });
    BindClick(MV->levelChoose_button, [this] { OpenLevelList(); });
    BindClick(MV->setting_button, [this] { ToggleSetting(); });
    BindClick(MV->sound_effect_button, [this] { clickEffectSound(); });
    BindClick(MV->music_bg_button, [this] { clickBgMusic(); });
    BindClick(MV->sbTask_button, [this] { OpenIdleTasks(); });
    SetupHero();
}

void MHomePanel::SetupHero() {
    auto* rect = W(MV->zhujue_recttransform);
    // A plain pointer that does not own the component. It stays null when the template has no
    // skeleton graphic, and changeSkin checks for that.
    zhujue = rect ? rect->gameObject()->GetComponent<platform::SkeletonGraphic>() : nullptr;
    if (!zhujue) {
        platform::Log::Warning("MHomePanel: zhujue_recttransform has no skeleton graphic");
        return;
    }
    // The drawn stand-in ("hero_standin") shows until the content ships the hero's skeleton.
    auto* standin = rect->gameObject()->Find("hero_standin");
    auto data = platform::SkeletonData::Resolve(kHeroSkeleton);
    if (data) {
        zhujue->SetSkeletonData(data);
        if (auto* state = zhujue->state()) {
            state->SetAnimation(0, "idle", false);
            state->AddAnimation(0, "idle_loop", true);
        }
    } else {
        platform::Log::Info("MHomePanel: no hero skeleton in the content; the stand-in shows");
    }
    zhujue->SetEnabled(data != nullptr);
    if (standin) standin->SetActive(data == nullptr);
}

void MHomePanel::changeSkin(const std::string& skinName) {
    // A skin asked for while there is no valid player is only logged. It is not remembered, so the
    // caller has to ask again later.
    if (!zhujue || !zhujue->player().valid()) {
        platform::Log::Info("MHomePanel: no hero skeleton to wear skin " + skinName);
        return;
    }
    // The skin is named before Initialize runs, and the animation state is fetched only
    // afterwards, so the two animations are queued on the state that belongs to the initialized
    // player.
    zhujue->player().SetInitialSkin(skinName);
    zhujue->player().Initialize();
    if (auto* state = zhujue->state()) {
        state->SetAnimation(0, "idle", false);
        state->AddAnimation(0, "idle_loop", true);
    }
}

std::vector<std::shared_ptr<qelto::QBundle>> MHomePanel::PreLoadAsset(const platform::Args& args) {
    auto list = MPanel::PreLoadAsset(args);
    // Until the weapon screen's widget ships, asking for it would only fail the load.
    if (Shipped(kArrowUpdateComp))
        if (auto loader = qelto::QLoadModule::Current()) list.push_back(loader->GetBundle(kArrowUpdateComp));
    return list;
}

void MHomePanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    // Has to come before Subscribe, which adds its listeners to the models that init stores in
    // arModule and itemModule.
    init();
    // A missing first idle-task row, or a short band, hides the button.
    bool taskShown = false;
    // The size check guards the read of levelStage[1]. The comparison is strict: with a value of 5
    // there, a highest level of 5 still hides the button and 6 shows it. Without a save model it
    // stays hidden.
    if (auto row = qelto::Q::RowData<StandbyRowData>(kFirstTaskRow, {}); row && row->levelStage.size() >= 2)
        taskShown = arModule && row->levelStage[1] < arModule->HighestLevel();
    Show(MV->sbTask_button, taskShown);
    // The close images mark a volume of zero. Without an audio module they stay as they are.
    if (auto audio = qelto::Q::AudioModule()) {
        Show(MV->music_bg_close_image, audio->music_volume() == 0);
        Show(MV->sound_effect_close_image, audio->effect_volume() == 0);
    }
    // Sets the countdown at once, so the label does not wait for the first OnlineSec event.
    OnlineGiftTime();
    Subscribe();
}

void MHomePanel::init() {
    arModule = qelto::Q::ArchiveModule<MArchive>();
    itemModule = qelto::Q::Module<MItemModule>();
    // Without a save model the rest of the fill is skipped, including the coin and diamond counts
    // and the gift buttons.
    if (!arModule) {
        platform::Log::Error("MHomePanel: no save model");
        return;
    }
    SetKey(MV->level_richlabel, kLevelText, {arModule->CurrentStage()});
    // When the level module or the data for the current stage is missing, the label keeps the text
    // it had.
    if (auto levels = qelto::Q::Module<MLevelModule>())
        if (auto level = levels->getGameData(arModule->CurrentStage()))
            SetText(MV->damage_tip2_richlabel, changeNumFormat(level->recommendDamage));
    if (itemModule) {
        SetText(MV->diamond_text,
                changeNumFormat(itemModule->GetItemCount(static_cast<int>(EItem::DIAMOND))));
        SetText(MV->coin_text, changeNumFormat(itemModule->GetItemCount(static_cast<int>(EItem::COIN))));
    }
    InitUmbrellaGift();
    InitOnlineGift();
    InitDailyGift(true);
    InitTaskMsg();
}

// Runs at opening and again on OnGetGift, so the button's visibility follows HasUmbrella and is
// not tracked here.
void MHomePanel::InitUmbrellaGift() {
    auto umbrella = qelto::Q::Module<UmbrellaModule>();
    Show(MV->umbrella_recttransform, umbrella && umbrella->HasUmbrella());
}

// Decides only whether the button is visible. Whether it can be pressed is decided separately, in
// OnlineGiftTime.
void MHomePanel::InitOnlineGift() {
    auto online = qelto::Q::Module<MOnlineGiftModule>();
    Show(MV->onlineGift_button, online && online->GetNowGiftMsg() != nullptr);
}

// The argument is ignored: the state is read from the save, so the call from init and the one from
// OnGetDailyVideoReward give the same result.
void MHomePanel::InitDailyGift(bool) {
    Show(MV->daily_button, arModule && arModule->GetVideoDailyReward() == 1);
}

void MHomePanel::InitTaskMsg() {
    // Cleared before the early return, so missing modules leave an empty list and no ready times
    // from an earlier opening.
    taskTime.clear();
    auto tasks = qelto::Q::Module<MstandbyTaskModule>();
    if (!tasks || !arModule) return;
    const auto rows = tasks->getAllTask();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]) continue;
        // The ready time is the saved time of the task plus its duration, which is in minutes: 30
        // becomes 1800 seconds. Task numbers start at 1 and follow the position in rows, so a
        // skipped null row does not shift the later ones: a gap at index 1 still leaves index 2 as
        // task 3.
        taskTime.push_back(
            arModule->GetTaskDateTime(static_cast<int>(i) + 1).AddSeconds(rows[i]->taskTime * 60.0));
    }
}

void MHomePanel::OnlineGiftTime() {
    if (!MV || !arModule) return;
    const TimeSpan t = arModule->OnlineGiftTime();
    auto* button = W(MV->onlineGift_button);
    // Zero or less means the gift is ready: the button can be pressed, the label stands at 00:00
    // and the red mark shows. While time is left, the branch below sets the opposite.
    if (t.seconds <= 0) {
        if (button) button->SetInteractable(true);
        SetText(MV->onlineGiftTime_richlabel, "00:00");
        Show(MV->online_redDot_image, true);
        return;
    }
    char text[16];
    // The time left is positive here and both parts are remainders of 60, so the text is five
    // characters long and fits the buffer. For example, 125 seconds gives "02:05".
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(t.seconds / 60 % 60),
                  static_cast<int>(t.seconds % 60));
    SetText(MV->onlineGiftTime_richlabel, text);
    if (button) button->SetInteractable(false);
    Show(MV->online_redDot_image, false);
}

void MHomePanel::Opened() {
    MPanel::Opened();
    if (!arModule) return;
    // Opens the daily gift unasked. The level test is strict, so with kDailyPopLevel at 6 this
    // starts at a highest level of 7.
    if (arModule->HasPopDailyReward > 0 && arModule->HighestLevel() > kDailyPopLevel &&
        arModule->GetVideoDailyReward() > 0) {
        // Reset before the gift opens, so later openings do not repeat it while the value stays 0.
        arModule->HasPopDailyReward = 0;
        OnDailyGift();
    }
}

void MHomePanel::DoUpdate() {
    MPanel::DoUpdate();
    // Checks the ready times on every fifth frame only, so the mark can appear a few frames late.
    if (platform::Time::frameCount() % 5 != 0) return;
    RefreshTaskDot();
}

void MHomePanel::RefreshTaskDot() {
    // With no ready times the mark is left as it is, neither shown nor hidden.
    if (!MV || taskTime.empty()) return;
    const auto now = MArchive::Now();
    for (const auto& ready : taskTime) {
        // One finished task is enough. The loop returns at the first one, so a pending task after
        // it cannot hide the mark again. With a pending task first and a finished one second, the
        // mark is hidden and then shown within the same call.
        if (ready < now) {
            Show(MV->sbTask_redDot_image, true);
            return;
        }
        Show(MV->sbTask_redDot_image, false);
    }
}

void MHomePanel::Closed() {
    // The listeners are removed before the base class closes the panel.
    Unsubscribe();
    MPanel::Closed();
}

void MHomePanel::Subscribe() {
    // Makes a second call without an Unsubscribe in between do nothing. Otherwise each listener
    // would be added twice and the first tokens overwritten, leaving no way to remove the first
    // set.
    if (_tokens.on) return;
    _tokens.on = true;
    // The listeners capture this panel by plain pointer, so they have to be removed while it still
    // exists. Modules that are absent now are skipped and get no listener until the next
    // Subscribe.
    if (itemModule)
        _tokens.item = itemModule->ItemCountChange.Add([this](EItem i, int c) { OnCoinChange(i, c); });
    if (arModule) {
        _tokens.onlineSec = arModule->OnlineSec.Add([this] { OnlineGiftTime(); });
        _tokens.daily = arModule->OnGetDailyVideoReward.Add([this](bool b) { InitDailyGift(b); });
    }
    if (auto umbrella = qelto::Q::Module<UmbrellaModule>())
        _tokens.umbrella = umbrella->OnGetGift.Add([this] { InitUmbrellaGift(); });
    if (auto online = qelto::Q::Module<MOnlineGiftModule>())
        _tokens.online = online->OnGetReward.Add([this] { InitOnlineGift(); });
}

void MHomePanel::Unsubscribe() {
    if (!_tokens.on) return;
    _tokens.on = false;
    // These two are removed through the pointers kept since init, while the umbrella and
    // online-gift modules are looked up again.
    if (itemModule) itemModule->ItemCountChange.Remove(_tokens.item);
    if (arModule) {
        arModule->OnlineSec.Remove(_tokens.onlineSec);
        arModule->OnGetDailyVideoReward.Remove(_tokens.daily);
    }
    if (auto umbrella = qelto::Q::Module<UmbrellaModule>()) umbrella->OnGetGift.Remove(_tokens.umbrella);
    if (auto online = qelto::Q::Module<MOnlineGiftModule>()) online->OnGetReward.Remove(_tokens.online);
}

// The count is written to the label as it comes, so the event has to carry the new total and not
// the difference. Items other than coins and diamonds change nothing here.
void MHomePanel::OnCoinChange(EItem item, int count) {
    if (!MV) return;
    if (item == EItem::DIAMOND) SetText(MV->diamond_text, changeNumFormat(count));
    if (item == EItem::COIN) SetText(MV->coin_text, changeNumFormat(count));
}

void MHomePanel::StartGame() {
    if (!arModule) return;
    // The funnel step is sent only while the highest level equals kClickStartLevel, on each start
    // click made at that level.
    if (arModule->HighestLevel() == kClickStartLevel)
        if (auto stats = qelto::Q::Module<MStatisticsModule>())
            stats->MSendFunnelData("click_start", kClickStartFunnel);
    // Both conditions must hold for the story to replace the level card. At level 41 with another
    // guide chapter the card opens as usual.
    if (arModule->HighestLevel() == kStoryLevel && arModule->GuideChapter == kStoryChapter) {
        OpenScreen<MStoryPanel>();
    } else {
        // Past the end of the list this is the first level, with the current stage back at 1.
        auto levels = qelto::Q::Module<MLevelModule>();
        // Without a level module the first level's key is used, so the level card still gets a
        // key.
        const int key = levels ? levels->getGameKey(arModule->CurrentStage()) : MLevelModule::kFirstLevelKey;
        OpenScreen<MGameStartPanel>({GameStartMsg(key)});
    }
    // Reached on both paths, after the next screen has been asked for.
    CloseScreen<MHomePanel>();
}

// Unlike StartGame, this handler and the next two leave the home screen open. That is why a level
// button in the level list closes MHomePanel itself.
void MHomePanel::OpenWeapon() {
    OpenScreen<MWeaponPanel>({WeaponMsg(false)});
}

void MHomePanel::OpenLevelList() {
    OpenScreen<MLevelListPanel>();
}

void MHomePanel::OpenIdleTasks() {
    OpenScreen<MStandbyTaskPanel>();
}

void MHomePanel::ToggleSetting() {
    auto* drawer = W(MV->setting_recttransform);
    if (!drawer) return;
    // There is no separate open flag: the music button's visibility is the drawer's state. If that
    // button is hidden, this click opens the drawer.
    const bool open = !Shown(MV->music_bg_button);
    if (auto* animator = drawer->gameObject()->GetComponent<platform::Animator>())
        animator->Play(open ? "set_open" : "set_close");
    // The drawer's toggles (and its backing) show while it is open.
    Show(MV->music_bg_button, open);
    Show(MV->sound_effect_button, open);
    if (auto* backing = drawer->gameObject()->Find("drawer_bg")) backing->SetActive(open);
}

void MHomePanel::clickEffectSound() {
    auto audio = qelto::Q::AudioModule();
    if (!audio) return;
    // Works as an on/off switch: a volume of 0.4 counts as on and goes to 0, and the next click
    // sets it to 1.
    const bool wasOn = audio->effect_volume() != 0;
    audio->SetEffect_volume(wasOn ? 0.0f : 1.0f);
    Show(MV->sound_effect_close_image, wasOn);
}

void MHomePanel::clickBgMusic() {
    auto audio = qelto::Q::AudioModule();
    if (!audio) return;
    // Read from the audio module at each click, so a volume changed elsewhere is still toggled the
    // right way.
    const bool wasOn = audio->music_volume() != 0;
    audio->SetMusic_volume(wasOn ? 0.0f : 1.0f);
    Show(MV->music_bg_close_image, wasOn);
}

void MHomePanel::OnOnlineGift() {
    auto online = qelto::Q::Module<MOnlineGiftModule>();
    auto gift = online ? online->GetNowGiftMsg() : nullptr;
    auto row = gift ? gift->row() : nullptr;
    // A missing module, gift or row ends here, and the button is hidden instead of opening a gift
    // screen with no amounts.
    if (!row) {
        Show(MV->onlineGift_button, false);
        return;
    }
    // Only the amounts are passed on. Nothing is credited here, and the button is refreshed later
    // through OnGetReward.
    OpenScreen<MGiftPanel>({GiftMsg(GiftType::OnlineGift, row->coinReward, row->diamondReward)});
}

void MHomePanel::OnUmbrellaGift() {
    auto umbrella = qelto::Q::Module<UmbrellaModule>();
    auto gift = umbrella ? umbrella->GetUmbrellaMessge() : nullptr;
    auto row = gift ? gift->row() : nullptr;
    if (!row) {
        // Hides the same rectangle that InitUmbrellaGift controls, not just the button.
        Show(MV->umbrella_recttransform, false);
        return;
    }
    OpenScreen<MGiftPanel>({GiftMsg(GiftType::UmbrellaGift, row->coinReward, row->diamondReward)});
}

// Reached from the button and also from Opened, so it cannot assume that a click came first.
void MHomePanel::OnDailyGift() {
    auto daily = qelto::Q::Module<MDailyLoginModule>();
    auto gift = daily ? daily->GetDailyGiftData() : nullptr;
    auto row = gift ? gift->row() : nullptr;
    if (!row) {
        Show(MV->daily_button, false);
        return;
    }
    OpenScreen<MGiftPanel>({GiftMsg(GiftType::DailyLogin, row->coinReward, row->diamondReward)});
}

}  // namespace archery
