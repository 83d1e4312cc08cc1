#pragma once
// The story screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MStoryPanelView : public qelto::QView {
    QTYPE(MStoryPanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MStoryPanel : public MPanel<MStoryPanelView> {
    QTYPE(MStoryPanel, MPanel<MStoryPanelView>)
public:
    static constexpr const char* kTemplateFile = "story_panel.prefab";

    MStoryPanel();
};

}  // namespace archery
