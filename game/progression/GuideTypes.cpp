/*
 * Turns the raw integers and text of the guide sheet into checked values: range tests and names
 * for the condition enumerations, and readers for condition parameters. FirstParam gives the text
 * that ParseGuideNumber turns into a number, so a missing list or bad text ends as no number
 * rather than an error.
 */
#include "game/progression/GuideTypes.h"

#include <charconv>

namespace archery {

bool IsKnown(EGuideTriggerCondition c) {
    const int v = static_cast<int>(c);
    // The test relies on values running without gaps from 0 to the one named here; an enumerator
    // added after it needs this bound moved.
    return v >= 0 && v <= static_cast<int>(EGuideTriggerCondition::WeaponStars);
}
bool IsKnown(EGuideCompleteCondition c) {
    const int v = static_cast<int>(c);
    return v >= 0 && v <= static_cast<int>(EGuideCompleteCondition::GetTaskTimes);
}
bool IsKnown(EGuideArchiveCondition c) {
    const int v = static_cast<int>(c);
    return v >= 0 && v <= static_cast<int>(EGuideArchiveCondition::GuideComplete);
}

std::string GuideConditionName(EGuideTriggerCondition c) {
    switch (c) {
        case EGuideTriggerCondition::None:
            return "None";
        case EGuideTriggerCondition::PreGuideComplete:
            return "PreGuideComplete";
        case EGuideTriggerCondition::PanelOnTop:
            return "PanelOnTop";
        case EGuideTriggerCondition::ClosedPanel:
            return "ClosedPanel";
        case EGuideTriggerCondition::PassLevel:
            return "PassLevel";
        case EGuideTriggerCondition::WeaponStars:
            return "WeaponStars";
    }
    // Reached by a value outside the enumeration: 9 gives "9".
    return std::to_string(static_cast<int>(c));
}

std::string GuideConditionName(EGuideCompleteCondition c) {
    switch (c) {
        case EGuideCompleteCondition::None:
            return "None";
        case EGuideCompleteCondition::AnyClick:
            return "AnyClick";
        case EGuideCompleteCondition::TargetClick:
            return "TargetClick";
        case EGuideCompleteCondition::OpenedPanel:
            return "OpenedPanel";
        case EGuideCompleteCondition::WeaponStar:
            return "WeaponStar";
        case EGuideCompleteCondition::GetTaskTimes:
            return "GetTaskTimes";
    }
    return std::to_string(static_cast<int>(c));
}

std::string GuideConditionName(EGuideArchiveCondition c) {
    switch (c) {
        case EGuideArchiveCondition::None:
            return "None";
        case EGuideArchiveCondition::LevelBalance:
            return "LevelBalance";
        case EGuideArchiveCondition::GuideComplete:
            return "GuideComplete";
    }
    return std::to_string(static_cast<int>(c));
}

std::optional<int> ParseGuideNumber(const std::string& text) {
    int value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [at, ec] = std::from_chars(begin, end, value);
    // from_chars stops at the first character it cannot use, so "12a" leaves at short of end and
    // is refused, while "01001" reads as 1001.
    if (ec != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

const std::string& FirstParam(const qelto::BaseStringList* params) {
    // Static because a reference to it is returned. Otherwise the result points into the caller's
    // list and holds only while that list is unchanged.
    static const std::string kEmpty;
    return params && !params->list.empty() ? params->list.front() : kEmpty;
}

bool IsAnyParam(const qelto::BaseStringList* params) {
    // Compared as text: "-01" is not "any", although it parses to -1. A null list counts as "any"
    // too.
    return !params || params->list.empty() || params->list.front() == "-1";
}

}  // namespace archery
