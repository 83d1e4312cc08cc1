#pragma once
// The one claim dialog of the online, umbrella, daily and end-of-level gifts: the gift's coins and diamonds,
// a rewarded video for a multiple of them and, after two seconds of real time, the plain claim and back.
#include <memory>
#include <vector>

#include "game/bridges/TTadSDKUtil.h"
#include "game/progression/ProgressionTypes.h"
#include "game/screens/MPanel.h"
#include "game/screens/MRewardPanel.h"

namespace platform {
class Button;
class RectTransform;
class RichLabel;
}  // namespace platform

namespace archery {

class MArchive;

enum class GiftType { OnlineGift = 0, UmbrellaGift = 1, DailyLogin = 2, OverGift = 3, TaskReward = 4 };

struct GiftMsg {
    int coin = 0;
    int diamond = 0;
    GiftType giftType = GiftType::OnlineGift;
    GiftMsg(GiftType giftType_, int coin_, int diamond_)
        : coin(coin_), diamond(diamond_), giftType(giftType_) {}
};

class MGiftView : public qelto::QView {
    QTYPE(MGiftView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> describe_richlabel;
    std::weak_ptr<platform::RectTransform> coin_recttransform;
    std::weak_ptr<platform::RichLabel> coin_richlabel;
    std::weak_ptr<platform::RectTransform> diamond_recttransform;
    std::weak_ptr<platform::RichLabel> diamond_richlabel;
    std::weak_ptr<platform::Button> video_button;
    std::weak_ptr<platform::RichLabel> video_richlabel;
    std::weak_ptr<platform::Button> normalGet_button;
    std::weak_ptr<platform::RichLabel> normalGet_richlabel;
    std::weak_ptr<platform::Button> back_button;
    std::weak_ptr<platform::RichLabel> tips_richlabel;
};

class MGiftPanel : public MPanel<MGiftView> {
    QTYPE(MGiftPanel, MPanel<MGiftView>)
public:
    static constexpr const char* kTemplateFile = "gift_panel.prefab";
    // Real seconds before the plain claim and back appear.
    static constexpr float kButtonDelay = 2.0f;

    MGiftPanel();

    void DoStart() override;
    void DoUpdate() override;
    // Takes args[0] as the GiftMsg; without one the previous gift stays (logged).
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override { MPanel::Opened(); }
    void Closed() override { MPanel::Closed(); }

    void InitPanel();
    void back();
    void NormalGet();
    void VideoGet();
    // The video's reward, run when the player closes the video.
    void onVideoComplete();

    const std::shared_ptr<GiftMsg>& giftMsg() const { return _giftMsg; }
    const std::vector<EItem>& items() const { return eItems; }
    const std::vector<int>& itemCounts() const { return counts; }
    VideoState videoState() const { return state; }
    float remaining() const { return remainTime; }
    // The position label the offer's video was loaded with ("TripleReward" or "DoubleReward").
    const char* videoLabel() const { return _videoLabel; }

private:
    void Grant(RewardType rewardType, int multiplier);
    void ShowDelayedButtons(bool on);

    std::shared_ptr<MArchive> arModule;
    std::shared_ptr<GiftMsg> _giftMsg;
    std::vector<EItem> eItems;
    std::vector<int> counts;
    VideoState state = VideoState::OnlineGift;
    float remainTime = 0;
    const char* _videoLabel = "DoubleReward";
};

}  // namespace archery
