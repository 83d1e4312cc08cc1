#pragma once
// Holds the current scene logic object, drives it, and tells listeners when a scene is entered or left.
#include <memory>

#include "framework/core/QModule.h"
#include "framework/resources/QScene.h"
#include "platform/core/Event.h"

namespace qelto {

class QSceneModule : public QModule {
    QTYPE(QSceneModule, QModule)
public:
    platform::Event<std::shared_ptr<QScene>> onEnterScene;
    platform::Event<std::shared_ptr<QScene>> onLeaveScene;

    // Null changes nothing. The previous scene must have been left already.
    void EnterScene(const std::shared_ptr<QScene>& nextScene);
    // Destroys the current scene and raises onLeaveScene with it; nothing without one.
    void LeaveCurrent();

    const std::shared_ptr<QScene>& currentScene() const { return _currentScene; }

    void DoDestroy() override;

protected:
    std::shared_ptr<QScene> _currentScene;
};

}  // namespace qelto
