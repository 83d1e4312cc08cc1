/*
 * Reads controller definitions from JSON, checks them and answers lookups by name hash. Parse
 * turns text into JSON and passes it to FromJson, which has ReadLayer check and build each layer;
 * the first problem ends the reading and the half-built controller is dropped. A controller that
 * comes out of this has at least one layer, each layer has at least one state, and its state
 * indexes are in range, which ToJson and the animator rely on. Controllers named by text come from
 * a resolver function installed at run time.
 */
#include "platform/anim/AnimatorController.h"

#include <array>
#include <cmath>

#include "platform/core/Log.h"

namespace platform {
namespace {

std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // One step for each bit of the byte, lowest bit first, to match the right shifts in
        // StringToHash.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

AnimatorController::Resolver& ResolverSlot() {
    // Created on first use, so a resolver can be set during static initialization as well. It
    // starts empty.
    static AnimatorController::Resolver r;
    return r;
}

// A controller of one layer gives its states at the top, where "name" is the controller's own.
bool ReadLayer(const Json& lj, bool named, AnimatorLayerDef& layer, std::string& error) {
    if (!lj.is_object()) {
        error = "a layer must be an object";
        return false;
    }
    layer.name = named ? lj.value("name", std::string("Base Layer")) : std::string("Base Layer");
    auto it = lj.find("states");
    if (it == lj.end() || !it->is_array() || it->empty()) {
        error = "layer \"" + layer.name + "\" needs a non-empty \"states\" array";
        return false;
    }
    // Names are collected first because a state may name a "next" that comes later in the array.
    // Entry i belongs to state i.
    std::vector<std::string> nextNames;
    for (auto& sj : *it) {
        if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string()) {
            error = "layer \"" + layer.name + "\": every state needs a \"name\" text";
            return false;
        }
        AnimatorStateDef s;
        s.name = sj["name"].get<std::string>();
        if (s.name.empty()) {
            error = "layer \"" + layer.name + "\": a state with an empty name";
            return false;
        }
        // Names must be unique because lookups stop at the first match, which would leave a second
        // state of that name out of reach.
        for (auto& other : layer.states)
            if (other.name == s.name) {
                error = "layer \"" + layer.name + "\": state \"" + s.name + "\" appears twice";
                return false;
            }
        s.length = sj.value("length", 0.f);
        s.speed = sj.value("speed", 1.f);
        s.loop = sj.value("loop", false);
        s.nextDuration = sj.value("nextDuration", 0.f);
        // A zero length is allowed, and so is a zero or negative speed. Non-finite values are
        // refused here because they would end up in the layer times of every animator using the
        // controller.
        if (!std::isfinite(s.length) || s.length < 0 || !std::isfinite(s.speed) ||
            !std::isfinite(s.nextDuration) || s.nextDuration < 0) {
            error = "state \"" + s.name +
                    "\": length, speed and nextDuration must be finite, length and "
                    "nextDuration not negative";
            return false;
        }
        // Hashes are worked out once here, so FindState only compares integers. The full path
        // needs the layer's name, which is already set above.
        s.shortNameHash = AnimatorController::StringToHash(s.name);
        s.fullPathHash = AnimatorController::StringToHash(layer.name + "." + s.name);
        nextNames.push_back(sj.value("next", std::string()));
        layer.states.push_back(std::move(s));
    }
    auto indexOf = [&](const std::string& name) {
        for (size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name) return static_cast<int>(i);
        return -1;
    };
    for (size_t i = 0; i < nextNames.size(); ++i) {
        // No "next" given: the index stays -1 and the state has no automatic exit.
        if (nextNames[i].empty()) continue;
        int n = indexOf(nextNames[i]);
        if (n < 0) {
            error =
                "state \"" + layer.states[i].name + "\": next state \"" + nextNames[i] + "\" does not exist";
            return false;
        }
        layer.states[i].next = n;
    }
    std::string def = lj.value("defaultState", std::string());
    // Without a name the default stays at index 0, which exists because an empty states array was
    // refused above.
    if (!def.empty()) {
        layer.defaultState = indexOf(def);
        if (layer.defaultState < 0) {
            error = "layer \"" + layer.name + "\": default state \"" + def + "\" does not exist";
            return false;
        }
    }
    return true;
}

}  // namespace

// Each byte picks a table entry by the low 8 bits of the running value. Empty text leaves the
// start value untouched, and the final inversion turns it into 0.
int AnimatorController::StringToHash(std::string_view text) {
    // Built on the first call and shared by later ones.
    static const auto table = MakeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : text) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
    return static_cast<int>(c ^ 0xFFFFFFFFu);
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& j, std::string* error) {
    std::string why;
    auto ctrl = std::make_shared<AnimatorController>();
    try {
        if (!j.is_object()) {
            why = "a controller must be a JSON object";
        } else {
            ctrl->SetName(j.value("name", std::string("controller")));
            if (auto it = j.find("layers"); it != j.end()) {
                if (!it->is_array() || it->empty()) why = "\"layers\" must be a non-empty array";
                for (auto& lj : *it) {
                    // Stops at the first problem, so its reason is not overwritten by a later
                    // layer. It also skips the loop body when "layers" itself was refused.
                    if (!why.empty()) break;
                    AnimatorLayerDef layer;
                    if (ReadLayer(lj, true, layer, why)) ctrl->layers_.push_back(std::move(layer));
                }
            } else {
                AnimatorLayerDef layer;
                if (ReadLayer(j, false, layer, why)) ctrl->layers_.push_back(std::move(layer));
            }
        }
    } catch (const std::exception& e) {
        // Exceptions from reading members are turned into a reason, so callers get null and a text
        // instead of a throw.
        why = e.what();
    }
    if (!why.empty()) {
        // error may be null, and it is left untouched on success.
        if (error) *error = "animation controller: " + why;
        return nullptr;
    }
    return ctrl;
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, std::string* error) {
    std::string why;
    auto j = ParseJson(text, &why);
    if (!j) {
        if (error) *error = "animation controller: " + why;
        return nullptr;
    }
    return FromJson(*j, error);
}

// Writes the full form with "layers", even for a controller that was read from the short one.
// States are referred to by name and not by index, and speed, loop and next are left out at their
// defaults, so FromJson restores the same values.
Json AnimatorController::ToJson() const {
    Json j = Json::object();
    j["name"] = Name();
    Json layers = Json::array();
    for (auto& l : layers_) {
        Json lj = Json::object();
        lj["name"] = l.name;
        lj["defaultState"] = l.states[l.defaultState].name;
        Json states = Json::array();
        for (auto& s : l.states) {
            Json sj = Json::object();
            sj["name"] = s.name;
            sj["length"] = detail::ShortFloat(s.length);
            if (s.speed != 1) sj["speed"] = detail::ShortFloat(s.speed);
            if (s.loop) sj["loop"] = true;
            // nextDuration has no effect without a next state, so it is written only together with
            // one.
            if (s.next >= 0) {
                sj["next"] = l.states[s.next].name;
                sj["nextDuration"] = detail::ShortFloat(s.nextDuration);
            }
            states.push_back(std::move(sj));
        }
        lj["states"] = std::move(states);
        layers.push_back(std::move(lj));
    }
    j["layers"] = std::move(layers);
    return j;
}

const char* AnimatorController::DefaultJson() {
    // "closed" and "opened" give no length and thus have length 0: they count as played through at
    // once and stay current, having no "next".
    return R"({"name": "default", "layers": [{"name": "Base Layer", "defaultState": "closed", "states": [)"
           R"({"name": "closed"}, {"name": "opening", "length": 0.25}, {"name": "opened"},)"
           R"( {"name": "closing", "length": 0.25}]}]})";
}

std::shared_ptr<AnimatorController> AnimatorController::Default() {
    std::string error;
    // Parsed anew on each call, so callers do not share one controller object.
    auto c = Parse(DefaultJson(), &error);
    if (!c) Log::Error(error);
    return c;
}

const AnimatorLayerDef* AnimatorController::layer(int i) const {
    // Points into the controller's own list, so the result must not outlive the controller. An
    // index out of range gives null.
    return i >= 0 && i < static_cast<int>(layers_.size()) ? &layers_[i] : nullptr;
}

int AnimatorController::FindState(int layerIndex, int hash) const {
    const AnimatorLayerDef* l = layer(layerIndex);
    if (!l) return -1;
    // The short name and the full path are both accepted, and the first state that matches either
    // one wins.
    for (size_t i = 0; i < l->states.size(); ++i)
        if (l->states[i].shortNameHash == hash || l->states[i].fullPathHash == hash)
            return static_cast<int>(i);
    return -1;
}

void AnimatorController::SetResolver(Resolver r) {
    ResolverSlot() = std::move(r);
}

std::shared_ptr<AnimatorController> AnimatorController::Resolve(const std::string& name) {
    auto& r = ResolverSlot();
    // Null without a resolver; the animator's field reader reports that as a missing controller.
    return r ? r(name) : nullptr;
}

}  // namespace platform
