/*
 * Offers a video that raises a claimed reward to three times its base. Open stores the message,
 * loads the offer with moreReward as its callback and restarts the cancel delay; DoUpdate shows
 * cancel once the delay has run out. PlayVideo shows the loaded offer, and moreReward pays,
 * reports, opens the reward screen and closes this one. The stored message is the shared state:
 * without it no offer is shown and nothing is paid.
 */
#include "game/screens/MVideoPopPanel.h"

#include <string>

#include "framework/core/Q.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/screens/MRewardPanel.h"
#include "game/screens/OpenMessage.h"
#include "game/screens/ScreenKit.h"
#include "game/screens/VideoOffer.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MVideoPopView);

namespace {
// Loading and showing the offer pass this same label, and the ad report repeats it.
constexpr const char* kLabel = "TripleReward";
constexpr const char* kSource = "挂机任务video";
}  // namespace

void MVideoPopView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_richlabel", title_richlabel);
    v("describe_richlabel", describe_richlabel);
    v("video_button", video_button);
    v("video_reward_richlabel", video_reward_richlabel);
    v("cancel_button", cancel_button);
    v("cancel_richlabel", cancel_richlabel);
}

MVideoPopPanel::MVideoPopPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MVideoPopPanel::DoStart() {
    // Read before the base call, which may set MV: with a view already there on entry, the clicks
    // and texts count as done and are not bound a second time.
    const bool bound = MV != nullptr;
    MPanel::DoStart();
    if (bound || !MV) return;
    BindClick(
        MV->cancel_button, [this] { backHome(); }, false);
    BindClick(
        MV->video_button, [this] { PlayVideo(); }, false);
    SetKey(MV->title_richlabel, 50001);  // the offer follows an idle-task claim
    SetKey(MV->video_reward_richlabel, 130001);
    SetKey(MV->cancel_richlabel, 130002);
}

void MVideoPopPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    auto message = OpenMessage<VideoPopMsg>(args, Type().FullName(), "VideoPopMsg");
    if (!message) return;
    msg = std::move(message);
    if (!MV) return;
    SetKey(MV->describe_richlabel, msg->des);
    if (auto* video = W(MV->video_button)) video->SetInteractable(true);
    LoadVideoOffer(VideoState::sbTask, kLabel, SharedAs<MVideoPopPanel>(), &MVideoPopPanel::moreReward);
    Show(MV->cancel_button, false);
    remainTime = kCancelDelay;
}

void MVideoPopPanel::DoUpdate() {
    MPanel::DoUpdate();
    if (!MV) return;
    // Example: from 2.0 with frames of 0.5 s, the fourth frame leaves 0, which still counts as
    // waiting, the fifth leaves -0.5, and the sixth shows cancel.
    if (remainTime >= 0) {
        remainTime -= platform::Time::unscaledDeltaTime();
        Show(MV->cancel_button, false);
    } else {
        Show(MV->cancel_button, true);
    }
}

void MVideoPopPanel::backHome() {
    CloseScreen<MVideoPopPanel>();
}

void MVideoPopPanel::PlayVideo() {
    PlayClick();
    if (!msg) return;  // never opened with a task: no offer was loaded
    ShowVideoOffer(VideoState::sbTask, kLabel);
}

void MVideoPopPanel::moreReward() {
    if (!msg || !msg->standbyRowData || !MV) return;
    const StandbyRowData& row = *msg->standbyRowData;
    // Disabled before paying, so the button cannot be pressed again for the same offer; Open
    // enables it for the next one.
    if (auto* video = W(MV->video_button)) video->SetInteractable(false);
    if (auto items = qelto::Q::Module<MItemModule>()) {
        items->ModifyItemCount(EItem::COIN, 2 * row.coinReward);
        items->ModifyItemCount(EItem::DIAMOND, 2 * row.diamondReward);
    }
    auto rangers = qelto::Q::Module<RangersSDKModule>();
    auto stats = qelto::Q::Module<MStatisticsModule>();
    const std::string rewardVideo = AdTypeName(AdType::RewardVideo);
    const std::string key = std::to_string(row.key);
    if (rangers) {
        rangers->OnAdEnd(rewardVideo, AdPosTypeName(AdPosType::MultiReward), kLabel, "success");
        rangers->OnGetCoins(ItemName(EItem::COIN), kSource, 2 * row.coinReward);
    }
    if (stats) {
        stats->MSendResourceData("standby_ad", static_cast<int>(EItem::COIN), key, 2 * row.coinReward);
        stats->MSendADData(rewardVideo, "standby");
    }
    std::vector<EItem> items{EItem::COIN};
    // The popup adds the base reward claimed earlier to the video's double: a coinReward of 100
    // adds 200 here and shows 300.
    std::vector<int> amounts{3 * row.coinReward};
    // A task without diamonds gets no diamond entry in the popup or the reports.
    if (row.diamondReward > 0) {
        if (rangers) rangers->OnGetCoins(ItemName(EItem::DIAMOND), kSource, 2 * row.diamondReward);
        if (stats)
            stats->MSendResourceData("standby_ad", static_cast<int>(EItem::DIAMOND), key,
                                     2 * row.diamondReward);
        items.push_back(EItem::DIAMOND);
        amounts.push_back(3 * row.diamondReward);
    }
    OpenScreen<MRewardPanel>({RewardMsg(RewardType::Video, items, amounts)});
    backHome();
}

}  // namespace archery
