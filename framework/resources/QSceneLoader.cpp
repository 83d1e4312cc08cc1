#include "framework/resources/QSceneLoader.h"

#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "platform/core/Log.h"

namespace qelto {

QSceneLoader::QSceneLoader(std::string sceneBundlePath_) : _sceneBundlePath(std::move(sceneBundlePath_)) {
    // The routines run from the job's pass, after construction: virtual calls reach the subclass.
    AddBatchLoader(std::make_shared<QEmptySceneBatchLoader>(0.1f));
    AddBatchLoader(std::make_shared<QBatchLoader>(0.1f, [this] { PreLoad(); }));
    AddBatchLoader(std::make_shared<QBatchLoader>(0.65f, [this] { LoadScene(); }));
    AddBatchLoader(std::make_shared<QBatchLoader>(0.15f, [this] { PostLoad(); }));
}

void QSceneLoader::LoadScene() {
    auto loadModule = QLoadModule::Current();
    if (!loadModule) {
        platform::Log::Error("没有资源加载模块,无法加载场景 " + _sceneBundlePath);
        return;
    }
    _sceneBundle = loadModule->GetBundle(_sceneBundlePath);
    // One use of the scene, which also makes the bundle load it; nothing to do with the callback.
    if (_sceneBundle)
        _sceneBundle->GetAsset(
            [](const std::string&, const std::shared_ptr<platform::Object>&, const platform::Args&) {});
}

bool QSceneLoader::sceneLoadFailed() const {
    return !_sceneBundle || _sceneBundle->inValidBundle();
}

void QSceneLoader::PostLoad() {
    if (_sceneBundle) _sceneBundle->RetrieveAsset(false);
    if (auto loadModule = QLoadModule::Current()) loadModule->GCUnUseBundle();
}

}  // namespace qelto
