#pragma once
// The game's save document and event hub. Every piece of player progress lives in its saved fields (after
// the framework's own, in the order of VisitFields); its setters raise the change events through which the
// modules and screens learn of a new highest level, new weapon stars, idle-task claims, the test-group draw
// and the online-gift countdown. It also runs the first-launch set-up and the daily reset at launch.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/services/QArchiveModule.h"
#include "game/progression/LevelEventMsg.h"
#include "game/progression/ProgressRecords.h"
#include "game/progression/ProgressionTypes.h"
#include "game/progression/SaveTime.h"
#include "platform/core/Event.h"

namespace archery {

// The level and unlock variants of one test group.
struct PlayerGroup {
    const char* levelConfig;
    const char* fullScreenConfig;
};

class MArchive : public qelto::QArchiveModule {
    QTYPE(MArchive, qelto::QArchiveModule)
public:
    static constexpr const char* kNoGroup = "unknow";
    static constexpr int kOnlineGiftFirstMinutes = 5;

    MArchive() = default;

    // ---- events (not saved) ----
    platform::Event<> OnlineSec;
    platform::Event<int> onStageChange;
    platform::Event<int> forgeWeapon;
    platform::Event<int> OnGetTask;
    platform::Event<> onFirstEnter;
    platform::Event<> onConfigChange;
    platform::Event<> OnDailyFirstLogin;  // never raised; kept for listeners that expect it
    platform::Event<bool> OnGetDailyVideoReward;

    // ---- plain saved fields ----
    int weaponLevel = 1;
    int ForgeVideoCD = 0;  // kept in the document, read by nothing
    int GuideChapter = 0;
    // Last claim time of idle-task slots 1-3 (slot n at n-1); null until the slots are seeded.
    std::optional<std::vector<std::string>> LastGetTime;
    int getDailyReward = 0;
    int HasPopDailyReward = 0;
    std::string playerConfig = kNoGroup;
    int GetDailyTimes = 0;
    int GetVideoDailyTimes = 0;

    // ---- properties ----
    int CurrentStage() const { return _currentStage; }
    void SetCurrentStage(int value) { _currentStage = value; }
    int AllPlayTimes() const { return _allPlayTimes; }
    // Ignores values of 0 or less and unchanged ones.
    void SetAllPlayTimes(int value);
    int CurrentStars() const { return _weaponStar; }
    // Ignores values of 0 or less and unchanged ones.
    void SetCurrentStars(int value);
    int allWeaponStars() const { return _allWeaponStar; }
    // Always stores, then raises forgeWeapon.
    void SetAllWeaponStars(int value);
    int GetTaskTimes() const { return _getTaskTimes; }
    // Raises OnGetTask when the value changes.
    void SetGetTaskTimes(int value);
    int DaysPlayed() const { return _daysPlayed; }
    void SetDaysPlayed(int value) { _daysPlayed = value; }
    const std::string& LoginTimeString() const { return _loginTimeString; }
    void SetLoginTimeString(std::string value) { _loginTimeString = std::move(value); }
    int GetVideoDailyReward() const { return _getVideoDailyReward; }
    // On a change raises OnGetDailyVideoReward(value == 1), then stores.
    void SetGetVideoDailyReward(int value);
    const std::optional<std::string>& FirstVideoDate() const { return _firstVideoDate; }
    void SetFirstVideoDate(std::optional<std::string> value) { _firstVideoDate = std::move(value); }
    int FirstVideoLevel() const { return _firstVideoLevel; }
    void SetFirstVideoLevel(int value) { _firstVideoLevel = value; }
    int HighestLevel() const { return _highestLevel; }
    // Only a higher value is taken: it becomes the current level too, then onStageChange is raised.
    void SetHighestLevel(int value);
    int WatchVideoTimes() const { return _watchVideoTimes; }
    void SetWatchVideoTimes(int value) { _watchVideoTimes = value; }
    const std::string& levelConfig() const { return _levelConfig; }
    void SetLevelConfig(std::string value) { _levelConfig = std::move(value); }
    const std::string& fullScreenConfig() const { return _fullScreenConfig; }
    void SetFullScreenConfig(std::string value) { _fullScreenConfig = std::move(value); }
    // The last umbrella claim; the minimum date when unset or unreadable.
    platform::DateTime GetUmbrellaTime() const;
    void SetGetUmbrellaTime(platform::DateTime value);
    const std::optional<std::string>& GetUmbrellaTimeText() const { return _getUmbrellaTime; }
    // The online-gift countdown left; zero when unset or unreadable.
    TimeSpan OnlineGiftTime() const;
    // Stores hours (whole days dropped), minutes and seconds, then raises OnlineSec.
    void SetOnlineGiftTime(TimeSpan value);
    const std::optional<std::string>& OnlineGiftTimeText() const { return _onlineGiftTime; }
    int OnlineGiftState() const { return _onlineGiftState; }
    // Ignores values of 0 or less and unchanged ones.
    void SetOnlineGiftState(int value);

    MWeaponDataDict& weaponDict() { return _weaponDict; }
    MItemDataDict& itemDict() { return _itemDict; }
    MstandbyTaskDataDict& taskDict() { return _sbTaskDict; }
    MOpenDataDict& openDict() { return _openDict; }
    MLevelDataDict& levelDict() { return _levelDict; }
    MGuideDataDict& guideDict() { return _guideDict; }
    MMOnlineGiftDataDict& onlineGiftDict() { return _onlineGiftDict; }
    MUmbrellaDataDict& umbrellaDict() { return _umbrellaDict; }
    MDailyLoginDataDict& dailyDict() { return _dailyDict; }

    // The device's local date and time: the clock of every saved time text.
    static platform::DateTime Now() { return LocalNow(); }
    // Last claim time of idle-task slot `taskStage` (1-based); the minimum date when the list is null or
    // shorter, or the text does not read.
    platform::DateTime GetTaskDateTime(int taskStage) const;

    // ---- the pending play record ----
    // Stores the record's JSON text; null clears it.
    void SaveLevelMessageFromJsonUtility(const std::shared_ptr<LevelEventMsg>& message);
    // A new record read from the stored text; null when there is none (null or empty text) or it does not
    // read (logged).
    std::shared_ptr<LevelEventMsg> GetLevelMessageFromJsonUtility() const;
    const std::optional<std::string>& levelMsgText() const { return _levelMsg; }

    // ---- launch ----
    // First-launch set-up (when the document was never launched) and the daily reset, once per calendar day.
    void DoWhenPlayerLoginGame();
    // Draws the test group (0..99 uniformly from the engine's random source) and applies it.
    void RandomPlayerLevelConfig();
    // The group of a draw in 0..99.
    static PlayerGroup GroupOfDraw(int draw);

    void VisitFields(platform::FieldVisitor& v) override;

private:
    void FirstLaunch(platform::DateTime now);
    void DailyReset();

    std::optional<std::string> _levelMsg;
    int _currentStage = 1;
    int _allPlayTimes = 0;
    int _weaponStar = 1;
    int _allWeaponStar = 1;
    int _getTaskTimes = 0;
    int _daysPlayed = 0;
    std::string _loginTimeString;
    int _getVideoDailyReward = 0;
    std::optional<std::string> _firstVideoDate;
    int _firstVideoLevel = 0;
    int _highestLevel = 1;
    int _watchVideoTimes = 0;
    std::string _levelConfig = "dataoff_choose5";
    std::string _fullScreenConfig = "ad2";
    std::optional<std::string> _getUmbrellaTime;
    std::optional<std::string> _onlineGiftTime;
    int _onlineGiftState = 0;
    MWeaponDataDict _weaponDict;
    MItemDataDict _itemDict;
    MstandbyTaskDataDict _sbTaskDict;
    MOpenDataDict _openDict;
    MLevelDataDict _levelDict;
    MGuideDataDict _guideDict;
    MMOnlineGiftDataDict _onlineGiftDict;
    MUmbrellaDataDict _umbrellaDict;
    MDailyLoginDataDict _dailyDict;
};

}  // namespace archery
