#include "game/screens/MGuidePanel.h"

namespace archery {

QREGISTER(MGuideView);

MGuidePanel::MGuidePanel() : MPanel(kTemplateFile, 0) {}

}  // namespace archery
