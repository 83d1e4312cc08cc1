#pragma once
// A screen's rewarded-video offer: loaded when the screen opens, shown from its button, the click reported
// to the native bridge with the purpose and label of the load.
#include <functional>
#include <memory>

#include "framework/core/Q.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"

namespace archery {

// Runs `reward` on the panel while it lives, when the player closes the video.
template <class P>
void LoadVideoOffer(VideoState purpose, const char* label, const std::shared_ptr<P>& panel,
                    void (P::*reward)()) {
    auto ads = qelto::Q::Module<MTTsdkModule>();
    if (!ads) return;
    ads->LoadVideoAd(
        static_cast<int>(purpose),
        [self = std::weak_ptr<P>(panel), reward] {
            if (auto p = self.lock()) ((*p).*reward)();
        },
        AdMsg(AdPosTypeName(AdPosType::MultiReward), label));
}

inline void ShowVideoOffer(VideoState purpose, const char* label) {
    auto ads = qelto::Q::Module<MTTsdkModule>();
    if (!ads) return;
    if (ads->HasVedioComplete(static_cast<int>(purpose))) ads->ShowVideo(static_cast<int>(purpose));
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnAdButtonClick(AdTypeName(AdType::RewardVideo), AdPosTypeName(AdPosType::MultiReward),
                                 label);
}

}  // namespace archery
