#pragma once
// The running level's play time, the online second (from fixed steps) and, every 50th frame, whether an
// idle task can be claimed.
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "game/sheets/Sheets.h"
#include "platform/core/Event.h"

namespace archery {

class MArchive;

class MTimeModule : public qelto::QModule {
    QTYPE(MTimeModule, qelto::QModule)
public:
    static constexpr int kTaskCheckFrames = 50;

    // The level timer runs (the in-level screen sets it every frame).
    bool HasStartGTime = false;
    // Seconds of the running level (unscaled frame time).
    float startGameTime = 0;
    platform::Event<> onlinePassSec;
    // Fixed-step accumulator of the online second.
    float onlineSec = 0;
    // Scratch list of the readiness check.
    std::vector<std::shared_ptr<const StandbyRowData>> allTask;
    platform::Event<bool> OnTaskTime;

    void Initialize() override;
    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoDestroy() override;

    const std::shared_ptr<MArchive>& mArchive() const { return _mArchive; }

private:
    void CheckTasks();

    std::shared_ptr<MArchive> _mArchive;
};

}  // namespace archery
