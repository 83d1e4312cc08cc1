#include "game/screens/MStudyPanel.h"

namespace archery {

QREGISTER(MStudyPanelView);

MStudyPanel::MStudyPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
