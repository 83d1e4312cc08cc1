#pragma once
// The level-start screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MGameStartView : public qelto::QView {
    QTYPE(MGameStartView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MGameStartPanel : public MPanel<MGameStartView> {
    QTYPE(MGameStartPanel, MPanel<MGameStartView>)
public:
    static constexpr const char* kTemplateFile = "gamestart_panel.prefab";

    MGameStartPanel();
};

}  // namespace archery
