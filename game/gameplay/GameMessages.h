#pragma once
// What the shooting controller hands to the screens (the applied choice, the end of an attempt) and the open
// arguments of the screens around a level.
#include <memory>

#include "game/gameplay/GameplayTypes.h"

namespace archery {

class ShootGameController;

// Raised when a chosen prop has been applied.
struct ChooseEventMsg {
    float aimShake = 0;
    PropRow PropRowData;
    // The prop's arrow count when it sets one; 0 keeps the level's.
    int ArrowCount = 0;
};

// The level-end screen's argument.
struct overMsg {
    bool IsVictory = false;
    LevelRow LevelData;
    int faildDesKey = 0;
};

// The level-start screen's argument: the level row key.
struct GameStartMsg {
    explicit GameStartMsg(int gameKey) : GameKey(gameKey) {}
    int GameKey = 0;
};

// The prop-choice screen's argument.
struct ChooseMsg {
    ChooseMsg(LevelRow level, std::shared_ptr<ShootGameController> controller)
        : levelRowData(std::move(level)), shootGameController(std::move(controller)) {}
    LevelRow levelRowData;
    std::shared_ptr<ShootGameController> shootGameController;
};

}  // namespace archery
