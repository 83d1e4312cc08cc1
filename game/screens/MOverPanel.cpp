#include "game/screens/MOverPanel.h"

namespace archery {

QREGISTER(MOverView);

MOverPanel::MOverPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
