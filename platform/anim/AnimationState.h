#pragma once
// Plays skeleton animations on tracks. Each track has a current entry and a queue; higher tracks apply over
// lower ones. Setting an animation replaces the track's current entry (cross-fading from it over the mix
// duration, when one is set for the pair or by default) and drops its queue.
//
// Completion: a looping entry completes at the end of every loop, another once, when it reaches its end (it
// then holds its last pose until replaced or cleared). Completions and animation events are gathered while
// the state updates and delivered after it, first to the entry's listeners, then to the state's; listeners
// may set, queue and clear animations freely. A name the skeleton lacks is a warning and gives an entry of no
// length that completes at its first update (once, looping or not), so nobody waits on it for ever.
//
// Properties an entry keyed go back to the setup pose when it is replaced without a mix or cleared.
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/Skeleton.h"
#include "platform/core/Event.h"

namespace platform {

class AnimationState;

class TrackEntry : public std::enable_shared_from_this<TrackEntry> {
public:
    const std::string& animationName() const { return name_; }
    // Null for a name the skeleton lacks.
    const AnimationData* animation() const { return animation_; }
    int trackIndex() const { return track_; }
    bool loop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }
    // Seconds played (after the entry's time scale); settable, e.g. to carry on where another entry was.
    float trackTime() const { return trackTime_; }
    void SetTrackTime(float t);
    // Where in the animation the entry is: the track time, wrapped when looping, held at the end otherwise.
    float animationTime() const;
    float duration() const { return animation_ ? animation_->duration : 0.f; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s);
    // The cross-fade from the entry it replaced (0: none).
    float mixDuration() const { return mixDuration_; }
    // Times it has completed so far.
    int completions() const { return completions_; }
    // For a queued entry: seconds after the previous entry started (0: when it first completes).
    float delay() const { return delay_; }

    Event<TrackEntry&> onComplete;
    Event<TrackEntry&, const EventData&> onEvent;

private:
    friend class AnimationState;
    std::string name_;
    const AnimationData* animation_ = nullptr;
    int track_ = 0;
    bool loop_ = false;
    float trackTime_ = 0;
    float timeScale_ = 1;
    float mixDuration_ = 0;
    float mixTime_ = 0;
    float delay_ = 0;
    int completions_ = 0;
    bool started_ = false;  // has been advanced once (keys at time 0 fired)
    std::shared_ptr<TrackEntry> mixingFrom_;
};

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    const std::shared_ptr<const SkeletonData>& data() const { return data_; }

    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
    // Plays after the track's last entry (now when the track is empty).
    std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view name, bool loop, float delay = 0);
    void ClearTrack(int track);
    void ClearTracks();
    // Null when the track plays nothing.
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    int trackCount() const { return static_cast<int>(tracks_.size()); }

    // Multiplies every entry's time (0 freezes the state).
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s);
    // Cross-fade seconds between any two animations, and for one pair.
    float defaultMix() const { return defaultMix_; }
    void SetDefaultMix(float seconds);
    void SetMix(std::string_view from, std::string_view to, float seconds);
    float GetMix(std::string_view from, std::string_view to) const;

    // Advances the entries and delivers what happened (see the top of this file).
    void Update(float deltaTime);
    // Poses the skeleton's local values (not its world transform).
    void Apply(Skeleton& skeleton);

    Event<TrackEntry&> onComplete;
    Event<TrackEntry&, const EventData&> onEvent;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
    };
    struct Pending {
        std::shared_ptr<TrackEntry> entry;
        const EventData* event = nullptr;  // null: a completion
    };
    std::shared_ptr<TrackEntry> NewEntry(int track, std::string_view name, bool loop);
    void Start(int track, std::shared_ptr<TrackEntry> entry);
    void Retire(const std::shared_ptr<TrackEntry>& entry);
    void Advance(TrackEntry& e, float dt);
    Track& TrackAt(int track);

    std::shared_ptr<const SkeletonData> data_;
    std::vector<Track> tracks_;
    float timeScale_ = 1;
    float defaultMix_ = 0;
    std::vector<std::pair<std::pair<std::string, std::string>, float>> mixes_;
    std::vector<Pending> pending_;
    std::vector<const AnimationData*> resets_;  // keyed properties to put back at the next Apply
};

}  // namespace platform
