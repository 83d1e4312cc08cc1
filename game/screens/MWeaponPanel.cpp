#include "game/screens/MWeaponPanel.h"

namespace archery {

QREGISTER(MWeaponView);

MWeaponPanel::MWeaponPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
