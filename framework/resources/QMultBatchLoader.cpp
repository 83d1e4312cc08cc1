/*
 * Runs a job's steps in list order and recomputes the job's progress on each loading pass as the
 * sum of what the steps report. Finishing takes two passes: one notices the full sum and switches
 * to Complete, the next destroys the steps, reports 1 and returns the job to Waiting for new
 * steps.
 */
#include "framework/resources/QMultBatchLoader.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace qelto {

const char* EWMultBatchLoaderStateName(EWMultBatchLoaderState state) {
    switch (state) {
        case EWMultBatchLoaderState::Waiting:
            return "Waiting";
        case EWMultBatchLoaderState::Loading:
            return "Loading";
        case EWMultBatchLoaderState::Complete:
            return "Complete";
    }
    return "Unknown";
}

bool QMultBatchLoader::Enter() {
    if (isDestroyed() || _currentState != EWMultBatchLoaderState::Waiting || _allBatchLoader.empty())
        return false;
    _currentState = EWMultBatchLoaderState::Loading;
    return true;
}

bool QMultBatchLoader::AddBatchLoader(const std::shared_ptr<QBatchLoader>& loader) {
    if (_currentState != EWMultBatchLoaderState::Waiting) {
        platform::Log::Error(std::string(EWMultBatchLoaderStateName(_currentState)) +
                             " 状态下不能再追加加载请求," +
                             (loader ? loader->Type().FullName() : std::string("null")));
        return false;
    }
    // A null or already listed step is refused without a log; a duplicate would count its share
    // twice.
    if (!loader || std::find(_allBatchLoader.begin(), _allBatchLoader.end(), loader) != _allBatchLoader.end())
        return false;
    float sum = 0;
    for (auto& step : _allBatchLoader) sum += step->totalProgress();
    // With 0.5 and 0.3 listed, a step of 0.4 would make 1.2 and is refused, leaving the list
    // unchanged.
    if (sum + loader->totalProgress() > 1.0f) {
        platform::Log::Error("总进度大于1,当前不可追加下载任务!");
        return false;
    }
    _allBatchLoader.push_back(loader);
    return true;
}

void QMultBatchLoader::AddBundle(const std::shared_ptr<QBundle>& bundle) {
    if (_currentBatch) _currentBatch->AddBundle(bundle);
}

void QMultBatchLoader::ClearSteps() {
    // The members are emptied before any step is destroyed, so code reached from a step's
    // DoDestroy finds no steps and no current batch.
    auto steps = std::move(_allBatchLoader);
    _allBatchLoader.clear();
    _currentBatch = nullptr;
    for (auto& step : steps)
        if (step && !step->isDestroyed()) step->DoDestroy();
}

void QMultBatchLoader::DoUpdate() {
    switch (_currentState) {
        case EWMultBatchLoaderState::Complete:
            ClearSteps();
            _progress = 1.0f;
            // Runs with the steps gone and progress at 1 but the state still Complete, so Enter
            // and AddBatchLoader are refused inside this hook.
            LoadComplete();
            _currentState = EWMultBatchLoaderState::Waiting;
            return;
        case EWMultBatchLoaderState::Loading: {
            if (_currentBatch) {
                // A finished step is let go here and the loop below starts its successor in the
                // same pass.
                if (_currentBatch->complete())
                    _currentBatch = nullptr;
                else
                    _currentBatch->DoUpdate();
            }
            float sum = 0;
            // A copy: a step's routine may not change the list, but a subclass's hook might destroy the job.
            auto steps = _allBatchLoader;
            for (auto& step : steps) {
                if (!step->complete() && !_currentBatch) {
                    // Set before StartLoad so that bundles passed to AddBundle during that call
                    // reach this step; it also keeps later steps from starting.
                    _currentBatch = step;
                    step->StartLoad();
                }
                sum += step->progress();
            }
            _progress = sum;
            if (sum >= 1.0f) {
                _currentState = EWMultBatchLoaderState::Complete;
                // Holds back 1 until LoadComplete's pass, so a watcher waiting for 1 cannot react
                // too early.
                _progress = 0.99f;
            }
            return;
        }
        case EWMultBatchLoaderState::Waiting:
            return;
    }
}

void QMultBatchLoader::DoDestroy() {
    // A repeated call skips the steps and goes straight to the base.
    if (!isDestroyed()) ClearSteps();
    QLogic::DoDestroy();
}

}  // namespace qelto
