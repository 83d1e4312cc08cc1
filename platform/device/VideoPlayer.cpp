/*
 * Keeps a play position that advances by unscaled frame time and raises the loop-point notice when
 * the clip's length is reached.
 */
#include "platform/device/VideoPlayer.h"

#include "platform/core/Time.h"

namespace platform {

QREGISTER(VideoPlayer);

void VideoPlayer::Play() {
    if (!clip) return;
    playing_ = true;
}

void VideoPlayer::Pause() {
    playing_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    time_ = 0;
}

void VideoPlayer::OnFirstFrame() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnFrame() {
    if (!playing_ || !clip) return;
    time_ += Time::unscaledDeltaTime();
    // The small tolerance lets summed frame steps that land just under the length still finish.
    if (time_ + 1e-9 < clip->length) return;
    if (isLooping) {
        time_ = 0;
    } else {
        playing_ = false;
        time_ = clip->length;
    }
    loopPointReached(this);
}

void VideoPlayer::OnDisabled() {
    playing_ = false;
}

}  // namespace platform
