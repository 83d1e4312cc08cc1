/*
 * Holds the sheet schema as a macro list that is expanded several times, so one edit changes the
 * classes, their registration and the id lookup together. ARCHERY_SHEETS hands X a name, a base
 * class and the bare name of a column macro. The class declaration then calls that column macro
 * twice, once to declare the fields and once to visit them. Names become strings during expansion,
 * so the spelling used here is also the id or column name at run time.
 */
#pragma once
// The one table of the game's 17 data sheets. Each sheet is one line of ARCHERY_SHEETS:
//
//     X(Name, RowBase, COLUMNS)   makes NameRowData : RowBase and NameSheetData : QSheetDataT<NameRowData>
//
// and its COLUMNS macro lists the columns the row class adds, in declared order, as C(type, field). The row
// base brings its own columns first (every row starts with `key`). The same table declares the classes
// (Sheets.h), registers them by name (Sheets.cpp) and tells the sheet builder which CSV columns to expect, so
// a column is added here and nowhere else.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/data/QRowData.h"
#include "platform/core/Math.h"

// An empty list must still be defined, because the class declaration calls it like the others.
// Audio rows then carry just the columns of their base.
#define ARCHERY_AUDIO_COLUMNS(C)

// The type must be a single macro argument: std::vector<int> works, but a type with a comma of its
// own, such as std::pair<int, int>, would be split in two. Every line except the last needs its
// backslash.
#define ARCHERY_DAILYGIFT_COLUMNS(C) \
    C(int, taskIndex)                \
    C(std::vector<int>, levelStage)  \
    C(int, coinReward)               \
    C(int, diamondReward)

#define ARCHERY_EFFECT_COLUMNS(C)

// Lists, flags and the vector all go through the same visitor call as the plain numbers, so a
// column of a new type also needs a field visitor that accepts that type.
#define ARCHERY_GUIDE_COLUMNS(C)                          \
    C(std::vector<int>, triggerConditions)                \
    C(std::vector<qelto::BaseStringList>, triggerParams)  \
    C(std::vector<int>, completeConditions)               \
    C(std::vector<qelto::BaseStringList>, completeParams) \
    C(std::vector<int>, archiveConditions)                \
    C(std::vector<qelto::BaseStringList>, archiveParams)  \
    C(bool, clickMask)                                    \
    C(bool, mask)                                         \
    C(int, targetType)                                    \
    C(std::vector<std::string>, targetParams)             \
    C(int, tipType)                                       \
    C(int, side)                                          \
    C(platform::Vector2, offset)                          \
    C(int, content)                                       \
    C(float, angle)

// Fields are declared with empty braces, so a row whose initCount has not been filled in holds 0.
#define ARCHERY_ITEM_COLUMNS(C) C(int, initCount)

// Reward, EventTitle and difficultContro are passed to the visitor exactly as spelled, capitals
// included. Tidying a name here would also rename the column that is looked up.
#define ARCHERY_LEVEL_COLUMNS(C) \
    C(int, sortIndex)            \
    C(int, suggestStars)         \
    C(int, recommendDamage)      \
    C(int, Reward)               \
    C(std::string, path)         \
    C(int, sceneMap)             \
    C(int, title)                \
    C(int, clueMsg)              \
    C(int, clueMsgPlus)          \
    C(int, arrowCount)           \
    C(int, countdownTime)        \
    C(int, chooseEvent)          \
    C(int, EventTitle)           \
    C(int, EventDescribe)        \
    C(std::vector<int>, difficultContro)

// These are the DailyGift columns plus taskTime, but nothing is shared: a column added to one
// sheet does not reach the other.
#define ARCHERY_ONLINESTANDBY_COLUMNS(C) \
    C(int, taskIndex)                    \
    C(int, taskTime)                     \
    C(std::vector<int>, levelStage)      \
    C(int, coinReward)                   \
    C(int, diamondReward)

#define ARCHERY_OPEN_COLUMNS(C)    \
    C(int, condition)              \
    C(std::vector<int>, parameter) \
    C(int, showCDtype)             \
    C(int, showCDcount)

// The base's VisitFields runs first, so googleplay is visited after the product columns it brings.
#define ARCHERY_PRODUCT_COLUMNS(C) C(std::string, googleplay)

// skinReplace has room for 0 to 255 only. The fields name, des and shortDes are ints, so they
// cannot hold text themselves.
#define ARCHERY_PROP_COLUMNS(C)            \
    C(int, arrowNum)                       \
    C(float, effectSpeed)                  \
    C(float, effectHp)                     \
    C(int, time)                           \
    C(float, shakeThreshold)               \
    C(int, weaponDamage)                   \
    C(std::uint8_t, skinReplace)           \
    C(float, headScale)                    \
    C(std::vector<std::string>, togEntity) \
    C(float, duration)                     \
    C(std::string, icon)                   \
    C(int, name)                           \
    C(int, des)                            \
    C(int, shortDes)

#define ARCHERY_SCENE_COLUMNS(C) C(std::string, scenePath)

// The sheet id is Scenemap with a small m, unlike the sceneMap column of Level. Ids are compared
// exactly, so asking NewGameSheet for "SceneMap" gives null.
#define ARCHERY_SCENEMAP_COLUMNS(C) C(std::string, resPath)

#define ARCHERY_SKIN_COLUMNS(C) C(std::string, path)

// taskName and taskDescribe are lists of ints, and nothing in the table ties their lengths to each
// other.
#define ARCHERY_STANDBY_COLUMNS(C)    \
    C(int, taskIndex)                 \
    C(int, taskStage)                 \
    C(std::vector<int>, taskName)     \
    C(std::vector<int>, taskDescribe) \
    C(int, taskTime)                  \
    C(int, getMaximum)                \
    C(std::vector<int>, levelStage)   \
    C(int, coinReward)                \
    C(int, diamondReward)

// Text columns are named by the lower-cased language name; another language is another string column.
#define ARCHERY_TEXT_COLUMNS(C) \
    C(std::string, chinese)     \
    C(std::string, english)

#define ARCHERY_UMBRELLAGIFT_COLUMNS(C) \
    C(int, taskIndex)                   \
    C(std::vector<int>, levelStage)     \
    C(int, coinReward)                  \
    C(int, diamondReward)

// Damage is a whole number while the two rates are floats, so a rate such as 0.25 keeps its
// fraction.
#define ARCHERY_WEAPON_COLUMNS(C) \
    C(int, weaponName)            \
    C(std::string, weaponSprite)  \
    C(std::string, weaponSkin)    \
    C(int, weaponLevel)           \
    C(int, maxStar)               \
    C(int, updateExp)             \
    C(int, updateCoin)            \
    C(int, updateDiamond)         \
    C(int, forgeCoin)             \
    C(int, forgeExp)              \
    C(int, baseDamage)            \
    C(float, damagePromoteRate)   \
    C(float, headShotDamageRate)  \
    C(int, moreRewardProbably)

// Each name must be unique, as it forms two class names and the lookup id. The order of the lines
// is the order of GameSheetIds. A column must not repeat one of its base, such as key: the new
// field would hide the inherited one and both would be visited under the same name.
#define ARCHERY_SHEETS(X)                                            \
    X(Audio, qelto::AudioRowBase, ARCHERY_AUDIO_COLUMNS)             \
    X(DailyGift, qelto::QRowData, ARCHERY_DAILYGIFT_COLUMNS)         \
    X(Effect, qelto::EffectRowBase, ARCHERY_EFFECT_COLUMNS)          \
    X(Guide, qelto::QRowData, ARCHERY_GUIDE_COLUMNS)                 \
    X(Item, qelto::QRowData, ARCHERY_ITEM_COLUMNS)                   \
    X(Level, qelto::QRowData, ARCHERY_LEVEL_COLUMNS)                 \
    X(OnlineStandby, qelto::QRowData, ARCHERY_ONLINESTANDBY_COLUMNS) \
    X(Open, qelto::QRowData, ARCHERY_OPEN_COLUMNS)                   \
    X(Product, qelto::ProductRowBase, ARCHERY_PRODUCT_COLUMNS)       \
    X(Prop, qelto::QRowData, ARCHERY_PROP_COLUMNS)                   \
    X(Scene, qelto::QRowData, ARCHERY_SCENE_COLUMNS)                 \
    X(Scenemap, qelto::QRowData, ARCHERY_SCENEMAP_COLUMNS)           \
    X(Skin, qelto::QRowData, ARCHERY_SKIN_COLUMNS)                   \
    X(Standby, qelto::QRowData, ARCHERY_STANDBY_COLUMNS)             \
    X(Text, qelto::TextRowBase, ARCHERY_TEXT_COLUMNS)                \
    X(UmbrellaGift, qelto::QRowData, ARCHERY_UMBRELLAGIFT_COLUMNS)   \
    X(Weapon, qelto::QRowData, ARCHERY_WEAPON_COLUMNS)
