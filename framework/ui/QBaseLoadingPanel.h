#pragma once
// The base of the two loading screens: a fixed-depth panel (depth 1000, above every other panel) whose
// content is pre-placed in the entry object template and shows a bar and a percentage. It does not take its
// progress from whoever opened it: every frame it reads the progress of the game machine's trunk state when
// that is a progress state (asset caching, loading) and moves the bar towards it by a fixed step, in whole
// percent.
#include <memory>
#include <string>

#include "framework/ui/QPanel.h"
#include "framework/ui/QView.h"

namespace platform {
class Slider;
class Text;
}  // namespace platform

namespace qelto {

class QProgressState;

class QBaseLoadingPanelView : public QView {
    QTYPE(QBaseLoadingPanelView, QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    // Null when not set or destroyed.
    platform::Slider* progressBar() const;
    platform::Text* progressText() const;

    // The bar (values 0 to 1) and the percentage label.
    std::weak_ptr<platform::Slider> progress_bar;
    std::weak_ptr<platform::Text> progress_text;
};

class QBaseLoadingPanel : public QPanel {
    QTYPE(QBaseLoadingPanel, QPanel)
public:
    static constexpr int kLoadingPanelDepth = 1000;

    explicit QBaseLoadingPanel(std::string templateName);

    // Binds the pre-placed content, then takes its view.
    void DoStart() override;
    // Starts again from 0: bar 0, text "00%".
    void Open(bool direct, const platform::Args& args) override;
    void DoUpdate() override;

    float showRate() const { return _currentRate; }
    float targetRate() const { return _targetRate; }
    // The bar's step per frame (at least 0.002 is taken).
    virtual float step_by_step_rate() const { return 0.01f; }

    const std::shared_ptr<QBaseLoadingPanelView>& myView() const { return _myView; }
    // The progress state read in the last frame; null when the trunk state was not one.
    std::shared_ptr<QProgressState> currentGameState() const { return _currentGameState.lock(); }

protected:
    // Asks the platform to unload every asset nothing references any more (once the bar is full).
    virtual void UnloadUnusedAssets();
    // The target has reached 1 (within float rounding).
    bool TargetReached() const;

    std::shared_ptr<QBaseLoadingPanelView> _myView;
    float _targetRate = 0;
    float _currentRate = 0;
    std::weak_ptr<QProgressState> _currentGameState;
};

}  // namespace qelto
