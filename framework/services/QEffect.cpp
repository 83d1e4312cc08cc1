/*
 * Runs an effect as a small state machine driven by updates. A request to play is remembered until
 * the instance has loaded, then becomes a delay timer; once that expires the instance is shown and
 * its time counted, until the row's lifetime ends it through Stop.
 */
#include "framework/services/QEffect.h"

#include "framework/core/Q.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

namespace {
constexpr const char* kDestroyedWarning = "特效已经销毁,无法再操作……";
// Lifetime and delay that mean "until stopped" / "never".
constexpr float kForever = -1;
}  // namespace

QEffect::QEffect(int key, bool autoDestroy, std::shared_ptr<platform::GameObject> specifyParentSceneObject)
    : QAsyncSceneObject(std::move(specifyParentSceneObject)), _autoDestroy(autoDestroy) {
    _rowData = Q::RowData<EffectRowBase>(key);
    if (_rowData) LoadSceneObject(_rowData->resPath, false);
}

void QEffect::InitSceneObject() {
    QAsyncSceneObject::InitSceneObject();
    const auto& instance = asyncSceneObject();
    if (!platform::Alive(instance)) return;
    // A hair in front of its parent, so it draws over what it sits on.
    instance->transform()->SetLocalPosition({0, 0, 0.0000001f});
    instance->SetActive(false);
    // The flag starts out true, so a new effect plays by itself once loaded unless Stop came
    // first.
    if (_needPlay) Play();
}

void QEffect::Play() {
    if (isDestroyed()) {
        platform::Log::Warning(kDestroyedWarning);
        return;
    }
    // Before the instance exists only this request is kept. While a timer exists, another Play
    // changes nothing.
    _needPlay = true;
    // A delay of -1 makes a timer that never expires: the effect never shows.
    if (_rowData && platform::Alive(asyncSceneObject()) && !_delayTimer)
        _delayTimer.emplace(_rowData->delayTime);
}

void QEffect::Stop() {
    if (isDestroyed()) {
        platform::Log::Warning(kDestroyedWarning);
        return;
    }
    _needPlay = false;
    if (!_rowData) return;
    _delayTimer.reset();
    if (_autoDestroy) {
        DoDestroy();
    } else if (platform::Alive(asyncSceneObject())) {
        asyncSceneObject()->SetActive(false);
    }
    _playingTime = 0;
}

void QEffect::DoUpdate() {
    QAsyncSceneObject::DoUpdate();
    if (!_rowData || isDestroyed()) return;
    // Tested before this frame's time is added: with a lifetime of 1 and frames of 0.4 the total
    // goes 0.4, 0.8, 1.2, and the fourth update stops it.
    if (_rowData->lastTime != kForever && _playingTime >= _rowData->lastTime) {
        Stop();
        // Stop may have destroyed the effect and dropped its row.
        if (isDestroyed()) return;
    }
    if (_delayTimer && _delayTimer->IsExpired(false)) {
        const auto& instance = asyncSceneObject();
        if (platform::Alive(instance) && !instance->activeSelf()) instance->SetActive(true);
        _playingTime += platform::Time::deltaTime();
    }
}

void QEffect::DoDestroy() {
    _rowData.reset();
    _delayTimer.reset();
    QAsyncSceneObject::DoDestroy();
}

}  // namespace qelto
