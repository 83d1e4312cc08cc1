/*
 * Turns game happenings into string maps and passes them to the framework's uploader. The level,
 * ad, funnel and pause senders build their own keys and go through EventData, which adds the
 * common ones from the save; user properties and resource records are built and sent directly.
 * Each upload runs inside Guarded, so a standard exception ends in the log. Without a save, user
 * properties are not sent, while the other records still go out with 0 or without the common keys.
 */
#include "game/progression/MStatisticsModule.h"

#include <charconv>
#include <exception>

#include "framework/core/Q.h"
#include "game/progression/LevelEventMsg.h"
#include "game/progression/MArchive.h"
#include "game/progression/MTimeModule.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MStatisticsModule);

namespace {

std::string ItemCount(MArchive& archive, EItem item) {
    auto data = archive.itemDict().GetData(static_cast<int>(item));
    // An item the save has no record of is reported as 0.
    return std::to_string(data ? data->num() : 0);
}

// Runs an uploader call; its misuse errors are logged instead of reaching the game.
template <class F>
void Guarded(const char* what, F&& f) {
    // The callable runs before Guarded returns, so callers may capture their locals by reference.
    // Only exceptions derived from std::exception are caught.
    try {
        f();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("MStatisticsModule.") + what + ": " + e.what());
    }
}

}  // namespace

void MStatisticsModule::Initialize() {
    QStatisticsModule::Initialize();
    _mArchive = qelto::Q::ArchiveModule<MArchive>();
    if (!_mArchive)
        platform::Log::Error("MStatisticsModule: no game save registered; events carry no game keys");
}

std::string MStatisticsModule::FloatText(float value) {
    // Also catches negative zero, which would otherwise be written as "-0".
    if (value == 0) return "0";
    char buf[32];
    // General format with precision 7 drops trailing zeros and turns to an exponent for large or
    // tiny values: 12.5 gives "12.5", 12345678 gives "1.234568e+07". The longest result is well
    // within 32 characters. The end pointer is used because to_chars writes no terminator.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    std::string text(buf, r.ptr);
    // Only the exponent mark is changed, so the example above ends as "1.234568E+07".
    for (auto& c : text)
        if (c == 'e') c = 'E';
    return text;
}

void MStatisticsModule::MSendUserData() {
    if (!_mArchive) return;
    auto& a = *_mArchive;
    // Every value is sent as text; a missing first video date becomes an empty string, so the key
    // is present all the same.
    qelto::QStatDict data{
        {"first_video_date", a.FirstVideoDate().value_or("")},
        {"first_video_highest_level", std::to_string(a.FirstVideoLevel())},
        {"highest_level", std::to_string(a.HighestLevel())},
        {"user_group", a.playerConfig},
        {"last_login_date", a.LoginTimeString()},
        {"current_gem", ItemCount(a, EItem::DIAMOND)},
        {"current_coin", ItemCount(a, EItem::COIN)},
        {"current_stars", std::to_string(a.allWeaponStars())},
        {"video_times", std::to_string(a.WatchVideoTimes())},
        {"days_played", std::to_string(a.DaysPlayed())},
    };
    Guarded("MSendUserData", [&] { SendUserData(&data, false); });
}

// The map is taken by value, so the common keys are added to this call's own copy and not to the
// caller's.
void MStatisticsModule::EventData(const std::string& event_type, qelto::QStatDict dataDict) {
    if (_mArchive) {
        auto& a = *_mArchive;
        dataDict.Set("highest_level", std::to_string(a.HighestLevel()));
        dataDict.Set("user_group", a.playerConfig);
        dataDict.Set("current_gem", ItemCount(a, EItem::DIAMOND));
        dataDict.Set("current_coin", ItemCount(a, EItem::COIN));
        dataDict.Set("current_stars", std::to_string(a.allWeaponStars()));
    }
    Guarded("EventData", [&] { SendEventData(event_type, dataDict); });
}

void MStatisticsModule::MSendEventData(const LevelEventMsg& message) {
    // The level time comes from the time module and not from the message, so send this while
    // startGameTime still holds the level's time. Without that module it is reported as 0.
    auto time = qelto::Q::Module<MTimeModule>();
    EventData("level", {
                           {"level_id", std::to_string(message.levelID)},
                           {"level_name", message.levelName},
                           {"current_level", std::to_string(_mArchive ? _mArchive->CurrentStage() : 0)},
                           {"entry_num", std::to_string(message.entryNum)},
                           {"level_time", FloatText(time ? time->startGameTime : 0.f)},
                           {"win_lose", std::to_string(message.winLose)},
                           {"shoot_times", std::to_string(message.shootTimes)},
                           {"suggest_stars", std::to_string(message.suggestStars)},
                       });
}

void MStatisticsModule::MSendADData(const std::string& adType, const std::string& adName) {
    EventData("ad", {{"ad_type", adType}, {"ad_name", adName}});
}

void MStatisticsModule::MSendFunnelData(const std::string& funnelName, int funnelNum) {
    // These two keys are in camel case, unlike the other events' keys; renaming them changes what
    // the receiver gets.
    EventData("funnel", {{"funnelName", funnelName}, {"funnelNum", std::to_string(funnelNum)}});
}

void MStatisticsModule::MSendPauseData(const std::string& buttonName) {
    EventData("pause", {{"pause_level", std::to_string(_mArchive ? _mArchive->CurrentStage() : 0)},
                        {"button_name", buttonName}});
}

void MStatisticsModule::MSendResourceData(const std::string& resourceEventname, int currencyId,
                                          const std::string& parameterName, int amount) {
    // Bypasses EventData, so of the common keys only highest_level is included, and it falls back
    // to 0 without a save.
    qelto::QStatDict data{
        {"highest_level", std::to_string(_mArchive ? _mArchive->HighestLevel() : 0)},
        {"currency_id", std::to_string(currencyId)},
        {"resource_event", resourceEventname},
        {"parameter", parameterName},
        {"amount", std::to_string(amount)},
    };
    Guarded("MSendResourceData", [&] { SendResourceData(data); });
}

}  // namespace archery
