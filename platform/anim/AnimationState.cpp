/*
 * Turns named animations into a pose over time. Update moves each track's current entry forward,
 * gathers events and completions, starts queued entries that are due, and calls listeners last;
 * Apply then writes the resulting pose into a skeleton. Replacing an entry either keeps it as the
 * source of a cross-fade or retires it, which leaves its animation in a reset list that the next
 * Apply works off. Apply moves no time itself, so a frame normally calls Update first. The
 * timelines hold bone and slot indices that fit only the skeleton data the state was built with.
 */
#include "platform/anim/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace platform {

namespace {

// SetAnimation and AddAnimation clamp to this range, which bounds how far TrackAt can grow the
// track list.
constexpr int kMaxTracks = 64;
// Beyond this many loops in one update (a huge step), the events of the skipped loops are not delivered.
constexpr float kMaxLoopsPerUpdate = 16;

// Index of the last key at or before t; -1 before the first.
template <class K>
int KeyAt(const std::vector<K>& keys, float t) {
    // The search finds the first key later than t and steps back one, so among keys of equal time
    // the last wins. With keys at 0, 0.5, 0.5 and 1, a t of 0.5 finds index 3 and returns 2.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const K& k) { return v < k.time; });
    return static_cast<int>(it - keys.begin()) - 1;
}

// Needs at least one key. Times before the first key hold its value, and times after the last hold
// the last. Between keys at 1 and 3 with values 10 and 20, t = 1.5 gives f = 0.25 and the value
// 12.5.
void Sample(const std::vector<CurveKey>& keys, float t, float& a, float& b) {
    int i = KeyAt(keys, t);
    if (i < 0) i = 0;
    const CurveKey& k = keys[i];
    if (k.stepped || i + 1 >= static_cast<int>(keys.size())) {
        a = k.a;
        b = k.b;
        return;
    }
    const CurveKey& n = keys[i + 1];
    float span = n.time - k.time;
    // Two keys at the same time would divide by zero; the later one is taken instead.
    float f = span > 0 ? Clamp01((t - k.time) / span) : 1.f;
    a = k.a + (n.a - k.a) * f;
    b = k.b + (n.b - k.b) * f;
}

// Follows the same rules as Sample, blending the four channels separately, and also needs at least
// one key.
Color SampleColor(const std::vector<ColorKey>& keys, float t) {
    int i = std::max(0, KeyAt(keys, t));
    const ColorKey& k = keys[i];
    if (k.stepped || i + 1 >= static_cast<int>(keys.size())) return k.color;
    const ColorKey& n = keys[i + 1];
    float span = n.time - k.time;
    float f = span > 0 ? Clamp01((t - k.time) / span) : 1.f;
    return {k.color.r + (n.color.r - k.color.r) * f, k.color.g + (n.color.g - k.color.g) * f,
            k.color.b + (n.color.b - k.color.b) * f, k.color.a + (n.color.a - k.color.a) * f};
}

float Mix(float from, float to, float alpha) {
    return alpha >= 1 ? to : from + (to - from) * alpha;
}

float MixAngle(float from, float to, float alpha) {
    if (alpha >= 1) return to;
    // Turns the short way round. From 350 to 10 the plain difference is -340, which the remainder
    // makes 20, so half way gives 360 rather than 180.
    float diff = std::remainder(to - from, 360.f);
    return from + diff * alpha;
}

// Blends from the values already in the skeleton, which is how higher tracks layer over lower
// ones. Keys are relative to the setup pose: rotation and translation are added to it, scale is
// multiplied, so a setup scale of 2 with a key of 1.5 gives 3.
void ApplyAnimation(const AnimationData& anim, Skeleton& s, float t, float alpha) {
    if (!(alpha > 0)) return;
    for (const auto& tl : anim.bones) {
        Bone& b = s.bones()[tl.bone];
        const BoneData& d = b.data();
        float va = 0, vb = 0;
        Sample(tl.keys, t, va, vb);
        switch (tl.kind) {
            case BoneTimeline::Kind::Rotate:
                b.rotation = MixAngle(b.rotation, d.rotation + va, alpha);
                break;
            case BoneTimeline::Kind::Translate:
                b.x = Mix(b.x, d.x + va, alpha);
                b.y = Mix(b.y, d.y + vb, alpha);
                break;
            case BoneTimeline::Kind::Scale:
                b.scaleX = Mix(b.scaleX, d.scaleX * va, alpha);
                b.scaleY = Mix(b.scaleY, d.scaleY * vb, alpha);
                break;
        }
    }
    for (const auto& tl : anim.slots) {
        Slot& slot = s.slots()[tl.slot];
        // An attachment switches when the fade is half way.
        if (!tl.attachments.empty() && alpha >= 0.5f) {
            int i = KeyAt(tl.attachments, t);
            // Before its first key the timeline leaves the attachment as it is.
            if (i >= 0) slot.attachment = s.GetAttachment(tl.slot, tl.attachments[i].name);
        }
        if (!tl.colors.empty()) {
            Color c = SampleColor(tl.colors, t);
            slot.color = {Mix(slot.color.r, c.r, alpha), Mix(slot.color.g, c.g, alpha),
                          Mix(slot.color.b, c.b, alpha), Mix(slot.color.a, c.a, alpha)};
        }
    }
}

// Puts what the animation keys back to the setup pose.
void ResetKeyed(const AnimationData& anim, Skeleton& s) {
    // Only properties with a timeline are reset, so anything else set on the skeleton is kept.
    for (const auto& tl : anim.bones) {
        Bone& b = s.bones()[tl.bone];
        const BoneData& d = b.data();
        switch (tl.kind) {
            case BoneTimeline::Kind::Rotate:
                b.rotation = d.rotation;
                break;
            case BoneTimeline::Kind::Translate:
                b.x = d.x;
                b.y = d.y;
                break;
            case BoneTimeline::Kind::Scale:
                b.scaleX = d.scaleX;
                b.scaleY = d.scaleY;
                break;
        }
    }
    for (const auto& tl : anim.slots) {
        Slot& slot = s.slots()[tl.slot];
        if (!tl.attachments.empty()) slot.attachment = s.GetAttachment(tl.slot, slot.data().attachment);
        if (!tl.colors.empty()) slot.color = slot.data().color;
    }
}

}  // namespace

// Keys that are jumped over raise no events, because Advance looks only at the span it adds
// itself.
void TrackEntry::SetTrackTime(float t) {
    if (std::isfinite(t)) trackTime_ = std::max(0.f, t);
}

// With a duration of 2 and a track time of 5, a looping entry is at 1 and any other is held at 2.
// A looping entry at an exact multiple is back at 0.
float TrackEntry::animationTime() const {
    float d = duration();
    if (!(d > 0)) return 0;
    if (loop_) return std::fmod(trackTime_, d);
    return std::min(trackTime_, d);
}

void TrackEntry::SetTimeScale(float s) {
    if (std::isfinite(s)) timeScale_ = s;
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// Growing the vector may move its elements, so a Track reference must not be held across a call
// for a higher index.
AnimationState::Track& AnimationState::TrackAt(int track) {
    if (static_cast<int>(tracks_.size()) <= track) tracks_.resize(track + 1);
    return tracks_[track];
}

// Never returns null: an unknown name gives an entry without an animation, so callers can attach
// listeners without a check.
std::shared_ptr<TrackEntry> AnimationState::NewEntry(int track, std::string_view name, bool loop) {
    auto e = std::make_shared<TrackEntry>();
    e->name_ = std::string(name);
    e->track_ = track;
    e->loop_ = loop;
    e->animation_ = data_ ? data_->FindAnimation(name) : nullptr;
    if (!e->animation_)
        Log::Warning("skeleton " + (data_ ? data_->name() : std::string("(none)")) + ": no animation \"" +
                     std::string(name) + "\"; its entry completes at once");
    return e;
}

// Also follows the entry's fade source, since both have written to the skeleton. The stored
// pointers stay valid because the state shares ownership of the skeleton data.
void AnimationState::Retire(const std::shared_ptr<TrackEntry>& entry) {
    if (!entry) return;
    if (entry->animation_) resets_.push_back(entry->animation_);
    if (entry->mixingFrom_) {
        Retire(entry->mixingFrom_);
        entry->mixingFrom_.reset();
    }
}

void AnimationState::Start(int track, std::shared_ptr<TrackEntry> entry) {
    Track& t = TrackAt(track);
    if (auto old = t.current) {
        float mix = old->animation_ && entry->animation_ ? GetMix(old->name_, entry->name_) : 0.f;
        if (mix > 0) {
            // Keeps the fade chain one entry deep. If C starts while B is still fading in from A,
            // C fades from B and A's properties are reset at the next Apply.
            if (old->mixingFrom_) {
                Retire(old->mixingFrom_);
                old->mixingFrom_.reset();
            }
            entry->mixingFrom_ = old;
            entry->mixDuration_ = mix;
            entry->mixTime_ = 0;
        } else {
            Retire(old);
        }
    }
    t.current = std::move(entry);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    if (track < 0 || track >= kMaxTracks) {
        Log::Warning("skeleton: no track " + std::to_string(track) + " (0 to 63)");
        track = std::clamp(track, 0, kMaxTracks - 1);
    }
    auto entry = NewEntry(track, name, loop);
    // Dropped queue entries never posed anything, so they need no reset.
    TrackAt(track).queue.clear();
    Start(track, entry);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, std::string_view name, bool loop,
                                                         float delay) {
    if (track < 0 || track >= kMaxTracks) {
        Log::Warning("skeleton: no track " + std::to_string(track) + " (0 to 63)");
        track = std::clamp(track, 0, kMaxTracks - 1);
    }
    Track& t = TrackAt(track);
    auto entry = NewEntry(track, name, loop);
    // On an empty track the entry starts at once and its delay is ignored.
    if (!t.current) {
        Start(track, entry);
        return entry;
    }
    // A negative or non-finite delay becomes 0, which means waiting for the current entry to
    // complete.
    entry->delay_ = std::isfinite(delay) ? std::max(0.f, delay) : 0.f;
    t.queue.push_back(entry);
    return entry;
}

// The emptied track keeps its place, so trackCount does not shrink.
void AnimationState::ClearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
    Track& t = tracks_[track];
    Retire(t.current);
    t.current.reset();
    t.queue.clear();
}

void AnimationState::ClearTracks() {
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) ClearTrack(i);
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[track].current;
}

void AnimationState::SetTimeScale(float s) {
    if (std::isfinite(s)) timeScale_ = s;
}

void AnimationState::SetDefaultMix(float seconds) {
    if (std::isfinite(seconds)) defaultMix_ = std::max(0.f, seconds);
}

// The pair is ordered: a mix from walk to run says nothing about run to walk. Storing 0 turns the
// default mix off for that pair.
void AnimationState::SetMix(std::string_view from, std::string_view to, float seconds) {
    if (!std::isfinite(seconds)) return;
    for (auto& [pair, s] : mixes_)
        if (pair.first == from && pair.second == to) {
            s = std::max(0.f, seconds);
            return;
        }
    mixes_.push_back({{std::string(from), std::string(to)}, std::max(0.f, seconds)});
}

float AnimationState::GetMix(std::string_view from, std::string_view to) const {
    for (const auto& [pair, s] : mixes_)
        if (pair.first == from && pair.second == to) return s;
    return defaultMix_;
}

// Only queues what happened in pending_ and calls no listener, so the tracks cannot change while
// Update walks them.
void AnimationState::Advance(TrackEntry& e, float dt) {
    const float d = e.duration();
    const float prev = e.trackTime_;
    if (dt > 0) e.trackTime_ += dt;
    const float now = e.trackTime_;
    const bool first = !e.started_;
    e.started_ = true;
    auto self = e.shared_from_this();
    if (!(d > 0)) {
        // Nothing to play (a missing or empty animation): its events and completion come at the first update.
        if (e.completions_ == 0) {
            if (e.animation_)
                for (const auto& k : e.animation_->events)
                    pending_.push_back({self, &data_->events()[k.event]});
            e.completions_ = 1;
            pending_.push_back({self, nullptr});
        }
        return;
    }
    // The first advance is handled even with no time passed, so a key at 0 is not missed when the
    // step is 0.
    if (e.animation_ && !e.animation_->events.empty() && (now > prev || first)) {
        const auto& keys = e.animation_->events;
        // Windows of animation time (lo, hi]; a key at 0 fires when the entry first plays it.
        auto fire = [&](float lo, float hi, bool fromStart) {
            for (const auto& k : keys)
                if ((k.time > lo || (fromStart && k.time == lo)) && k.time <= hi)
                    pending_.push_back({self, &data_->events()[k.event]});
        };
        if (!e.loop_) {
            if (prev < d || first) fire(std::min(prev, d), std::min(now, d), first);
        } else if ((now - prev) / d <= kMaxLoopsPerUpdate) {
            float start = prev;
            bool fromStart = first;
            // Splits the step at loop ends. With a duration of 1, going from 0.8 to 2.3 checks 0.8
            // to 1, then 0 to 1, then 0 to 0.3.
            while (start < now || fromStart) {
                float loopStart = std::floor(start / d) * d;
                float end = std::min(now, loopStart + d);
                // A later loop's keys at 0 fire as the loop begins.
                fire(start - loopStart, end - loopStart, fromStart || (start == loopStart && start > 0));
                fromStart = false;
                // Ends the walk when no time was covered, as in a first update with a step of 0,
                // where it would otherwise not advance.
                if (end <= start) break;
                start = end;
            }
        }
    }
    bool completed = e.loop_ ? std::floor(now / d) > std::floor(prev / d) : prev < d && now >= d;
    if (completed) {
        ++e.completions_;
        pending_.push_back({self, nullptr});
    }
}

void AnimationState::Update(float deltaTime) {
    // A bad step counts as 0 rather than returning early, so entries of no length still complete.
    if (!std::isfinite(deltaTime) || deltaTime < 0) deltaTime = 0;
    const float scaled = deltaTime * timeScale_;
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) {
        Track& t = tracks_[i];
        if (!t.current) continue;
        TrackEntry& e = *t.current;
        Advance(e, scaled * e.timeScale_);
        // The outgoing entry only has its time moved on, without Advance, so it raises no events
        // or completions while it fades.
        if (auto& from = e.mixingFrom_) {
            if (scaled > 0) from->trackTime_ += scaled * from->timeScale_;
            if (scaled > 0) e.mixTime_ += scaled;
            if (e.mixTime_ >= e.mixDuration_) from.reset();
        }
        if (!t.queue.empty()) {
            auto next = t.queue.front();
            bool due = next->delay_ > 0 ? e.trackTime_ >= next->delay_ : e.completions_ > 0;
            if (due) {
                // The time past the due point is carried over: with a delay of 0.5 and a track
                // time of 0.6, the next entry begins at 0.1. It is worked out before Start, which
                // may release the entry that e refers to.
                float over = next->delay_ > 0
                                 ? e.trackTime_ - next->delay_
                                 : e.trackTime_ - e.duration() * static_cast<float>(e.completions_);
                t.queue.pop_front();
                Start(i, next);
                next->SetTrackTime(std::max(0.f, over));
            }
        }
    }
    // Delivered after the walk: listeners may change the tracks.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending) {
        if (p.event) {
            p.entry->onEvent.Raise(*p.entry, *p.event);
            onEvent.Raise(*p.entry, *p.event);
        } else {
            p.entry->onComplete.Raise(*p.entry);
            onComplete.Raise(*p.entry);
        }
    }
}

void AnimationState::Apply(Skeleton& skeleton) {
    // Compares the data object itself, because the same indices in other skeleton data could mean
    // other bones or be out of range.
    if (skeleton.data() != data_) return;
    // Resets come before posing; done later, they would wipe out what the new animations write.
    for (const auto* a : resets_) ResetKeyed(*a, skeleton);
    resets_.clear();
    for (auto& t : tracks_) {
        const TrackEntry* e = t.current.get();
        if (!e) continue;
        const TrackEntry* from = e->mixingFrom_.get();
        if (from && from->animation_) {
            float alpha = e->mixDuration_ > 0 ? Clamp01(e->mixTime_ / e->mixDuration_) : 1.f;
            // Without this reset the outgoing animation would blend from last frame's result. With
            // a mix of 0.4 at time 0.1, alpha is 0.25: for a setup x of 0, an outgoing 40 gives
            // 30, and an incoming 80 then moves it a quarter of the way, to 42.5.
            ResetKeyed(*from->animation_, skeleton);
            ApplyAnimation(*from->animation_, skeleton, from->animationTime(), 1 - alpha);
            if (e->animation_) ApplyAnimation(*e->animation_, skeleton, e->animationTime(), alpha);
        } else if (e->animation_) {
            ApplyAnimation(*e->animation_, skeleton, e->animationTime(), 1);
        }
    }
}

}  // namespace platform
