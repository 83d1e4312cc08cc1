/*
 * Creates one object per game screen when the UI module starts and, in a developer run, polls two
 * keys each frame to toggle a screen. Both overrides run the base class first.
 */
#include "game/screens/MUIModule.h"

#include "game/screens/MChoosePanel.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MGMPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGamingPanel.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MGuidePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MLevelListPanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MRewardPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MStudyPanel.h"
#include "game/screens/MVideoPopPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "game/screens/MWeaponVideoPanel.h"
#include "platform/gui/Keys.h"

namespace archery {

QREGISTER(MUIModule);

namespace {

// The fold over the comma operator creates and adds the screens one by one in the order of the
// type list; a new screen joins by being named in that list.
template <class... Screens>
void AddScreens(MUIModule& ui) {
    (ui.AddLogic(qelto::QPanel::Create<Screens>(), true), ...);
}

}  // namespace

void MUIModule::Initialize() {
    QUIModule::Initialize();
    AddScreens<MGamingPanel, MHomePanel, MGamePanel, MGameStartPanel, MOverPanel, MStandbyTaskPanel,
               MPausePanel, MChoosePanel, MGMPanel, MVideoPopPanel, MCluePanel, MGuidePanel, MStoryPanel,
               MStudyPanel, MRewardPanel, MWeaponVideoPanel, MLevelListPanel, MGiftPanel, MWeaponPanel>(
        *this);
}

void MUIModule::DoUpdate() {
    QUIModule::DoUpdate();
    // Outside a developer run neither key is read here, so a press does not toggle these two
    // windows.
    if (!developerRun) return;
    if (platform::Keyboard::GetKeyDown(kGMPanelKey)) TogglePanel<MGMPanel>();
    if (platform::Keyboard::GetKeyDown(kGamingPanelKey)) TogglePanel<MGamingPanel>();
}

}  // namespace archery
