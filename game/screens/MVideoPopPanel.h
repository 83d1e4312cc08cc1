#pragma once
// The video offer of an idle task: for now a shell that opens, closes and stacks with an empty content
// object.
#include "game/screens/MPanel.h"

namespace archery {

class MVideoPopView : public qelto::QView {
    QTYPE(MVideoPopView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MVideoPopPanel : public MPanel<MVideoPopView> {
    QTYPE(MVideoPopPanel, MPanel<MVideoPopView>)
public:
    static constexpr const char* kTemplateFile = "videopop_panel.prefab";

    MVideoPopPanel();
};

}  // namespace archery
