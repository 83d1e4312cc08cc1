#include "game/screens/MHomePanel.h"

namespace archery {

QREGISTER(MHomePanelView);

MHomePanel::MHomePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
