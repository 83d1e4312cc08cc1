#pragma once
// The in-level aiming screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MGamePanelView : public qelto::QView {
    QTYPE(MGamePanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MGamePanel : public MPanel<MGamePanelView> {
    QTYPE(MGamePanel, MPanel<MGamePanelView>)
public:
    static constexpr const char* kTemplateFile = "game_panel.prefab";

    MGamePanel();
};

}  // namespace archery
