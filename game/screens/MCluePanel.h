#pragma once
// The clue dialog: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MCluePanelView : public qelto::QView {
    QTYPE(MCluePanelView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MCluePanel : public MPanel<MCluePanelView> {
    QTYPE(MCluePanel, MPanel<MCluePanelView>)
public:
    static constexpr const char* kTemplateFile = "clue_panel.prefab";

    MCluePanel();
};

}  // namespace archery
