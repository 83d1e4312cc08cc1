/*
 * Routes each read and write to the TimeState of the current engine, which is looked up afresh on
 * every call. When no engine is current, one static idle state serves instead, so the calls still
 * work and a value set there stays there rather than moving to an engine that starts later.
 */
#include "platform/core/Time.h"

#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace platform {
namespace {
TimeState& State() {
    static TimeState idle;
    auto* e = Engine::Current();
    return e ? e->time() : idle;
}
}  // namespace

int Time::frameCount() {
    return State().frameCount;
}
float Time::deltaTime() {
    auto& s = State();
    // Code shared by frame and fixed updates can call this in both: inside a fixed step it yields
    // the step length, 0.02 by default.
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledDeltaTime() {
    return State().unscaledDeltaTime;
}
double Time::time() {
    return State().time;
}
double Time::unscaledTime() {
    return State().unscaledTime;
}
double Time::realtimeSinceStartup() {
    return State().realtimeSinceStartup;
}
float Time::fixedDeltaTime() {
    return State().fixedDeltaTime;
}
float Time::timeScale() {
    return State().timeScale;
}

bool Time::SetTimeScale(float scale) {
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(scale) || scale < 0) {
        Log::Warning("Time scale " + std::to_string(scale) +
                     " refused: it must be a finite value of at least 0");
        return false;
    }
    State().timeScale = scale;
    return true;
}

int Time::targetFrameRate() {
    return State().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    State().targetFrameRate = fps;
}
int Time::vSyncCount() {
    return State().vSyncCount;
}
void Time::SetVSyncCount(int count) {
    // Negative counts are stored as 0, so -1 reads back as 0.
    State().vSyncCount = count < 0 ? 0 : count;
}

}  // namespace platform
