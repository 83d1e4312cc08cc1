#pragma once
// The open messages of the pause dialog and the clue popup, as the in-level screen sends them.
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

}  // namespace archery
