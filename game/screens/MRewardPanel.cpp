/*
 * Shows what a claim paid. Open takes the message over and has ShowItem fill the two fixed slots
 * from its parallel lists, then picks the description by where the reward came from. The OK button
 * closes the popup, and the message stays stored until another one replaces it.
 */
#include "game/screens/MRewardPanel.h"

#include "game/screens/OpenMessage.h"
#include "game/screens/ScreenKit.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MRewardView);

void MRewardView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("title_richlabel", title_richlabel);
    v("describe_richlabel", describe_richlabel);
    v("reward_item_recttransform", reward_item_recttransform);
    v("item_1_image", item_1_image);
    v("item_1_richlabel", item_1_richlabel);
    v("item_2_image", item_2_image);
    v("item_2_richlabel", item_2_richlabel);
    v("OK_button", OK_button);
    v("OK_richlabel", OK_richlabel);
}

MRewardPanel::MRewardPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

void MRewardPanel::DoStart() {
    // Read before the base call, because that call sets MV. Only the start that first finds the
    // view binds the button and sets the fixed texts.
    const bool bound = MV != nullptr;
    MPanel::DoStart();
    if (bound || !MV) return;
    BindClick(
        MV->OK_button, [this] { back(); }, false);
    SetKey(MV->title_richlabel, 170002);
    SetKey(MV->OK_richlabel, 170001);
}

std::string MRewardPanel::getSprite(EItem eItem) {
    switch (eItem) {
        case EItem::COIN:
            return "icon_coin";
        case EItem::DIAMOND:
            return "icon_diamond";
        case EItem::EXP:
            return "icon_exp";
    }
    return "";
}

void MRewardPanel::ShowItem(std::size_t index) {
    const auto& image = index == 0 ? MV->item_1_image : MV->item_2_image;
    const auto& label = index == 0 ? MV->item_1_richlabel : MV->item_2_richlabel;
    // A slot past the end of the list is hidden: with one item, index 1 < 1 is false and the
    // second icon goes.
    const bool shown = index < msg->Items.size();
    Show(image, shown);
    if (!shown) return;
    if (auto* icon = W(image)) {
        if (auto sprite = GetSprite(getSprite(msg->Items[index]))) icon->SetSprite(sprite);
    }
    // An item without an amount counts as 0. Two items with the amounts {1500} show "+1.5K" and
    // "+0".
    const int amount = index < msg->RewardItems.size() ? msg->RewardItems[index] : 0;
    SetText(label, "+" + changeNumFormat(amount));
}

void MRewardPanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    auto message = OpenMessage<RewardMsg>(args, Type().FullName(), "RewardMsg");
    if (!message) return;
    msg = std::move(message);
    // The message is stored before this test, so rewardMsg() returns it even when there is no view
    // to fill.
    if (!MV) return;
    // An empty reward (a gift of no coins and no diamonds) shows no item at all.
    ShowItem(0);
    ShowItem(1);
    SetKey(MV->describe_richlabel, msg->rewardType == RewardType::Video ? 170003 : 170004);
}

void MRewardPanel::back() {
    PlayClick();
    CloseScreen<MRewardPanel>();
}

}  // namespace archery
