/*
 * Turns item and feature ids into their enumerator names as text; neither function keeps state or
 * can fail.
 */
#include "game/progression/ProgressionTypes.h"

namespace archery {

const char* ItemName(EItem item) {
    switch (item) {
        case EItem::COIN:
            return "COIN";
        case EItem::DIAMOND:
            return "DIAMOND";
        case EItem::EXP:
            return "EXP";
    }
    return "";
}

std::string FunctionName(EFunction function) {
    switch (function) {
        case EFunction::SbTask:
            return "SbTask";
        case EFunction::NewPlayerGuide:
            return "NewPlayerGuide";
        case EFunction::FullScreenVideo_GameOver:
            return "FullScreenVideo_GameOver";
        case EFunction::WeaponAddStarVideo:
            return "WeaponAddStarVideo";
        case EFunction::OverVideoReward:
            return "OverVideoReward";
    }
    // Reached only by a value that is no enumerator, such as one cast from an int: 10006 gives
    // "10006".
    return std::to_string(static_cast<int>(function));
}

}  // namespace archery
