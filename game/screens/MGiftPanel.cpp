/*
 * Shows one gift and pays it out through either a plain claim or a rewarded video. Open stores the
 * message, and InitPanel turns it into two parallel lists of items and counts, picks the texts for
 * the gift's type and loads the matching video offer. A button press or the end of the video then
 * chooses a multiplier, reports it to statistics and ends in Grant, which pays, opens the reward
 * screen and closes this one. The daily claim state lives in the archive module, so it outlasts
 * the dialog.
 */
#include "game/screens/MGiftPanel.h"

#include <string>

#include "framework/core/Q.h"
#include "game/progression/MArchive.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/OpenMessage.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/VideoOffer.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MGiftView);

namespace {

struct GiftTexts {
    VideoState state;
    const char* label;
    int title, describe, video, tips, normalGet;
};

// By GiftType; the daily plain label turns to 190013 once today's plain gift is taken.
const GiftTexts* TextsOf(GiftType type) {
    // The row order must follow the GiftType values, because the enum value is the index.
    // TaskReward (4) lies past the last row and gives null, which callers must handle.
    static const GiftTexts rows[] = {
        {VideoState::OnlineGift, "TripleReward", 190001, 190004, 190007, 190011, 190010},
        {VideoState::UmbrellaGift, "TripleReward", 190002, 190005, 190008, 190012, 190018},
        {VideoState::DailyLoginGift, "DoubleReward", 190003, 190006, 190009, 190014, 190010},
        {VideoState::OverReward, "DoubleReward", 190015, 190016, 190017, 190019, 190018},
    };
    const int i = static_cast<int>(type);
    return i >= 0 && i < 4 ? &rows[i] : nullptr;
}

// Reports coins and diamonds as two events under one name, even when an amount is 0. A gift of 50
// coins and 2 diamonds with multiplier 3 reports 150 and 6.
void SendPair(const char* event, const GiftMsg& gift, const std::string& parameter, int multiplier) {
    auto stats = qelto::Q::Module<MStatisticsModule>();
    if (!stats) return;
    stats->MSendResourceData(event, static_cast<int>(EItem::COIN), parameter, multiplier * gift.coin);
    stats->MSendResourceData(event, static_cast<int>(EItem::DIAMOND), parameter, multiplier * gift.diamond);
}

// The level-end screen's share of its gift's video (it drops the interstitials and shows the triple reward),
// where that screen has one.
template <class Over>
void RunOverVideoReward() {
    // The test needs the type to be a template parameter: outside a template the untaken branch
    // would still have to compile, and a screen type without GetVideoReward would break the build.
    if constexpr (requires(Over & over) { over.GetVideoReward(); }) {
        if (auto over = qelto::Q::Panel<Over>()) over->GetVideoReward();
    }
}

void SendAd(const char* adName) {
    if (auto stats = qelto::Q::Module<MStatisticsModule>())
        stats->MSendADData(AdTypeName(AdType::RewardVideo), adName);
}

}  // namespace

void MGiftView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_richlabel", title_richlabel);
    v("describe_richlabel", describe_richlabel);
    v("coin_recttransform", coin_recttransform);
    v("coin_richlabel", coin_richlabel);
    v("diamond_recttransform", diamond_recttransform);
    v("diamond_richlabel", diamond_richlabel);
    v("video_button", video_button);
    v("video_richlabel", video_richlabel);
    v("normalGet_button", normalGet_button);
    v("normalGet_richlabel", normalGet_richlabel);
    v("back_button", back_button);
    v("tips_richlabel", tips_richlabel);
}

MGiftPanel::MGiftPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MGiftPanel::DoStart() {
    // Read before the base call, which can set MV. If the view was there already, its buttons keep
    // their handlers and are not bound a second time.
    const bool bound = MV != nullptr;
    MPanel::DoStart();
    if (bound || !MV) return;
    BindClick(
        MV->back_button, [this] { back(); }, false);
    BindClick(
        MV->normalGet_button, [this] { NormalGet(); }, false);
    BindClick(
        MV->video_button, [this] { VideoGet(); }, false);
}

void MGiftPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    arModule = qelto::Q::ArchiveModule<MArchive>();
    auto msg = OpenMessage<GiftMsg>(args, Type().FullName(), "GiftMsg");
    // Leaving here keeps the earlier gift, its lists and its countdown together, so none of them
    // is reset without the others.
    if (!msg) return;
    _giftMsg = std::move(msg);
    remainTime = kButtonDelay;
    InitPanel();
}

void MGiftPanel::ShowDelayedButtons(bool on) {
    if (!MV) return;
    Show(MV->back_button, on);
    Show(MV->normalGet_button, on);
}

void MGiftPanel::InitPanel() {
    if (!_giftMsg || !MV) return;
    const GiftMsg& gift = *_giftMsg;
    // Both lists are filled in step, and Grant pairs them by index. A zero amount gets no entry:
    // 50 coins and no diamonds gives one item with count 50.
    eItems.clear();
    counts.clear();
    if (gift.coin > 0) {
        eItems.push_back(EItem::COIN);
        counts.push_back(gift.coin);
    }
    if (gift.diamond > 0) {
        eItems.push_back(EItem::DIAMOND);
        counts.push_back(gift.diamond);
    }
    Show(MV->coin_recttransform, gift.coin > 0);
    Show(MV->diamond_recttransform, gift.diamond > 0);
    SetText(MV->coin_richlabel, std::to_string(gift.coin));
    SetText(MV->diamond_richlabel, std::to_string(gift.diamond));
    ShowDelayedButtons(false);
    // A default that stays for a gift type without a text row; the table replaces it below.
    SetKey(MV->normalGet_richlabel, 190010);

    const GiftTexts* texts = TextsOf(gift.giftType);
    if (!texts) return;  // TaskReward: no screen offers it
    // The state and label are kept because VideoGet must ask for the offer loaded here.
    state = texts->state;
    _videoLabel = texts->label;
    LoadVideoOffer(state, texts->label, SharedAs<MGiftPanel>(), &MGiftPanel::onVideoComplete);
    SetKey(MV->title_richlabel, texts->title);
    SetKey(MV->describe_richlabel, texts->describe);
    SetKey(MV->video_richlabel, texts->video);
    SetKey(MV->tips_richlabel, texts->tips);
    int normalGet = texts->normalGet;
    // A getDailyReward of 0 means today's plain gift is already taken. The video may still be
    // offered, so the dialog opens with a different plain label.
    if (gift.giftType == GiftType::DailyLogin && arModule && arModule->getDailyReward == 0)
        normalGet = 190013;
    SetKey(MV->normalGet_richlabel, normalGet);
}

void MGiftPanel::DoUpdate() {
    MPanel::DoUpdate();
    // The countdown uses unscaled time, so it runs while the game clock is stopped. With
    // half-second frames, 2.0 falls to -0.5 in five updates, and the sixth shows the buttons.
    if (remainTime >= 0) {
        remainTime -= platform::Time::unscaledDeltaTime();
        ShowDelayedButtons(false);
    } else {
        ShowDelayedButtons(true);
    }
}

void MGiftPanel::back() {
    PlayClick();
    CloseScreen<MGiftPanel>();
}

void MGiftPanel::NormalGet() {
    PlayClick();
    if (!_giftMsg) return;
    const GiftMsg& gift = *_giftMsg;
    switch (gift.giftType) {
        case GiftType::OnlineGift: {
            if (auto online = qelto::Q::Module<MOnlineGiftModule>()) online->GetReward();
            // The gift state is read after GetReward, so the report includes any change that call
            // makes to it.
            SendPair("online", gift, std::to_string(arModule ? arModule->OnlineGiftState() : 0), 1);
            Grant(RewardType::Normal, 1);
            break;
        }
        case GiftType::DailyLogin: {
            // An already claimed day pays nothing and leaves the dialog open, with the video still
            // available.
            if (!arModule || arModule->getDailyReward == 0) return;
            // Cleared before the payment, so another press stops at the check above. The counter
            // is raised before the report, so a first claim reports 1, not 0.
            arModule->getDailyReward = 0;
            arModule->GetDailyTimes += 1;
            SendPair("daily", gift, std::to_string(arModule->GetDailyTimes), 1);
            Grant(RewardType::Normal, 1);
            break;
        }
        // These two gifts pay through the video alone; the plain button just dismisses the dialog.
        case GiftType::UmbrellaGift:
        case GiftType::OverGift:
            back();
            break;
        case GiftType::TaskReward:
            break;
    }
}

void MGiftPanel::VideoGet() {
    PlayClick();
    if (!_giftMsg) return;  // never opened with a gift: no offer was loaded
    // The same purpose and label as the load (the online and umbrella offers load "TripleReward").
    ShowVideoOffer(state, _videoLabel);
}

// Each case sets the multiplier and does its own bookkeeping, then falls through to the shared
// Grant. A case that returns pays nothing and leaves the dialog open.
void MGiftPanel::onVideoComplete() {
    if (!_giftMsg) return;
    const GiftMsg& gift = *_giftMsg;
    int m = 1;
    switch (gift.giftType) {
        case GiftType::OnlineGift:
            m = 3;
            if (auto online = qelto::Q::Module<MOnlineGiftModule>()) online->GetReward();
            SendPair("online_ad", gift, std::to_string(arModule ? arModule->OnlineGiftState() : 0), m);
            SendAd("online");
            break;
        case GiftType::UmbrellaGift:
            m = 1;
            if (auto umbrella = qelto::Q::Module<UmbrellaModule>()) umbrella->GetReward();
            SendPair("umbrella_ad", gift, "unknow", m);
            SendAd("umbrella");
            break;
        case GiftType::DailyLogin:
            if (!arModule) return;
            // Doubles the gift while the plain one is unclaimed, otherwise pays it once. For 100
            // coins, the video alone pays 200; after a plain claim it pays another 100, so both
            // ways total 200.
            m = arModule->getDailyReward == 1 ? 2 : 1;
            arModule->SetGetVideoDailyReward(0);
            arModule->GetVideoDailyTimes += 1;
            SendPair("daily_ad", gift, std::to_string(arModule->GetVideoDailyTimes), m);
            SendAd("daily");
            break;
        case GiftType::OverGift:
            m = 2;
            // The level-end screen updates itself before the reward screen opens. This case sends
            // the ad event but no coin and diamond events.
            RunOverVideoReward<MOverPanel>();
            SendAd("end_bonus");
            break;
        case GiftType::TaskReward:
            return;
    }
    Grant(RewardType::Video, m);
}

void MGiftPanel::Grant(RewardType rewardType, int multiplier) {
    if (auto items = qelto::Q::Module<MItemModule>()) {
        for (std::size_t i = 0; i < eItems.size(); ++i)
            items->ModifyItemCount(eItems[i], multiplier * counts[i]);
    }
    // Scaled after the payment so the reward screen lists what was paid. Doing it earlier would
    // multiply twice: 50 coins at 3 would pay 450 instead of 150.
    for (int& count : counts) count *= multiplier;
    OpenScreen<MRewardPanel>({RewardMsg(rewardType, eItems, counts)});
    CloseScreen<MGiftPanel>();
}

}  // namespace archery
