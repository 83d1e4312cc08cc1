#pragma once
// The game's entry: the framework's start-up chain, plus the game's modules after the framework's (the save
// read first), and at launch completion their launch-time initialisation, the game scene and the first
// screens: the tutorial overlay, then the story (until its first chapter is done) or the home screen.
#include <functional>
#include <memory>

#include "framework/core/QEntry.h"
#include "framework/ui/QPanel.h"

namespace archery {

class MEntry : public qelto::QEntry {
    QTYPE(MEntry, qelto::QEntry)
public:
    static constexpr int kGameSceneRow = 10001;
    static constexpr int kBackgroundMusic = 10001;

    // 60 frames per second when the display does not pace frames (vSync count 0), then the base.
    void OnFirstFrame() override;
    void OnFrame() override;
    void AddAllModules() override;
    void LaunchComplete() override;

protected:
    // Runs one named step of the launch sequence; an error thrown by it is logged and the sequence goes on.
    virtual void RunLaunchStep(const char* name, const std::function<void()>& step);

private:
    template <class M>
    void InitModule(const char* name, void (M::*init)());
    // A UI completion that reaches this entry only while it is still the live one.
    std::function<void(const std::shared_ptr<qelto::QPanel>&)> Then(void (MEntry::*step)());
    void OnGameSceneEntered(bool success);
    void OpenFirstScreen();
    void OnFirstScreenOpened();
};

}  // namespace archery
