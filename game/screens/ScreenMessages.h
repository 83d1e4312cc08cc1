#pragma once
// The open messages of the pause dialog and the clue popup, as the in-level screen sends them, and of the
// weapon screen, which the home screen (and others) open. The gift dialog's GiftMsg is in MGiftPanel.h.
#include <memory>

#include "game/gameplay/GameplayTypes.h"

namespace archery {

class ShootGameController;

struct PauseMsg {
    PauseMsg(LevelRow levelRowData_, std::shared_ptr<ShootGameController> controller_)
        : levelRowData(std::move(levelRowData_)), controller(std::move(controller_)) {}
    LevelRow levelRowData;
    std::shared_ptr<ShootGameController> controller;
};

// _controller is null when the popup opens from the level-end screen.
struct ClueMsg {
    ClueMsg(LevelRow levelRowData_, std::shared_ptr<ShootGameController> controller_)
        : levelRowData(std::move(levelRowData_)), _controller(std::move(controller_)) {}
    LevelRow levelRowData;
    std::shared_ptr<ShootGameController> _controller;
};

struct WeaponMsg {
    explicit WeaponMsg(bool mask) : needMask(mask) {}
    bool needMask = true;
};

}  // namespace archery
