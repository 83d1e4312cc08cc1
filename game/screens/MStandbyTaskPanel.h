#pragma once
// The idle-task screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MStandbyTaskView : public qelto::QView {
    QTYPE(MStandbyTaskView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MStandbyTaskPanel : public MPanel<MStandbyTaskView> {
    QTYPE(MStandbyTaskPanel, MPanel<MStandbyTaskView>)
public:
    static constexpr const char* kTemplateFile = "standbytask_panel.prefab";

    MStandbyTaskPanel();
};

}  // namespace archery
