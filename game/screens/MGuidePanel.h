#pragma once
// The tutorial overlay: for now a shell that opens, closes and stacks with an empty content object. Fixed
// depth 0: above every dynamically stacked screen.
#include <memory>

#include "game/progression/MGuideDynamicData.h"
#include "game/screens/MPanel.h"

namespace archery {

class MGuideView : public qelto::QView {
    QTYPE(MGuideView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MGuidePanel : public MPanel<MGuideView> {
    QTYPE(MGuidePanel, MPanel<MGuideView>)
public:
    static constexpr const char* kTemplateFile = "guide_panel.prefab";

    MGuidePanel();

    // The step being drawn; none while idle. The click filter reads it.
    const std::shared_ptr<MGuideDynamicData>& currentDyData() const { return _currentDyData; }

protected:
    std::shared_ptr<MGuideDynamicData> _currentDyData;
};

}  // namespace archery
