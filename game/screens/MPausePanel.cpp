#include "game/screens/MPausePanel.h"

namespace archery {

QREGISTER(MPausepanelView);

MPausePanel::MPausePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
