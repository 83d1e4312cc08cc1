#pragma once
// The first-level tip: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MStudyPanelView : public qelto::QView {
    QTYPE(MStudyPanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MStudyPanel : public MPanel<MStudyPanelView> {
    QTYPE(MStudyPanel, MPanel<MStudyPanelView>)
public:
    static constexpr const char* kTemplateFile = "study_panel.prefab";

    MStudyPanel();
};

}  // namespace archery
