#pragma once
// Keeps a run to its target frame rate: each frame ends at the next deadline of a grid laid from the first
// one, so rounding never adds up over a long run. A run that falls more than a frame behind starts a new
// grid from now instead of racing to catch up, as a device drops frames. Header-only, with the clock and
// the sleep passed in, so the app tests can drive it without waiting.
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace archery {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    FramePacer(Now now, SleepUntil sleepUntil) : now_(std::move(now)), sleepUntil_(std::move(sleepUntil)) {}

    // Called once per frame after its work; waits for the frame's deadline at `fps` frames per second (60
    // when fps is not above 0). A change of rate starts a new grid.
    void EndFrame(int fps) {
        if (fps <= 0) fps = 60;
        if (!started_ || fps != fps_) {
            started_ = true;
            fps_ = fps;
            origin_ = now_();
            frames_ = 0;
        }
        ++frames_;
        Clock::time_point deadline = Deadline();
        Clock::time_point now = now_();
        if (now < deadline) {
            sleepUntil_(deadline);
        } else if (now - deadline > Period()) {
            origin_ = now;
            frames_ = 0;
        }
    }

private:
    Clock::duration Period() const {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps_));
    }
    Clock::time_point Deadline() const {
        return origin_ + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(static_cast<double>(frames_) / fps_));
    }

    Now now_;
    SleepUntil sleepUntil_;
    bool started_ = false;
    int fps_ = 0;
    long long frames_ = 0;
    Clock::time_point origin_{};
};

// The pacer of a real run: the steady clock and a real sleep.
inline FramePacer SystemFramePacer() {
    return FramePacer([] { return FramePacer::Clock::now(); },
                      [](FramePacer::Clock::time_point t) { std::this_thread::sleep_until(t); });
}

}  // namespace archery
