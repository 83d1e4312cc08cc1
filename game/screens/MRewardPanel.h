#pragma once
// The reward popup: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MRewardView : public qelto::QView {
    QTYPE(MRewardView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MRewardPanel : public MPanel<MRewardView> {
    QTYPE(MRewardPanel, MPanel<MRewardView>)
public:
    static constexpr const char* kTemplateFile = "reward_panel.prefab";

    MRewardPanel();
};

}  // namespace archery
