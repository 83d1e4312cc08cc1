#pragma once
// A visual effect described by a row of the effect sheet: an instance of the row's object template from the
// load module's pool, shown after the row's start delay for the row's lifetime (on the game's scaled clock),
// then hidden, or destroyed when it destroys itself. A logic-tree node: it runs only while a parent drives
// it.
//
//     auto effect = QSceneObject::Create<QEffect>(10001, true, nullptr);
//     owner->AddToDirveList(effect);   // the instance is asked for in the next update pass
//     effect->Play();
#include <memory>
#include <optional>

#include "framework/core/QTimer.h"
#include "framework/data/QRowData.h"
#include "framework/resources/QAsyncSceneObject.h"

namespace qelto {

class QEffect : public QAsyncSceneObject {
    QTYPE(QEffect, QAsyncSceneObject)
public:
    using RowPtr = std::shared_ptr<const EffectRowBase>;

    // Builds the wrapper on the given object (none: an empty object of its own), reads effect row `key` and,
    // when the row exists, asks for an instance of its resPath.
    QEffect(int key, bool autoDestroy = true,
            std::shared_ptr<platform::GameObject> specifyParentSceneObject = nullptr);

    // Asks the effect to play (again): the delay starts once the instance is there.
    void Play();
    // Hides the effect (ready to play again), or destroys it when it destroys itself.
    void Stop();

    void DoUpdate() override;
    void DoDestroy() override;
    void InitSceneObject() override;

    const RowPtr& rowData() const { return _rowData; }
    bool needPlay() const { return _needPlay; }
    bool autoDestroy() const { return _autoDestroy; }
    // The start delay is running or has run (between Play and Stop).
    bool hasDelayTimer() const { return _delayTimer.has_value(); }
    // Seconds shown so far.
    float playingTime() const { return _playingTime; }

private:
    RowPtr _rowData;
    std::optional<QTimer> _delayTimer;
    float _playingTime = 0;
    bool _needPlay = true;
    bool _autoDestroy = true;
};

}  // namespace qelto
