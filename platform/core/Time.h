#pragma once
// Frame timing of the running engine.

namespace platform {

struct TimeState {
    int frameCount = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    int targetFrameRate = -1;
    int vSyncCount = 0;  // vertical blanks per frame; 0: frames are not tied to the display
    bool inFixedStep = false;
};

class Time {
public:
    static int frameCount();
    static float deltaTime();  // scaled; fixedDeltaTime inside a fixed step
    static float unscaledDeltaTime();
    static double time();
    static double unscaledTime();
    static double realtimeSinceStartup();
    static float fixedDeltaTime();
    static float timeScale();
    // Negative or non-finite scales are refused with a warning; returns whether the scale was taken.
    static bool SetTimeScale(float scale);
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    // The display's quality setting: with 0 the target frame rate paces frames, otherwise the display does.
    static int vSyncCount();
    static void SetVSyncCount(int count);
};

}  // namespace platform
