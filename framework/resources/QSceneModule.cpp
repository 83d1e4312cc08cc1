#include "framework/resources/QSceneModule.h"

#include "platform/core/Log.h"

namespace qelto {

void QSceneModule::EnterScene(const std::shared_ptr<QScene>& nextScene) {
    if (!nextScene) return;
    if (nextScene->isDestroyed()) {
        platform::Log::Error("无法进入已经释放的场景 " + nextScene->Type().FullName());
        return;
    }
    if (nextScene == _currentScene) return;
    // A scene entered over another one would leave the old one driven and never destroyed.
    if (_currentScene) LeaveCurrent();
    _currentScene = nextScene;
    nextScene->DoStart();
    AddToDirveList(nextScene);
    onEnterScene.Raise(nextScene);
}

void QSceneModule::LeaveCurrent() {
    if (!_currentScene) return;
    auto left = std::move(_currentScene);
    _currentScene = nullptr;
    RemoveFromDirveList(left, !left->isDestroyed());
    onLeaveScene.Raise(left);
}

void QSceneModule::DoDestroy() {
    if (!isDestroyed()) {
        onEnterScene.Clear();
        onLeaveScene.Clear();
        _currentScene = nullptr;
    }
    // The drive list holds the current scene: the base destroys it.
    QModule::DoDestroy();
}

}  // namespace qelto
