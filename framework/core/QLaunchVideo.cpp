/*
 * Fits the launch clip to the screen and records when it has played through. OnFirstFrame checks
 * the clip, scales the player and subscribes to its loop event; the first event sets the
 * completion flag and destroys the game object, and OnDestroyed drops the subscription. Without a
 * usable clip the same flag is set at once, so nothing waits for a video that cannot play.
 */
#include "framework/core/QLaunchVideo.h"

#include "framework/core/QPlatform.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace qelto {

QREGISTER(QLaunchVideo);

void QLaunchVideo::OnFirstFrame() {
    auto player = _videoPlayer.lock();
    if (!platform::Alive(player) || !player->clip || player->clip->width <= 0 || player->clip->height <= 0) {
        platform::Log::Error("缺少 VideoClip……");
        _isVedioComplete = true;
        platform::GameObject::Destroy(gameObject());
        return;
    }
    const auto& clip = *player->clip;
    float scale = 1;
    const auto& device = QPlatform::Device();
    if (device.screenWidth > 0 && device.screenHeight > 0) {
        float widthRatio = static_cast<float>(device.screenWidth) / static_cast<float>(clip.width);
        // A 2400x1080 screen with a 1920x1080 clip gives 1.25 and 1, so scale is 1.25 and the
        // picture measures 2.4 by 1.35; both sides grow, which keeps the proportions.
        float heightRatio = static_cast<float>(device.screenHeight) / static_cast<float>(clip.height);
        // A screen wider than the clip: grow the picture until it covers the whole width.
        if (widthRatio > heightRatio) scale = widthRatio / heightRatio;
    }
    player->transform()->SetLocalScale(
        {clip.width / 1000.0f * scale, 1.0f * scale, clip.height / 1000.0f * scale});
    _cameraOrthographicSize = clip.height / 1000.0f * 0.5f * 10.0f;
    // Held weakly, so the player's event does not keep this component alive.
    std::weak_ptr<QLaunchVideo> self = std::static_pointer_cast<QLaunchVideo>(shared_from_this());
    _loopToken = player->loopPointReached.Add([self](platform::VideoPlayer* p) {
        if (auto video = self.lock(); platform::Alive(video)) video->VideoPlayerOnLoopPointReached(p);
    });
}

void QLaunchVideo::VideoPlayerOnLoopPointReached(platform::VideoPlayer*) {
    if (_isVedioComplete) return;
    _isVedioComplete = true;
    platform::GameObject::Destroy(gameObject());
    platform::Log::Info("启动视频播放完成……");
}

void QLaunchVideo::OnDestroyed() {
    if (auto player = _videoPlayer.lock(); player && _loopToken) player->loopPointReached.Remove(_loopToken);
    _loopToken = 0;
}

}  // namespace qelto
