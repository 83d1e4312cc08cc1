#pragma once
// Ids the progression modules share: items, features and unlock conditions, and the level band test of gift
// and idle-task rows.
#include <string>
#include <vector>

namespace archery {

// Also the item sheet's row keys.
enum class EItem { COIN = 10001, DIAMOND = 10002, EXP = 10003 };
// "COIN", "DIAMOND", "EXP"; empty for another value.
const char* ItemName(EItem item);

// Also the unlock sheet's row keys.
enum class EFunction {
    SbTask = 10001,
    NewPlayerGuide = 10002,
    FullScreenVideo_GameOver = 10003,
    WeaponAddStarVideo = 10004,
    OverVideoReward = 10005,
};
// The enumeration name ("SbTask" ...); the number as text for another value.
std::string FunctionName(EFunction function);

enum class EOpenCondition { GAMESTAGE = 1, WEAPONLEVEL = 2 };
enum class EOpenCDtype { CompleteGameTime = 1 };

// A level band [lowest, highest] holds the level when both ends are there and lowest <= level <= highest.
inline bool BandHolds(const std::vector<int>& levelStage, int level) {
    return levelStage.size() >= 2 && levelStage[0] <= level && level <= levelStage[1];
}

}  // namespace archery
