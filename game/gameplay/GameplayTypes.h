#pragma once
// Shared vocabulary of a level: its states, the result codes, the rows handed down and the seams to the
// character and action components.
#include <memory>
#include <string>
#include <vector>

#include "game/sheets/Sheets.h"
#include "platform/ui/UiFields.h"

namespace archery {

class Level;
class InteractiveEntity;
class DamageEntity;
class LifeEntity;

enum class ELevelState { Watting = 0, Gaming = 1, Success = 2, Lose = 3 };

// The level's result codes; from 70001 on they are also the text keys of the failure reasons.
enum class ELostFlag {
    UnKnown = -1,
    Checking = 0,
    Reached = 1,
    RunAway = 70001,
    Timeout = 70002,
    ExtraDeath = 70003,
    TooManyTimes = 70004,
    Unordered = 70005,
    ExtraKiller = 70006,
    DefendFail = 70007,
};

// The code the controller uses for a game lost because every arrow is spent (not one of ELostFlag).
inline constexpr int kOutOfArrowsFlag = 70009;

const char* LevelStateName(ELevelState state);

// The scene's physics layers.
enum class ESceneLayer { Default = 0, IgnoreRaycast = 2, Floor = 8, Oppose = 10, Wall = 12, Widget = 13 };
// The layer's name for the log ("Oppose"); its number as text for a layer without a name.
std::string LayerName(int layer);

// What the down messages carry.
using LevelRow = std::shared_ptr<const LevelRowData>;
using PropRow = std::shared_ptr<const PropRowData>;

// A list of life entities of the template; shared so the level can keep a condition's own list.
using LifeList = std::vector<std::weak_ptr<LifeEntity>>;
using SharedLifeList = std::shared_ptr<LifeList>;

bool Contains(const LifeList& list, const LifeEntity* e);

// A uniform draw from the running engine's seeded source; `min` without an engine.
float RandomRange(float min, float max);
// Equal up to float rounding (relative 1e-6, and 1e-6 near 0).
bool Approximately(float a, float b);

// The animated character's side of the level (its bone-following colliders and its skeleton object). The
// character component implements it next to LifeEntity; the level finds it by a cast.
class IRoleSkeleton {
public:
    virtual ~IRoleSkeleton() = default;
    virtual bool enableSkeleton() const = 0;
    virtual void SetEnableSkeleton(bool value) = 0;
    // The name of the scene object that carries the character's skeletal animation; empty without one.
    virtual std::string SkeletonObjectName() const = 0;
};

// A scripted action of an entity: a component with a description, started by enabling it. The action
// components implement it; entities find theirs by a cast.
class IEntityAction {
public:
    virtual ~IEntityAction() = default;
    virtual const std::string& des() const = 0;
};

// Messages names, as content and the entities send them.
inline constexpr const char* kMsgUseLevel = "Msg_UseLevel";
inline constexpr const char* kMsgUseProp = "Msg_UseProp";
inline constexpr const char* kMsgLevelChange = "Msg_LevelChange";
inline constexpr const char* kMsgEntityPreDamage = "Msg_EntityPreDamage";
inline constexpr const char* kMsgEntityDamage = "Msg_EntityDamage";
inline constexpr const char* kMsgEntityPreDie = "Msg_EntityPreDie";
inline constexpr const char* kMsgEntityDie = "Msg_EntityDie";

}  // namespace archery

namespace platform {
PLATFORM_ENUM_NAMES(archery::ELevelState, {{archery::ELevelState::Watting, "Watting"},
                                           {archery::ELevelState::Gaming, "Gaming"},
                                           {archery::ELevelState::Success, "Success"},
                                           {archery::ELevelState::Lose, "Lose"}});
}  // namespace platform

namespace archery {
// Templates name the state ("Watting") or give its number.
inline void to_json(platform::Json& j, const ELevelState& v) {
    platform::to_json(j, v);
}
inline void from_json(const platform::Json& j, ELevelState& v) {
    platform::from_json(j, v);
}
}  // namespace archery
