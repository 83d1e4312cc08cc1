#pragma once
// The level list: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MLevelChooseView : public qelto::QView {
    QTYPE(MLevelChooseView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MLevelListPanel : public MPanel<MLevelChooseView> {
    QTYPE(MLevelListPanel, MPanel<MLevelChooseView>)
public:
    static constexpr const char* kTemplateFile = "levelchoose_panel.prefab";

    MLevelListPanel();
};

}  // namespace archery
