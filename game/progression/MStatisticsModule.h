#pragma once
// The game's statistics: events ("level", "ad", "funnel", "pause") with the game's common keys, resource
// movements and the player's user properties, handed to the framework's uploader. All values are read when
// sent; misuse reported by the uploader is logged, never thrown to the game.
#include <memory>
#include <string>

#include "framework/services/QStatisticsModule.h"

namespace archery {

class LevelEventMsg;
class MArchive;

class MStatisticsModule : public qelto::QStatisticsModule {
    QTYPE(MStatisticsModule, qelto::QStatisticsModule)
public:
    void Initialize() override;

    // The ten user properties, as one map.
    void MSendUserData();
    // Appends the common keys (highest_level, user_group, current_gem, current_coin, current_stars) and
    // sends the event.
    void EventData(const std::string& event_type, qelto::QStatDict dataDict);
    void MSendEventData(const LevelEventMsg& message);
    void MSendADData(const std::string& adType, const std::string& adName);
    void MSendFunnelData(const std::string& funnelName, int funnelNum);
    void MSendPauseData(const std::string& buttonName);
    // One resource record: highest_level, currency_id, resource_event, parameter, amount.
    void MSendResourceData(const std::string& resourceEventname, int currencyId,
                           const std::string& parameterName, int amount);

    // The level time as the platform writes a single-precision number: '.' as the decimal point whatever
    // the locale, at most 7 significant digits, no trailing zeros ("0" for zero).
    static std::string FloatText(float value);

    const std::shared_ptr<MArchive>& mArchive() const { return _mArchive; }

private:
    std::shared_ptr<MArchive> _mArchive;
};

}  // namespace archery
