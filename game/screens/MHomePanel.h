#pragma once
// The home screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MHomePanelView : public qelto::QView {
    QTYPE(MHomePanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MHomePanel : public MPanel<MHomePanelView> {
    QTYPE(MHomePanel, MPanel<MHomePanelView>)
public:
    static constexpr const char* kTemplateFile = "home_panel.prefab";

    MHomePanel();
};

}  // namespace archery
