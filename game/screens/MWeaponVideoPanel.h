#pragma once
// The weapon video offer: for now a shell that opens, closes and stacks with an empty content object.
#include "game/screens/MPanel.h"

namespace archery {

class MWeaponVideoView : public qelto::QView {
    QTYPE(MWeaponVideoView, qelto::QView)
public:
    bool WantsFrameHooks() const override { return false; }
};

class MWeaponVideoPanel : public MPanel<MWeaponVideoView> {
    QTYPE(MWeaponVideoPanel, MPanel<MWeaponVideoView>)
public:
    static constexpr const char* kTemplateFile = "weaponvideo_panel.prefab";

    MWeaponVideoPanel();
};

}  // namespace archery
