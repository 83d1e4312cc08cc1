#pragma once
// The offer after an idle-task claim: a rewarded video for twice the task's reward more; cancel appears
// after two seconds of real time.
#include <memory>
#include <vector>

#include "game/screens/MPanel.h"
#include "game/sheets/Sheets.h"

namespace platform {
class Button;
class RichLabel;
}  // namespace platform

namespace archery {

struct VideoPopMsg {
    // Language key of the offer text.
    int des = 0;
    std::shared_ptr<const StandbyRowData> standbyRowData;
    VideoPopMsg(int des_, std::shared_ptr<const StandbyRowData> row)
        : des(des_), standbyRowData(std::move(row)) {}
};

// Declared for the task list; no screen opens with it.
struct TaskMsg {
    std::vector<std::shared_ptr<const StandbyRowData>> standbyRowData;
};

class MVideoPopView : public qelto::QView {
    QTYPE(MVideoPopView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> describe_richlabel;
    std::weak_ptr<platform::Button> video_button;
    std::weak_ptr<platform::RichLabel> video_reward_richlabel;
    std::weak_ptr<platform::Button> cancel_button;
    std::weak_ptr<platform::RichLabel> cancel_richlabel;
};

class MVideoPopPanel : public MPanel<MVideoPopView> {
    QTYPE(MVideoPopPanel, MPanel<MVideoPopView>)
public:
    static constexpr const char* kTemplateFile = "videopop_panel.prefab";
    static constexpr float kCancelDelay = 2.0f;

    MVideoPopPanel();

    void DoStart() override;
    void DoUpdate() override;
    // Takes args[0] as the VideoPopMsg; without one the previous offer stays (logged).
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override { MPanel::Opened(); }

    void backHome();
    void PlayVideo();
    // The video's reward: twice the task's reward, the popup showing claim and video together.
    void moreReward();

    const std::shared_ptr<VideoPopMsg>& popMsg() const { return msg; }
    float remaining() const { return remainTime; }

private:
    std::shared_ptr<VideoPopMsg> msg;
    float remainTime = 0;
};

}  // namespace archery
