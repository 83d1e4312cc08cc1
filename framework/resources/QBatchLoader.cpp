/*
 * Runs a request routine once, gathers the bundles it touches and follows them to completion, then
 * goes through an initialising phase to completion. StartLoad opens the gate for AddBundle only
 * while the routine runs; DoUpdate then moves the step on through _loadProgress, _doneInitAsset
 * and _doneComplete, which are not taken back. The empty-scene step has no routine and so no
 * bundles: its work is the scene switch begun in InitAsset.
 */
#include "framework/resources/QBatchLoader.h"

#include <algorithm>

#include "framework/core/QDefine.h"
#include "framework/resources/QBuiltinScenes.h"
#include "framework/resources/QBundle.h"
#include "platform/core/Engine.h"

namespace qelto {

QBatchLoader::QBatchLoader(float totalProgress, Action assetParseDelegate)
    : _totalProgress(totalProgress), _loadAction(std::move(assetParseDelegate)) {}

void QBatchLoader::StartLoad() {
    _started = true;
    if (!_loadAction) return;
    // Cleared before it runs, so a routine that fails half-way is never run twice.
    Action action = std::move(_loadAction);
    _loadAction = nullptr;
    _beginAdd = true;
    try {
        action();
    } catch (...) {
        // The gate must close on a throw too, or bundles requested later by others would be added
        // to this step.
        _beginAdd = false;
        throw;
    }
    _beginAdd = false;
}

void QBatchLoader::AddBundle(const std::shared_ptr<QBundle>& bundle) {
    if (!_beginAdd || !bundle) return;
    if (std::find(_bundleList.begin(), _bundleList.end(), bundle) != _bundleList.end()) return;
    _bundleList.push_back(bundle);
}

void QBatchLoader::DoUpdate() {
    QLogic::DoUpdate();
    if (_loadAction) return;  // not started yet
    if (_loadProgress != 1.0f) {
        float sum = 0;
        std::size_t left = 0;
        for (auto it = _bundleList.begin(); it != _bundleList.end();) {
            _updateBundle = *it;
            // A bundle destroyed meanwhile (an unused-bundle sweep) will never report again.
            if (!_updateBundle || _updateBundle->isDestroyed() || _updateBundle->progress() == 1.0f) {
                it = _bundleList.erase(it);
                continue;
            }
            sum += _updateBundle->progress();
            ++left;
            ++it;
        }
        _updateBundle = nullptr;
        // Finished bundles drop out of the mean: with bundles at 1, 0.5 and 0.25, the first is
        // erased and the result is 0.75 / 2 = 0.375.
        _loadProgress = left == 0 ? 1.0f : sum / static_cast<float>(left);
    }
    if (_doneInitAsset) {
        if (!_doneComplete && initProgress() == 1.0f) {
            _doneComplete = true;
            LoadComplete();
        }
    } else if (loadProgress() == 1.0f) {
        _doneInitAsset = true;
        InitAsset();
    }
}

QEmptySceneBatchLoader::QEmptySceneBatchLoader(float totalProgress)
    : QBatchLoader(totalProgress, nullptr), _sceneName(QBuiltinScenes::SceneName(QDefine::TransitScene)) {}

void QEmptySceneBatchLoader::InitAsset() {
    _asyncOperation = QBuiltinScenes::LoadSceneAsync(QDefine::TransitScene);
}

float QEmptySceneBatchLoader::initProgress() const {
    if (!_asyncOperation) return 1.0f;
    if (!_asyncOperation->IsDone()) return std::clamp(_asyncOperation->Progress(), 0.0f, 1.0f);
    auto* engine = platform::Engine::Current();
    // A finished operation is not enough: 0.99 holds back LoadComplete until the transit scene is
    // really the active one.
    return engine && engine->activeScene().name() == _sceneName ? 1.0f : 0.99f;
}

void QEmptySceneBatchLoader::LoadComplete() {
    _asyncOperation = nullptr;
}

}  // namespace qelto
