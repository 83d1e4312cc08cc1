/*
 * Drops the scene's share of its loader; other holders keep it alive.
 */
#include "framework/resources/QScene.h"

#include "framework/resources/QSceneLoader.h"

namespace qelto {

void QScene::DoDestroy() {
    _sceneLoader = nullptr;
    QLogic::DoDestroy();
}

}  // namespace qelto
