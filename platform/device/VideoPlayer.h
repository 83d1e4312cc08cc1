#pragma once
// A video player stand-in: no pictures, only the timing. A clip has a size and a length; playing lasts the
// clip's length in unscaled frame time, then the loop-point notice is raised (and a looping player starts
// over). Templates set the clip and the flags.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/io/Fields.h"

namespace platform {

class VideoClip : public Record {
    QTYPE(VideoClip, Record)
public:
    std::string name;
    int width = 0;
    int height = 0;
    double length = 0;  // seconds

    void VisitFields(FieldVisitor& v) override {
        v("name", name);
        v("width", width);
        v("height", height);
        v("length", length);
    }
};

class VideoPlayer : public Component {
    QTYPE(VideoPlayer, Component)
public:
    std::shared_ptr<VideoClip> clip;
    bool playOnAwake = true;
    bool isLooping = false;

    // Raised from the frame pass once a play-through reaches the end of the clip.
    Event<VideoPlayer*> loopPointReached;

    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds into the clip.
    double time() const { return time_; }

    void VisitFields(FieldVisitor& v) override {
        v("clip", clip);
        v("playOnAwake", playOnAwake);
        v("isLooping", isLooping);
    }
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    bool playing_ = false;
    double time_ = 0;
};

}  // namespace platform
