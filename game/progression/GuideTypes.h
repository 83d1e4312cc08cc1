#pragma once
// The enumerations of the guide sheet's condition, target, tip and side columns and of the screen numbers
// its parameters use. The sheet stores them as plain integers, so a value may lie outside its enumeration.
#include <optional>
#include <string>
#include <vector>

#include "framework/data/QRowData.h"

namespace archery {

enum class EGuideTriggerCondition {
    None = 0,
    PreGuideComplete = 1,
    PanelOnTop = 2,
    ClosedPanel = 3,
    PassLevel = 4,
    WeaponStars = 5,
};
enum class EGuideCompleteCondition {
    None = 0,
    AnyClick = 1,
    TargetClick = 2,
    OpenedPanel = 3,
    WeaponStar = 4,
    GetTaskTimes = 5,
};
enum class EGuideArchiveCondition {
    None = 0,
    LevelBalance = 1,
    GuideComplete = 2,
};
enum class EGuideTargetType { None = 0, UI = 1 };
enum class EGuideTipType { None = 0, Arrow = 1, Bubble = 2, All = 3 };
enum class EBubbleSide { None = 0, Top = 1, Bottom = 2, Left = 3, Right = 4 };
enum class EPanelIndex {
    None = 0,
    HomePanel = 1,
    StoryPanel = 2,
    GamePanel = 3,
    StudyPanel = 4,
    GameOverPanel = 5,
    sbTaskPanel = 6,
    VideoPopPanel = 7,
    WeaponPanel = 8,
    // The level card: a first-timer goes from the story straight to it, so the first level is led there.
    GameStartPanel = 9,
};

// Every value of each condition enumeration, in order.
inline constexpr EGuideTriggerCondition kAllTriggerConditions[] = {
    EGuideTriggerCondition::None,       EGuideTriggerCondition::PreGuideComplete,
    EGuideTriggerCondition::PanelOnTop, EGuideTriggerCondition::ClosedPanel,
    EGuideTriggerCondition::PassLevel,  EGuideTriggerCondition::WeaponStars};
inline constexpr EGuideCompleteCondition kAllCompleteConditions[] = {
    EGuideCompleteCondition::None,        EGuideCompleteCondition::AnyClick,
    EGuideCompleteCondition::TargetClick, EGuideCompleteCondition::OpenedPanel,
    EGuideCompleteCondition::WeaponStar,  EGuideCompleteCondition::GetTaskTimes};
inline constexpr EGuideArchiveCondition kAllArchiveConditions[] = {EGuideArchiveCondition::None,
                                                                   EGuideArchiveCondition::LevelBalance,
                                                                   EGuideArchiveCondition::GuideComplete};

// The value inside its enumeration.
bool IsKnown(EGuideTriggerCondition c);
bool IsKnown(EGuideCompleteCondition c);
bool IsKnown(EGuideArchiveCondition c);

// The enumeration name ("PanelOnTop" ...); the number as text for a value outside the enumeration.
std::string GuideConditionName(EGuideTriggerCondition c);
std::string GuideConditionName(EGuideCompleteCondition c);
std::string GuideConditionName(EGuideArchiveCondition c);

// A whole decimal integer ("-1", "01001"); none for anything else (spaces, a sign alone, overflow).
std::optional<int> ParseGuideNumber(const std::string& text);

// The first parameter of a condition's parameter list ("" for an empty list) and the "any" test: an empty
// list or the parameter "-1".
const std::string& FirstParam(const qelto::BaseStringList* params);
bool IsAnyParam(const qelto::BaseStringList* params);

}  // namespace archery
