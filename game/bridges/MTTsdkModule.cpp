#include "game/bridges/MTTsdkModule.h"

#include <utility>

#include "framework/core/Q.h"
#include "game/progression/MOpenModule.h"
#include "platform/core/Log.h"

namespace archery {

QREGISTER(MTTsdkModule);

void MTTsdkModule::Initialize() {
    QModule::Initialize();
    sdkUtil = std::make_shared<TTadSDKUtil>();
}

void MTTsdkModule::DoDestroy() {
    QModule::DoDestroy();
    // Listeners still held by the SDK find the wrapper gone and do nothing.
    sdkUtil = nullptr;
}

void MTTsdkModule::InitAllAD() {
    if (sdkUtil) sdkUtil->LoadFullScreenVideoAd();
}

void MTTsdkModule::LoadVideoAd(int videoState, Action action, std::optional<AdMsg> adMsg) {
    if (sdkUtil) sdkUtil->LoadRewardAd(videoState, std::move(action), std::move(adMsg));
}

void MTTsdkModule::ShowVideo(int videoState) {
    if (sdkUtil) sdkUtil->ShowRewardAd(videoState);
}

bool MTTsdkModule::HasVedioComplete(int) const {
    return true;
}

void MTTsdkModule::ShowFullScreenVideoAd(EFunction eFunction) {
    if (!sdkUtil) return;
    // Only a video that reached the screen restarts the cool-down; a show that never plays leaves it run out.
    sdkUtil->ShowFullScreenVideoAd([eFunction] {
        if (auto open = qelto::Q::Module<MOpenModule>())
            open->InitShowCD(eFunction);
        else
            platform::Log::Warning("MTTsdkModule: no unlock module; the show cool-down of " +
                                   FunctionName(eFunction) + " is not restarted");
    });
    sdkUtil->LoadFullScreenVideoAd();
}

}  // namespace archery
