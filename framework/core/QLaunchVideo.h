#pragma once
// The optional launch video under the entry object: start-up waits until it has played.
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/device/VideoPlayer.h"

namespace qelto {

class QLaunchVideo : public platform::Component {
    QTYPE(QLaunchVideo, platform::Component)
public:
    bool isVedioComplete() const { return _isVedioComplete; }
    // The orthographic size worked out for the video camera (set once the camera is there).
    float cameraOrthographicSize() const { return _cameraOrthographicSize; }

    void VisitFields(platform::FieldVisitor& v) override { v("_videoPlayer", _videoPlayer); }
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    void VideoPlayerOnLoopPointReached(platform::VideoPlayer* player);

    bool _isVedioComplete = false;
    std::weak_ptr<platform::VideoPlayer> _videoPlayer;
    float _cameraOrthographicSize = 0;
    std::uint64_t _loopToken = 0;
};

}  // namespace qelto
