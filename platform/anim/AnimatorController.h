#pragma once
// Animation controllers as content: layers of named states, each state a clip of a given length.
//
// JSON (a ".controller" asset, or inline as an animator's "controller" field):
//   {"name": "ctrl",
//    "layers": [{"name": "Base Layer", "defaultState": "closed",
//                "states": [{"name": "closed"},
//                           {"name": "opening", "length": 0.25},
//                           {"name": "opened", "length": 1, "loop": true},
//                           {"name": "flash", "length": 0.5, "speed": 2, "next": "opened", "nextDuration":
//                           0.1}]}]}
// A controller of one layer may leave "layers" out and give "defaultState" and "states" at the top (its
// layer is then named "Base Layer").
// State members: "name" (unique in its layer), "length" in seconds (default 0: the state counts as played
// through at once), "loop" (default false), "speed" (default 1), "next": a state entered when this one has
// played through once, cross-fading over "nextDuration" (a fraction of this state's length, default 0).
// "defaultState" (default: the first state) is where the layer starts.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/io/Fields.h"

namespace platform {

struct AnimatorStateDef {
    std::string name;
    int shortNameHash = 0;  // StringToHash(name)
    int fullPathHash = 0;   // StringToHash(layer name + "." + name)
    float length = 0;
    float speed = 1;
    bool loop = false;
    int next = -1;  // index of the state entered after one play-through, or -1
    float nextDuration = 0;
};

struct AnimatorLayerDef {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
};

class AnimatorController : public Object {
    QTYPE(AnimatorController, Object)
public:
    // The state-name hash (a CRC-32 of the UTF-8 text, as a signed 32-bit number).
    static int StringToHash(std::string_view text);

    // Null with a reason when the JSON is no valid controller.
    static std::shared_ptr<AnimatorController> FromJson(const Json& j, std::string* error = nullptr);
    static std::shared_ptr<AnimatorController> Parse(std::string_view text, std::string* error = nullptr);
    Json ToJson() const;

    // Four states on one layer: "closed" (the default), "opening" (0.25 s), "opened", "closing" (0.25 s);
    // what panels play when their content brings no controller of its own.
    static std::shared_ptr<AnimatorController> Default();
    static const char* DefaultJson();

    int layerCount() const { return static_cast<int>(layers_.size()); }
    const AnimatorLayerDef* layer(int i) const;
    const std::vector<AnimatorLayerDef>& layers() const { return layers_; }
    // Index of the state on the layer whose short or full-path hash matches; -1 when none.
    int FindState(int layer, int hash) const;

    // Resolves a controller named by text in a template (an asset path); set by whoever loads assets.
    using Resolver = std::function<std::shared_ptr<AnimatorController>(const std::string& name)>;
    static void SetResolver(Resolver r);
    static std::shared_ptr<AnimatorController> Resolve(const std::string& name);

private:
    std::vector<AnimatorLayerDef> layers_;
};

}  // namespace platform
