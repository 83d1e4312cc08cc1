#include "game/screens/MRewardPanel.h"

namespace archery {

QREGISTER(MRewardView);

MRewardPanel::MRewardPanel() : MPanel(kTemplateFile, kDynamicDepth) {}

}  // namespace archery
