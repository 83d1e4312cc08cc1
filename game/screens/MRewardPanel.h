#pragma once
// The popup after a claim: one or two item icons with "+" amounts, and whether the reward came from a video.
#include <memory>
#include <string>
#include <vector>

#include "game/progression/ProgressionTypes.h"
#include "game/screens/MPanel.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class RichLabel;
}  // namespace platform

namespace archery {

enum class RewardType { Normal = 0, Video = 1 };

struct RewardMsg {
    std::vector<EItem> Items;
    // The amount of each item, in the order of Items.
    std::vector<int> RewardItems;
    RewardType rewardType = RewardType::Normal;
    // Copies both lists: the sender may change its own afterwards.
    RewardMsg(RewardType rewardType_, const std::vector<EItem>& items, const std::vector<int>& _rewardItems)
        : Items(items), RewardItems(_rewardItems), rewardType(rewardType_) {}
};

class MRewardView : public qelto::QView {
    QTYPE(MRewardView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> describe_richlabel;
    std::weak_ptr<platform::RectTransform> reward_item_recttransform;
    std::weak_ptr<platform::Image> item_1_image;
    std::weak_ptr<platform::RichLabel> item_1_richlabel;
    std::weak_ptr<platform::Image> item_2_image;
    std::weak_ptr<platform::RichLabel> item_2_richlabel;
    std::weak_ptr<platform::Button> OK_button;
    std::weak_ptr<platform::RichLabel> OK_richlabel;
};

class MRewardPanel : public MPanel<MRewardView> {
    QTYPE(MRewardPanel, MPanel<MRewardView>)
public:
    static constexpr const char* kTemplateFile = "reward_panel.prefab";

    MRewardPanel();

    void DoStart() override;
    // Takes args[0] as the RewardMsg; without one the previous reward stays on show (logged).
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override { MPanel::Opened(); }

    // The panel atlas's icon of an item; empty for an item without one.
    static std::string getSprite(EItem eItem);
    void back();

    const std::shared_ptr<RewardMsg>& rewardMsg() const { return msg; }

private:
    void ShowItem(std::size_t index);

    std::shared_ptr<RewardMsg> msg;
};

}  // namespace archery
