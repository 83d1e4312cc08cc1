#include "game/screens/MLevelListPanel.h"

namespace archery {

QREGISTER(MLevelChooseView);

MLevelListPanel::MLevelListPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
