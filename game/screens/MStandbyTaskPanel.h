#pragma once
// The idle tasks of the player's band: one pooled widget per task with its reward, claims left today, a
// timer counting up to the task's time with a fill bar, a title and description that change with each
// claim, and a claim button live once the task is ready. A claim offers the video of MVideoPopPanel.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/QPoolUIComponent.h"
#include "game/progression/ProgressRecords.h"
#include "game/progression/SaveTime.h"
#include "game/screens/MPanel.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class RichLabel;
class SpriteAtlas;
}  // namespace platform

namespace archery {

class MArchive;
class MstandbyTaskModule;

class MStandbyTaskView : public qelto::QView {
    QTYPE(MStandbyTaskView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Button> back_button;
    std::weak_ptr<platform::RichLabel> title_richlabel;
    // The container of the task widgets.
    std::weak_ptr<platform::RectTransform> comps_recttransform;
};

class MStandbyTaskCompView : public qelto::QView {
    QTYPE(MStandbyTaskCompView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::Image> coinReward_image;
    std::weak_ptr<platform::RichLabel> coin_richlabel;
    std::weak_ptr<platform::Image> diamondReward_image;
    std::weak_ptr<platform::RichLabel> diamond_richlabel;
    std::weak_ptr<platform::RichLabel> describe_richlabel;
    // The lower part: timer and claim button.
    std::weak_ptr<platform::RectTransform> downui_recttransform;
    std::weak_ptr<platform::RichLabel> getTimes_richlabel;
    std::weak_ptr<platform::Button> getReward_button;
    std::weak_ptr<platform::RichLabel> getReward_richlabel;
    std::weak_ptr<platform::Image> time_image;
    std::weak_ptr<platform::RichLabel> remindTime_richlabel;
    std::weak_ptr<platform::Image> soldout_image;
    std::weak_ptr<platform::RichLabel> soldout_richlabel;
};

class MsbTaskComp : public qelto::QPoolUIComponent {
    QTYPE(MsbTaskComp, qelto::QPoolUIComponent)
public:
    using RowPtr = std::shared_ptr<const StandbyRowData>;
    // Claim label colours, ready and waiting.
    static constexpr platform::Color32 kReadyColor{4, 103, 4, 255};
    static constexpr platform::Color32 kWaitColor{115, 115, 115, 255};

    MsbTaskComp(RowPtr standbyRowData, platform::Transform* parent,
                const std::shared_ptr<platform::SpriteAtlas>& spriteAtlas);

    void DoDestroy() override;

    void refreshCompMsg();
    // The timer, fill and claim button for now; every frame.
    void countdownTime();
    void getReward();
    void changeCompDescribe();
    // "/30" + the minutes text for 60 minutes or less, else "/2" + the hours text.
    std::string getTimeFormat() const;

    static std::string changeNumFormat(long num);

    const std::shared_ptr<MStandbyTaskCompView>& compView() const { return MV; }
    const RowPtr& row() const { return standbyRowData; }
    const std::shared_ptr<MstandbyTaskData>& data() const { return _data; }
    platform::DateTime readyTime() const { return nextTime; }

private:
    std::shared_ptr<MStandbyTaskCompView> MV;
    std::shared_ptr<MstandbyTaskModule> taskModule;
    std::shared_ptr<MstandbyTaskData> _data;
    RowPtr standbyRowData;
    std::shared_ptr<MArchive> mArchive;
    TimeSpan _waitTime;
    platform::DateTime nextTime;
    std::string timeFormat;
};

class MStandbyTaskPanel : public MPanel<MStandbyTaskView> {
    QTYPE(MStandbyTaskPanel, MPanel<MStandbyTaskView>)
public:
    static constexpr const char* kTemplateFile = "standbytask_panel.prefab";

    MStandbyTaskPanel();

    std::vector<std::shared_ptr<qelto::QBundle>> PreLoadAsset(const platform::Args& args) override;
    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const platform::Args& args) override;
    void Closed() override;

    void creatComps(const std::vector<MsbTaskComp::RowPtr>& rows);
    void backHome();

    const std::vector<std::shared_ptr<MsbTaskComp>>& comps() const { return taskComps; }

private:
    void DestroyComps();

    std::vector<std::shared_ptr<MsbTaskComp>> taskComps;
};

}  // namespace archery
