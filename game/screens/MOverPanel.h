#pragma once
// The level-end screen: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MOverView : public qelto::QView {
    QTYPE(MOverView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MOverPanel : public MPanel<MOverView> {
    QTYPE(MOverPanel, MPanel<MOverView>)
public:
    static constexpr const char* kTemplateFile = "over_panel.prefab";

    MOverPanel();
};

}  // namespace archery
