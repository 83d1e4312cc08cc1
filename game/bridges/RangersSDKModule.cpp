/*
 * Turns each reported fact into one call on a Java object, with the Java method's name and the
 * arguments in order. Init must run first: it creates the object, and until then Forward logs a
 * warning and drops the fact instead of queueing it. The public reporting methods keep no state of
 * their own and all go through Forward.
 */
#include "game/bridges/RangersSDKModule.h"

#include "platform/core/Log.h"

namespace archery {

QREGISTER(RangersSDKModule);

// A repeated call returns early once the object is valid; if creating it failed, the next call
// tries again.
void RangersSDKModule::Init() {
    if (_rangersSDK.valid()) return;
    _rangersSDK = platform::JavaObject(kBridgeClass);
    _activity = platform::JavaClass(kPlayerClass).GetStaticObject("currentActivity");
}

// The definition can stay out of the header because the template is private and used only by the
// methods below.
template <class... A>
void RangersSDKModule::Forward(const char* method, A&&... args) {
    if (!_rangersSDK.valid()) {
        platform::Log::Warning(std::string("RangersSDKModule: no native bridge object yet; ") + method +
                               " is dropped");
        return;
    }
    _rangersSDK.Call(method, std::forward<A>(args)...);
}

// CoinCount must stay 64-bit: the C++ type decides the Java type, so an int here would arrive as
// Integer, not Long.
void RangersSDKModule::OnInitInfo(int weaponLevel, std::int64_t CoinCount, const std::string& levelConfig) {
    Forward("OnInitInfo", weaponLevel, CoinCount, levelConfig);
}

void RangersSDKModule::OnAdShow(const std::string& ad_type, const std::string& ad_position_type,
                                const std::string& ad_position) {
    Forward("OnAdShow", ad_type, ad_position_type, ad_position);
}

void RangersSDKModule::OnAdButtonClick(const std::string& ad_type, const std::string& ad_position_type,
                                       const std::string& ad_position) {
    Forward("OnAdButtonClick", ad_type, ad_position_type, ad_position);
    platform::Log::Info("调用java端的OnAdButtonClick");
}

void RangersSDKModule::OnAdEnd(const std::string& ad_type, const std::string& ad_position_type,
                               const std::string& ad_position, const std::string& result) {
    // The Java name differs from this method's, so renaming either side must not "align" the
    // string.
    Forward("OnAdShowEnd", ad_type, ad_position_type, ad_position, result);
}

void RangersSDKModule::OnGameStart(const std::string& levelId) {
    Forward("OnGameStart", levelId);
}

void RangersSDKModule::OnGameEnd(const std::string& levelId, const std::string& result, int duration) {
    Forward("OnGameEnd", levelId, result, duration);
}

void RangersSDKModule::OnGetCoins(const std::string& cointype, const std::string& method, int coin_num) {
    Forward("OnGetCoins", cointype, method, coin_num);
}

void RangersSDKModule::OnCostCoins(const std::string& cointype, const std::string& method, int coin_num) {
    Forward("OnCostCoins", cointype, method, coin_num);
}

void RangersSDKModule::OnForgeWeapon(int getExp, const std::string& method, int level, int afterLevel) {
    Forward("OnForgeWeapon", getExp, method, level, afterLevel);
    platform::Log::Info("调用java端的OnForgeWeapon");
}

}  // namespace archery
