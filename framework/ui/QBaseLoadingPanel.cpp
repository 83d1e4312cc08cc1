/*
 * Drives a loading bar from the progress of the game machine's trunk state. Open zeroes both
 * rates; after that each update copies the state's progress into the target and moves the shown
 * rate towards it, then writes bar and label. Subclasses run this update first and then ask
 * TargetReached, which looks at the target and not at the shown bar, so it can be true while the
 * bar is still moving.
 */
#include "framework/ui/QBaseLoadingPanel.h"

#include <cmath>

#include "framework/core/Q.h"
#include "framework/resources/QProgressState.h"
#include "platform/assets/AssetLoad.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace qelto {

QREGISTER(QBaseLoadingPanelView);

void QBaseLoadingPanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("progress_bar", progress_bar);
    v("progress_text", progress_text);
}

platform::Slider* QBaseLoadingPanelView::progressBar() const {
    auto bar = progress_bar.lock();
    return platform::Alive(bar) ? bar.get() : nullptr;
}

platform::Text* QBaseLoadingPanelView::progressText() const {
    auto text = progress_text.lock();
    return platform::Alive(text) ? text.get() : nullptr;
}

QBaseLoadingPanel::QBaseLoadingPanel(std::string templateName)
    : QPanel(std::move(templateName), kLoadingPanelDepth) {}

void QBaseLoadingPanel::DoStart() {
    QPanel::DoStart();
    _myView = GetView<QBaseLoadingPanelView>();
}

void QBaseLoadingPanel::Open(bool direct, const platform::Args& args) {
    QPanel::Open(direct, args);
    _targetRate = 0;
    _currentRate = 0;
    if (!platform::Alive(_myView)) return;
    if (auto* bar = _myView->progressBar()) bar->SetValue(0);
    if (auto* text = _myView->progressText()) text->SetText("00%");
}

void QBaseLoadingPanel::UnloadUnusedAssets() {
    platform::UnloadUnusedAssets();
}

bool QBaseLoadingPanel::TargetReached() const {
    return std::fabs(_targetRate - 1.0f) < 1e-5f;
}

void QBaseLoadingPanel::DoUpdate() {
    QPanel::DoUpdate();
    auto machine = Q::GameMachine();
    auto state = machine ? std::dynamic_pointer_cast<QProgressState>(machine->trunkState()) : nullptr;
    if (state) {
        _currentGameState = state;
        _targetRate = state->progress();
    } else {
        // The target keeps its last value here, so the bar still runs on to it after the progress
        // state is gone.
        _currentGameState.reset();
    }
    // A full bar stays full until Open resets the rate, which also limits the unload below to once
    // per opening.
    if (_currentRate >= 1.0f) return;
    // The target caps the step. From 0.50 with step 0.01, a target of 0.505 gives 0.505, and a
    // target that fell to 0.3 pulls the bar straight back to 0.3.
    _currentRate = std::fmin(_currentRate + std::fmax(0.002f, step_by_step_rate()), _targetRate);
    if (_currentRate > 0.999f) {
        UnloadUnusedAssets();
        _currentRate = 1.0f;
    }
    auto* bar = platform::Alive(_myView) ? _myView->progressBar() : nullptr;
    if (!bar) return;
    // Whole percent steps (to nearest, halves to even).
    const float percent = std::nearbyint(_currentRate * 100.0f);
    // A rate of 0.034 becomes 3 percent, so the bar gets 0.03; the label is worked out from the
    // bar's own value.
    bar->SetValue(percent / 100.0f);
    if (auto* text = _myView->progressText())
        text->SetText(std::to_string(static_cast<long>(std::nearbyint(bar->value() * 100.0f))) + "%");
}

}  // namespace qelto
