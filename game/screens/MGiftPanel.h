#pragma once
// The gift dialog: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MGiftView : public qelto::QView {
    QTYPE(MGiftView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MGiftPanel : public MPanel<MGiftView> {
    QTYPE(MGiftPanel, MPanel<MGiftView>)
public:
    static constexpr const char* kTemplateFile = "gift_panel.prefab";

    MGiftPanel();
};

}  // namespace archery
