#pragma once
// The game's module for video ads: rewarded videos that screens offer for a reward, and the full-screen
// video between levels. Screens load their offer when they open and show it from their button; the reward
// callback runs when the player closes the video.
#include <functional>
#include <memory>
#include <optional>

#include "framework/core/QModule.h"
#include "game/bridges/TTadSDKUtil.h"
#include "game/progression/ProgressionTypes.h"

namespace archery {

class MTTsdkModule : public qelto::QModule {
    QTYPE(MTTsdkModule, qelto::QModule)
public:
    using Action = std::function<void()>;

    void Initialize() override;
    void DoDestroy() override;

    // Loads the full-screen video (once, at launch completion).
    void InitAllAD();
    void LoadVideoAd(int videoState, Action action, std::optional<AdMsg> adMsg);
    void ShowVideo(int videoState);
    // Always true: screens show whatever the wrapper holds (a video not ready only logs).
    bool HasVedioComplete(int videoState) const;
    // Shows the loaded full-screen video, restarting the feature's show cool-down once the video is on
    // screen; then, shown or not, requests the next one.
    void ShowFullScreenVideoAd(EFunction eFunction);

    std::shared_ptr<TTadSDKUtil> sdkUtil;
};

}  // namespace archery
