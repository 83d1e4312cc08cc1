/*
 * Maps paths to factories that build scenes in code, and wraps the engine's scene switch in an
 * operation that callers can poll. LoadSceneAsync looks up the factory, builds the scene and hands
 * it to BuiltinSceneLoad, which asks for the switch at once and afterwards only watches the frame
 * count and the engine's pending state.
 */
#include "framework/resources/QBuiltinScenes.h"

#include <map>

#include "framework/core/QDefine.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

namespace {

// Built on first use, so Register also works when called during static initialisation; the transit
// scene is present from the start.
std::map<std::string, QBuiltinScenes::Factory>& Scenes() {
    static std::map<std::string, QBuiltinScenes::Factory> scenes = {
        {QDefine::TransitScene,
         [] { return std::make_shared<platform::Scene>(QBuiltinScenes::SceneName(QDefine::TransitScene)); }},
    };
    return scenes;
}

class BuiltinSceneLoad : public platform::AssetOperation {
public:
    explicit BuiltinSceneLoad(platform::Engine& engine, std::shared_ptr<platform::Scene> scene)
        : startFrame_(platform::Time::frameCount()) {
        engine.SwitchScene(std::move(scene));
    }
    bool IsDone() override {
        // Once done, it stays done: a scene switch requested later by someone else does not reopen
        // this operation.
        if (done_) return true;
        auto* engine = platform::Engine::Current();
        // The switch happens at the end of a frame: look from the next one on.
        done_ = !engine || (platform::Time::frameCount() > startFrame_ && !engine->HasPendingSceneSwitch());
        return done_;
    }
    float Progress() override { return IsDone() ? 1.0f : 0.9f; }

private:
    int startFrame_;
    bool done_ = false;
};

}  // namespace

void QBuiltinScenes::Register(const std::string& path, Factory factory) {
    if (!factory) return;
    Scenes()[path] = std::move(factory);
}

bool QBuiltinScenes::Has(const std::string& path) {
    return Scenes().count(path) != 0;
}

std::string QBuiltinScenes::SceneName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    // Only the last extension goes: "a/b.c.scene" gives "b.c". A name whose only dot comes first,
    // such as ".x", is kept whole.
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::shared_ptr<platform::AssetOperation> QBuiltinScenes::LoadSceneAsync(const std::string& path) {
    auto it = Scenes().find(path);
    if (it == Scenes().end()) {
        platform::Log::Error("内置场景不存在: " + path);
        return nullptr;
    }
    auto* engine = platform::Engine::Current();
    if (!engine) {
        platform::Log::Error("没有引擎，无法加载场景 " + path);
        return nullptr;
    }
    // The factory runs anew for each load, and only after the engine check, so no scene is built
    // without an engine to take it.
    auto scene = it->second();
    if (!scene) {
        platform::Log::Error("内置场景创建失败: " + path);
        return nullptr;
    }
    return std::make_shared<BuiltinSceneLoad>(*engine, std::move(scene));
}

}  // namespace qelto
