#pragma once
// What the shooting controller hands to the screens: the applied choice and the end of an attempt.
#include "game/gameplay/GameplayTypes.h"

namespace archery {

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

}  // namespace archery
