#include "game/screens/MChoosePanel.h"

namespace archery {

QREGISTER(MChoosePanelView);

MChoosePanel::MChoosePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
