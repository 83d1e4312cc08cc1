/*
 * Keeps the player's progress and tells listeners of changes through events. An event is raised
 * inside the setter, so listeners see whatever has been stored by then. Times are kept as text and
 * parsed on each read, with a fallback for missing or unreadable text. At launch
 * DoWhenPlayerLoginGame compares the stored login date with today and runs DailyReset on a new
 * day, preceded by FirstLaunch when no login time is stored. Both write several fields with events
 * raised in between, so the order of their lines matters to listeners.
 */
#include "game/progression/MArchive.h"

#include "framework/core/Q.h"
#include "framework/services/QAudioModule.h"
#include "game/progression/MStatisticsModule.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MArchive);

namespace {

// Gives 0 to 99, the upper bound being exclusive. The static generator serves when no engine is
// current and is shared between calls, so repeated draws move along one sequence.
int DrawPercent() {
    if (auto* engine = platform::Engine::Current()) return engine->random().Range(0, 100);
    static platform::Random fallback;
    return fallback.Range(0, 100);
}

}  // namespace

void MArchive::VisitFields(platform::FieldVisitor& v) {
    QArchiveModule::VisitFields(v);
    v.Visit("_levelMsg", NullableField(_levelMsg));
    v("_currentStage", _currentStage);
    v("_allPlayTimes", _allPlayTimes);
    v("weaponLevel", weaponLevel);
    v("_weaponStar", _weaponStar);
    v("_allWeaponStar", _allWeaponStar);
    v("ForgeVideoCD", ForgeVideoCD);
    v("GuideChapter", GuideChapter);
    v.Visit("LastGetTime", NullableField(LastGetTime));
    v("_getTaskTimes", _getTaskTimes);
    v("_daysPlayed", _daysPlayed);
    v("_loginTimeString", _loginTimeString);
    v("getDailyReward", getDailyReward);
    v("_getVideoDailyReward", _getVideoDailyReward);
    v("HasPopDailyReward", HasPopDailyReward);
    v.Visit("_firstVideoDate", NullableField(_firstVideoDate));
    v("_firstVideoLevel", _firstVideoLevel);
    v("_highestLevel", _highestLevel);
    v("_watchVideoTimes", _watchVideoTimes);
    v("playerConfig", playerConfig);
    v("_levelConfig", _levelConfig);
    v("_fullScreenConfig", _fullScreenConfig);
    v.Visit("_getUmbrellaTime", NullableField(_getUmbrellaTime));
    v.Visit("_onlineGiftTime", NullableField(_onlineGiftTime));
    v("_onlineGiftState", _onlineGiftState);
    v("GetDailyTimes", GetDailyTimes);
    v("GetVideoDailyTimes", GetVideoDailyTimes);
    v("_weaponDict", _weaponDict);
    v("_itemDict", _itemDict);
    v("_sbTaskDict", _sbTaskDict);
    v("_openDict", _openDict);
    v("_levelDict", _levelDict);
    v("_guideDict", _guideDict);
    v("_onlineGiftDict", _onlineGiftDict);
    v("_umbrellaDict", _umbrellaDict);
    v("_dailyDict", _dailyDict);
}

// ---- properties ----

void MArchive::SetAllPlayTimes(int value) {
    if (value <= 0 || value == _allPlayTimes) return;
    _allPlayTimes = value;
}

void MArchive::SetCurrentStars(int value) {
    if (value <= 0 || value == _weaponStar) return;
    _weaponStar = value;
}

void MArchive::SetAllWeaponStars(int value) {
    _allWeaponStar = value;
    forgeWeapon(value);
}

void MArchive::SetGetTaskTimes(int value) {
    if (value == _getTaskTimes) return;
    _getTaskTimes = value;
    // Raised after the store, so a listener that reads GetTaskTimes gets the new count.
    OnGetTask(value);
}

void MArchive::SetGetVideoDailyReward(int value) {
    if (value == _getVideoDailyReward) return;
    // Raised before the store, so a listener has to use the argument: GetVideoDailyReward still
    // returns the old value.
    OnGetDailyVideoReward(value == 1);
    _getVideoDailyReward = value;
}

void MArchive::SetHighestLevel(int value) {
    if (value <= _highestLevel) return;
    // Both levels are stored before the event. With a highest level of 7 and a current one of 3, a
    // value of 7 is ignored, while 8 sets both to 8.
    _currentStage = value;
    _highestLevel = value;
    onStageChange(value);
}

platform::DateTime MArchive::GetUmbrellaTime() const {
    if (!_getUmbrellaTime) return kMinDate;
    return platform::DateTime::Parse(*_getUmbrellaTime).value_or(kMinDate);
}

void MArchive::SetGetUmbrellaTime(platform::DateTime value) {
    _getUmbrellaTime = value.Format();
}

TimeSpan MArchive::OnlineGiftTime() const {
    if (!_onlineGiftTime) return {};
    return ParseTimeSpan(*_onlineGiftTime).value_or(TimeSpan{});
}

void MArchive::SetOnlineGiftTime(TimeSpan value) {
    _onlineGiftTime = FormatTimeSpan(value);
    OnlineSec();
}

void MArchive::SetOnlineGiftState(int value) {
    if (value <= 0 || value == _onlineGiftState) return;
    _onlineGiftState = value;
}

platform::DateTime MArchive::GetTaskDateTime(int taskStage) const {
    // The test for less than 1 comes before the cast to unsigned, which would turn a negative slot
    // into a huge one. Slot 3 of a two-entry list gives the minimum date.
    if (!LastGetTime || taskStage < 1 || LastGetTime->size() < static_cast<std::size_t>(taskStage))
        return kMinDate;
    return platform::DateTime::Parse((*LastGetTime)[static_cast<std::size_t>(taskStage) - 1])
        .value_or(kMinDate);
}

// ---- the pending play record ----

void MArchive::SaveLevelMessageFromJsonUtility(const std::shared_ptr<LevelEventMsg>& message) {
    if (!message) {
        _levelMsg.reset();
        return;
    }
    // Written through the same VisitFields that the getter reads with. Later changes to the
    // message object do not reach the save until it is stored again.
    _levelMsg = platform::DumpJson(platform::WriteFields(*message));
}

std::shared_ptr<LevelEventMsg> MArchive::GetLevelMessageFromJsonUtility() const {
    if (!_levelMsg || _levelMsg->empty()) return nullptr;
    std::string error;
    auto json = platform::ParseJson(*_levelMsg, &error);
    auto message = std::make_shared<LevelEventMsg>();
    if (!json || !platform::ReadFields(*message, *json, &error)) {
        platform::Log::Warning("MArchive: the pending level record does not read (" + error +
                               "), dropped: " + platform::LogExcerpt(*_levelMsg));
        // The unreadable text itself stays in the save, since this method is const; storing a null
        // message clears it.
        return nullptr;
    }
    return message;
}

// ---- launch ----

PlayerGroup MArchive::GroupOfDraw(int draw) {
    // Four equal bands of 25 draws: 49 falls in the second, 75 in the last.
    if (draw < 25) return {"dataon_choose5", "ad2"};
    if (draw < 50) return {"dataon_choose0", "ad2"};
    if (draw < 75) return {"dataon_choose5", "ad0"};
    return {"dataoff_choose5", "ad2"};
}

void MArchive::RandomPlayerLevelConfig() {
    const PlayerGroup group = GroupOfDraw(DrawPercent());
    _levelConfig = group.levelConfig;
    _fullScreenConfig = group.fullScreenConfig;
    // All three texts are set before onConfigChange, so listeners see one complete group. A draw
    // of 60 gives "dataon_choose5_ad0".
    playerConfig = _levelConfig + "_" + _fullScreenConfig;
    platform::Log::Info("玩家的配置是" + playerConfig);
    onConfigChange();
}

void MArchive::DoWhenPlayerLoginGame() {
    const platform::DateTime now = Now();
    if (_loginTimeString.empty()) {
        FirstLaunch(now);
        DailyReset();
        return;
    }
    // Only the calendar date counts: a stamp from a clock that was set ahead does not hold the reset back
    // until that date, and an unreadable stamp counts as an earlier day (and is rewritten).
    const auto stored = platform::DateTime::Parse(_loginTimeString);
    if (!stored) {
        platform::Log::Warning("MArchive: the last login time \"" + platform::LogExcerpt(_loginTimeString) +
                               "\" does not read; it counts as an earlier day");
    } else if (stored->Date() == now.Date()) {
        return;
    }
    // Stamped with the moment compared above, so another launch on this date returns at that test.
    _loginTimeString = now.Format();
    DailyReset();
}

void MArchive::FirstLaunch(platform::DateTime now) {
    if (auto stats = qelto::Q::Module<MStatisticsModule>()) {
        stats->MSendFunnelData("start", 1);
        auto coins = _itemDict.GetData(static_cast<int>(EItem::COIN));
        stats->MSendResourceData("default", static_cast<int>(EItem::COIN), kNoGroup,
                                 coins ? coins->num() : 0);
    } else {
        platform::Log::Warning("MArchive: no statistics module; the first launch is not reported");
    }
    _loginTimeString = now.Format();
    // Listeners run with the login time stamped but before the chapter and the test group are set;
    // onConfigChange follows once both are.
    onFirstEnter();
    if (auto audio = qelto::Q::AudioModule())
        audio->SetMusic_volume(0);
    else
        platform::Log::Warning("MArchive: no audio module; the music volume stays as it is");
    _daysPlayed = 1;
    // DailyReset runs next and moves only a chapter of 0 or less on to 2, so this 1 survives and
    // MEntry opens the story.
    GuideChapter = 1;
    RandomPlayerLevelConfig();
}

void MArchive::DailyReset() {
    _sbTaskDict.RefreshReceiveTimes();
    // Set before the countdown, whose setter raises OnlineSec, so listeners already find state 1.
    _onlineGiftState = 1;
    SetOnlineGiftTime(TimeSpan::FromMinutes(kOnlineGiftFirstMinutes));
    getDailyReward = 1;
    SetGetVideoDailyReward(1);
    HasPopDailyReward = 1;
    // Takes effect only on a stored level below 1; a higher level is kept and raises no event.
    SetHighestLevel(1);
    if (GuideChapter <= 0) GuideChapter = 2;
    _daysPlayed += 1;
}

}  // namespace archery
