#pragma once
// Forwards a small set of facts at once to the app's native analytics bridge, the Java class
// com.tarnwick.nubo.RangersSDK: one method call per fact, no result. Argument types are Java's: Integer for
// int, Long for the coin count, String for text.
#include <cstdint>
#include <string>

#include "framework/core/QModule.h"
#include "platform/device/NativeBridge.h"

namespace archery {

class RangersSDKModule : public qelto::QModule {
    QTYPE(RangersSDKModule, qelto::QModule)
public:
    static constexpr const char* kBridgeClass = "com.tarnwick.nubo.RangersSDK";
    // The engine's Java player class, whose static field holds the running activity.
    static constexpr const char* kPlayerClass = "com.tarnwick.nubo.EnginePlayer";

    // Makes the bridge object (once per entry; the first step of launch completion).
    void Init();

    void OnInitInfo(int weaponLevel, std::int64_t CoinCount, const std::string& levelConfig);
    void OnAdShow(const std::string& ad_type, const std::string& ad_position_type,
                  const std::string& ad_position);
    void OnAdButtonClick(const std::string& ad_type, const std::string& ad_position_type,
                         const std::string& ad_position);
    // Calls the Java method OnAdShowEnd.
    void OnAdEnd(const std::string& ad_type, const std::string& ad_position_type,
                 const std::string& ad_position, const std::string& result);
    void OnGameStart(const std::string& levelId);
    void OnGameEnd(const std::string& levelId, const std::string& result, int duration);
    void OnGetCoins(const std::string& cointype, const std::string& method, int coin_num);
    void OnCostCoins(const std::string& cointype, const std::string& method, int coin_num);
    void OnForgeWeapon(int getExp, const std::string& method, int level, int afterLevel);

    const platform::JavaObject& rangersSDK() const { return _rangersSDK; }

private:
    // A call before Init has no object to go to: logged, dropped.
    template <class... A>
    void Forward(const char* method, A&&... args);

    platform::JavaObject _rangersSDK;
    platform::JavaObject _activity;
};

}  // namespace archery
