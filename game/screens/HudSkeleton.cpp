#include "game/screens/HudSkeleton.h"

#include "platform/anim/SkeletonComponents.h"
#include "platform/anim/SkeletonData.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace archery {

namespace {

// Stops at the first absent animation and names only that one in `missing`; an empty `needed`
// passes.
bool HasAnimations(const platform::SkeletonData& data, const std::vector<std::string>& needed,
                   std::string& missing) {
    for (const auto& name : needed)
        if (!data.FindAnimation(name)) {
            missing = "no animation \"" + name + "\"";
            return false;
        }
    return true;
}

}  // namespace

// A track entry can outlive this object with a callback that holds `this`, so the flag is lowered
// for it. The tween is killed because it holds the caller's completion.
HudSkeleton::~HudSkeleton() {
    *_alive = false;
    KillStandIn();
}

bool HudSkeleton::Bind(platform::RectTransform* holder, const std::string& skeletonPath,
                       const std::vector<std::string>& needed, std::string& missing) {
    missing.clear();
    // Dropped before any early return, so a failed second Bind cannot leave Play on the graphic of
    // the first.
    _graphic.reset();
    _standIn.reset();
    if (!holder || !holder->gameObject()) {
        _holder.reset();
        missing = "no holder";
        return false;
    }
    auto go = std::static_pointer_cast<platform::GameObject>(holder->gameObject()->shared_from_this());
    _holder = go;
    if (auto* child = holder->Find(kStandInName))
        _standIn = child->gameObject()->GetComponentShared<platform::Image>();

    auto graphic = go->GetComponentShared<platform::SkeletonGraphic>();
    std::shared_ptr<const platform::SkeletonData> data;
    // A skeleton already on the holder wins over `skeletonPath`, which is then not even looked up.
    if (graphic && graphic->skeleton()) {
        data = graphic->skeleton()->data();
    } else if (skeletonPath.empty()) {
        missing = "no skeleton named";
    } else if (!(data = platform::SkeletonData::Resolve(skeletonPath))) {
        missing = "no skeleton \"" + skeletonPath + "\"";
    }
    // Without data `missing` is already set and the || skips the animation test, so the first
    // reason is kept.
    if (!data || !HasAnimations(*data, needed, missing)) {
        if (graphic) graphic->SetEnabled(false);
        if (auto image = _standIn.lock()) image->gameObject()->SetActive(true);
        return false;
    }
    if (!graphic) {
        graphic = go->AddComponent<platform::SkeletonGraphic>();
        // Only a graphic added here stops taking raycasts; one that was already on the holder
        // keeps its setting.
        graphic->SetRaycastTarget(false);
    }
    if (!graphic->skeleton()) graphic->SetSkeletonData(data);
    _graphic = graphic;
    if (auto image = _standIn.lock()) image->gameObject()->SetActive(false);
    return true;
}

bool HudSkeleton::usesSkeleton() const {
    auto graphic = _graphic.lock();
    return graphic && graphic->skeleton();
}

platform::GameObject* HudSkeleton::gameObject() const {
    auto go = _holder.lock();
    // A locked pointer is not enough: the object may be destroyed while something still holds a
    // reference to it.
    return platform::Alive(go) ? go.get() : nullptr;
}

void HudSkeleton::SetActive(bool on) {
    if (auto* go = gameObject()) go->SetActive(on);
}

bool HudSkeleton::active() const {
    auto* go = gameObject();
    return go && go->activeSelf();
}

void HudSkeleton::ClearTracks() {
    // Raised before the tracks are cleared, so a completion still under way finds another number
    // and does nothing.
    ++_play;
    _current.clear();
    KillStandIn();
    if (auto graphic = _graphic.lock(); graphic && graphic->state()) graphic->state()->ClearTracks();
}

void HudSkeleton::Play(const std::string& name, std::function<void()> onComplete) {
    // The number of this run is copied into the callback; a later Play or ClearTracks makes the
    // two differ.
    const int play = ++_play;
    _current = name;
    auto graphic = _graphic.lock();
    if (!graphic || !graphic->state()) {
        PlayStandIn(name, std::move(onComplete));
        return;
    }
    auto entry = graphic->state()->SetAnimation(0, name, false);
    if (!entry || !onComplete) return;
    std::weak_ptr<bool> alive = _alive;
    // `alive` is tested before _play is read, since `this` may be gone by then.
    entry->onComplete.Add([this, alive, play, done = std::move(onComplete)](platform::TrackEntry&) {
        auto on = alive.lock();
        if (!on || !*on || play != _play) return;
        // Once: a completed entry that stays on the track completes again only when looped.
        ++_play;
        // Runs last, as the callback may start the next animation or destroy this object.
        done();
    });
}

void HudSkeleton::SetSkin(const std::string& skin) {
    auto graphic = _graphic.lock();
    if (!graphic) return;
    // The initial skin is set before Initialize, which builds the pose from it.
    graphic->player().SetInitialSkin(skin);
    graphic->player().Initialize();
}

void HudSkeleton::KillStandIn() {
    if (_standInTween) _standInTween->Kill();
    _standInTween.reset();
}

// The stand-in's animations: "aim02" grows the scope in, "arrow" pulls the bow down, "arrow_archery"
// springs it back, "end" fades the graphic out (it stays out until the next animation).
void HudSkeleton::PlayStandIn(const std::string& name, std::function<void()> onComplete) {
    // One tween at a time: two would move the same rect, and the replaced animation's completion
    // would still come.
    KillStandIn();
    auto image = _standIn.lock();
    auto* rect = image ? image->rectTransform() : nullptr;
    // The wait goes into _standInTween too, so ClearTracks can cancel it. Only "arrow" waits the
    // 0.5 s of a draw; other names wait 0.2 s.
    if (!rect) {
        // Nothing to show: the animation still takes its time.
        _standInTween =
            platform::Tweens::Delayed(name == "arrow" ? kStandInDraw : kStandInEnd, std::move(onComplete));
        return;
    }
    platform::Color c = image->color();
    auto seq = platform::Tweens::Sequence();
    if (name == "end") {
        seq->Append(platform::Tweens::Fade(image.get(), 0, kStandInEnd));
    } else {
        // Undoes the fade of an earlier "end"; without it the next animation would play on an
        // invisible image.
        c.a = 1;
        image->SetColor(c);
        if (name == "aim02") {
            rect->SetLocalScale({1.6f, 1.6f, 1});
            seq->Append(platform::Tweens::Scale(rect, 1.f, kStandInAim));
        } else if (name == "arrow") {
            rect->SetAnchoredPosition({0, 0});
            // A full draw takes y from 0 to -60 in 0.5 s.
            seq->Append(platform::Tweens::Value(0, -kStandInPull, kStandInDraw, [rect](float y) {
                rect->SetAnchoredPosition({0, y});
            }));
        } else if (name == "arrow_archery") {
            // Starts from where the bow is now, so a draw cut short springs back without a jump.
            seq->Append(
                platform::Tweens::Value(rect->anchoredPosition().y, 0, kStandInRelease, [rect](float y) {
                    rect->SetAnchoredPosition({0, y});
                }));
        } else {
            // An unknown name changes nothing on screen but still takes 0.2 s, so its completion
            // comes later and not inside Play.
            seq->AppendInterval(kStandInEnd);
        }
    }
    // Appended after the motion, so it runs when the motion has ended.
    if (onComplete) seq->AppendCallback(std::move(onComplete));
    seq->SetTarget(rect);
    _standInTween = seq;
}

}  // namespace archery
