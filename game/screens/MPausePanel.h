#pragma once
// The pause dialog: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MPausepanelView : public qelto::QView {
    QTYPE(MPausepanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MPausePanel : public MPanel<MPausepanelView> {
    QTYPE(MPausePanel, MPanel<MPausepanelView>)
public:
    static constexpr const char* kTemplateFile = "pause_panel.prefab";

    MPausePanel();
};

}  // namespace archery
