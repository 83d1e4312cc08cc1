#pragma once
// The prop-choice screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MChoosePanelView : public qelto::QView {
    QTYPE(MChoosePanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MChoosePanel : public MPanel<MChoosePanelView> {
    QTYPE(MChoosePanel, MPanel<MChoosePanelView>)
public:
    static constexpr const char* kTemplateFile = "choose_panel.prefab";

    MChoosePanel();
};

}  // namespace archery
