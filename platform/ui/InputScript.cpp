/*
 * Reads a script of timed actions, one JSON object per line, and replays it against a running
 * engine. Parse turns the text into a list sorted by frame, leaving out bad lines. For a given
 * frame, BeforeFrame goes first and plays pointer, tap, key, pause and resume actions; AfterFrame
 * then handles screenshots and quit. Both share the cursor next_: BeforeFrame moves it past older
 * frames but leaves it at the current one, and AfterFrame consumes that frame. Calling BeforeFrame
 * twice without AfterFrame between would therefore send the same input twice. Taps are resolved at
 * play time, against the scenes as they stand in that frame.
 */
#include "platform/ui/InputScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/gui/GuiSystem.h"
#include "platform/io/Fields.h"
#include "platform/io/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

using Kind = InputScript::Action::Kind;

struct KindName {
    const char* name;
    Kind kind;
};
// The names are matched exactly, case included, against the JSON member that carries the action.
constexpr KindName kKinds[] = {
    {"down", Kind::Down}, {"move", Kind::Move},   {"up", Kind::Up},         {"tap", Kind::Tap},
    {"key", Kind::Key},   {"pause", Kind::Pause}, {"resume", Kind::Resume}, {"screenshot", Kind::Screenshot},
    {"quit", Kind::Quit}};

// Applies to the texts an action carries: a tap's path and a screenshot's file name.
constexpr size_t kMaxTextBytes = 1024;
constexpr long long kMaxFrame = 1LL << 40;

// An empty row counts as blank too. Accepting '\r' lets the empty lines of a file with CRLF
// endings pass, since Parse splits at '\n' alone.
bool Blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// One line into an action; false with the reason.
bool ReadLine(std::string_view text, InputScript::Action& a, std::string& why) {
    std::string error;
    auto j = ParseJson(text, &error);
    if (!j) {
        why = "not JSON (" + error + ")";
        return false;
    }
    if (!j->is_object()) {
        why = "not a JSON object";
        return false;
    }
    auto frame = j->find("frame");
    // The type is tested before the value is fetched. A number written as 240.0 is a float in JSON
    // terms and is refused, as is anything above 2^40.
    if (frame == j->end() || !frame->is_number_integer() || frame->get<long long>() < 0 ||
        frame->get<long long>() > kMaxFrame) {
        why = "\"frame\" must be a whole number of 0 or more";
        return false;
    }
    a.frame = frame->get<long long>();
    const Json* value = nullptr;
    // Unknown members fail the line rather than being ignored, so a misspelt action is reported.
    // The order of "frame" and the action does not matter.
    for (auto it = j->begin(); it != j->end(); ++it) {
        if (it.key() == "frame") continue;
        auto k = std::find_if(std::begin(kKinds), std::end(kKinds),
                              [&](const KindName& n) { return it.key() == n.name; });
        if (k == std::end(kKinds)) {
            why = "unknown member \"" + it.key().substr(0, 64) + "\"";
            return false;
        }
        // value doubles as the mark that an action was already seen: a line with both "down" and
        // "up" stops here. It points into j, so it must not outlive this function.
        if (value) {
            why = "more than one action";
            return false;
        }
        a.kind = k->kind;
        value = &it.value();
    }
    if (!value) {
        why = "no action";
        return false;
    }
    switch (a.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
            if (!value->is_array() || value->size() != 2 || !(*value)[0].is_number() ||
                !(*value)[1].is_number()) {
                why = "a pointer position must be [x, y] in pixels";
                return false;
            }
            a.at = {(*value)[0].get<float>(), (*value)[1].get<float>()};
            // Tested after the conversion to float: 1e39 is a finite double but does not fit a
            // float.
            if (!std::isfinite(a.at.x) || !std::isfinite(a.at.y)) {
                why = "a pointer position must be finite";
                return false;
            }
            return true;
        case Kind::Tap:
        case Kind::Screenshot:
            if (!value->is_string() || value->get_ref<const std::string&>().empty() ||
                value->get_ref<const std::string&>().size() > kMaxTextBytes) {
                why = a.kind == Kind::Tap ? "a tap needs an object path" : "a screenshot needs a file name";
                return false;
            }
            a.text = value->get<std::string>();
            return true;
        case Kind::Key:
            // A name that maps to KeyCode::None is refused as well, so a key action in the list
            // has a real key.
            if (!value->is_string() || !KeyCodeFromName(value->get_ref<const std::string&>(), a.key) ||
                a.key == KeyCode::None) {
                why = "unknown key";
                return false;
            }
            return true;
        case Kind::Pause:
        case Kind::Resume:
        case Kind::Quit:
            // {"pause": false} is an error, not another way to write resume.
            if (!value->is_boolean() || !value->get<bool>()) {
                why = "the action's value must be true";
                return false;
            }
            return true;
    }
    return false;
}

// The first active object of the name, depth first.
GameObject* FindNamed(GameObject& go, std::string_view name, int depth) {
    // An inactive object hides its whole subtree from the search. The depth cap bounds the
    // recursion.
    if (depth > 256 || !go.activeInHierarchy()) return nullptr;
    if (go.Name() == name) return &go;
    for (auto& ch : go.children())
        if (auto* f = FindNamed(*ch, name, depth + 1)) return f;
    return nullptr;
}

// Gathers matches below go, not go itself, and includes inactive objects, unlike FindNamed. The
// caller needs to tell none, one and several apart, so the search descends no further once two are
// found; siblings in a loop already under way may still be added.
void CollectNamed(GameObject& go, std::string_view name, std::vector<GameObject*>& out, int depth) {
    if (depth > 256 || out.size() > 1) return;
    for (auto& ch : go.children()) {
        if (ch->Name() == name) out.push_back(ch.get());
        // The search goes on beneath a match too, so an object nested in another of the same name
        // makes the name ambiguous.
        CollectNamed(*ch, name, out, depth + 1);
    }
}

}  // namespace

InputScript InputScript::Parse(std::string_view text, std::string name) {
    InputScript s;
    s.name_ = std::move(name);
    size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its '\n'. Stepping pos to end + 1 then ends the loop, and a final
        // '\n' does not produce an extra empty line.
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines count towards the limit, which keeps line equal to the number an editor
        // shows. Actions read up to here are kept, and the cut adds a single error.
        if (++line > static_cast<int>(kMaxLines)) {
            Log::Error(s.name_ + ": more than " + std::to_string(kMaxLines) + " lines; the rest is left out");
            ++s.errors_;
            break;
        }
        if (Blank(row)) continue;
        Action a;
        a.line = line;
        std::string why;
        // Tested before parsing, so an overlong row never reaches the JSON parser. A row of
        // nothing but blanks was skipped above, whatever its length.
        if (row.size() > kMaxLineBytes)
            why = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
        else if (ReadLine(row, a, why)) {
            s.actions_.push_back(std::move(a));
            continue;
        }
        Log::Error(s.name_ + " line " + std::to_string(line) + ": " + why);
        ++s.errors_;
    }
    std::stable_sort(s.actions_.begin(), s.actions_.end(),
                     [](const Action& x, const Action& y) { return x.frame < y.frame; });
    return s;
}

// A file with bad lines still gives a script, even one with no actions; errors() tells how many
// problems Parse met. Null is kept for a file that cannot be read or is too large.
std::optional<InputScript> InputScript::Load(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Log::Error("input script " + path + " cannot be read");
        return std::nullopt;
    }
    // The size is checked before reading, so a huge file is not pulled into memory. The limit is
    // 16 MiB.
    if (size > kMaxFileBytes) {
        Log::Error("input script " + path + " is larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return std::nullopt;
    }
    std::string text;
    if (!ReadFile(path, text)) {
        Log::Error("input script " + path + " cannot be read");
        return std::nullopt;
    }
    auto s = Parse(text, "input script " + path);
    Log::Info("input script " + path + ": " + std::to_string(s.actions_.size()) + " actions");
    return s;
}

bool InputScript::HasScreenshots() const {
    return std::any_of(actions_.begin(), actions_.end(),
                       [](const Action& a) { return a.kind == Kind::Screenshot; });
}

// Finds the first action of the frame by binary search and scans to the frame's end. It leaves
// next_ alone, so it can be asked about any frame at any time.
bool InputScript::ScreenshotAt(long long frame) const {
    auto first = std::lower_bound(actions_.begin(), actions_.end(), frame,
                                  [](const Action& a, long long f) { return a.frame < f; });
    for (auto it = first; it != actions_.end() && it->frame == frame; ++it)
        if (it->kind == Kind::Screenshot) return true;
    return false;
}

// Logs a failure during play. It does not add to errors_, which counts problems from parsing
// alone.
void InputScript::Error(const Action& a, const std::string& what) const {
    Log::Error(name_ + " line " + std::to_string(a.line) + ": " + what);
}

GameObject* InputScript::FindTapTarget(std::string_view path, std::string& why) {
    // "home_panel/start_button" splits into root "home_panel" and rest "start_button". Without a
    // slash the whole path is the root name and rest is empty.
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    Engine* e = Engine::Current();
    if (!e || rootName.empty()) {
        why = "no such object";
        return nullptr;
    }
    // The root: the first active object of that name, in scene order (panels sit under a canvas).
    GameObject* root = nullptr;
    // The active scene is searched before the persistent one, and the first hit wins: later roots
    // are passed over once root is set.
    for (Scene* scene : {&e->activeScene(), &e->persistentScene()})
        for (auto& r : scene->roots())
            if (!root) root = FindNamed(*r, rootName, 0);
    if (!root) {
        why = "no object \"" + std::string(rootName) + "\" on screen";
        return nullptr;
    }
    // A bare root name, or one with a trailing slash, means the root itself.
    if (rest.empty()) return root;
    // The path lookup comes first, so its hit is taken even if the same name also occurs deeper
    // down. The search by name is a fallback for a rest without slashes.
    if (auto* byPath = root->Find(rest)) return byPath;
    if (rest.find('/') == std::string_view::npos) {
        std::vector<GameObject*> named;
        CollectNamed(*root, rest, named, 0);
        if (named.size() == 1) return named.front();
        if (named.size() > 1) {
            why = "more than one \"" + std::string(rest) + "\" under " + std::string(rootName);
            return nullptr;
        }
    }
    why = "no \"" + std::string(rest) + "\" under " + std::string(rootName);
    return nullptr;
}

bool InputScript::ScreenCentre(GameObject& target, Vector2& centre, std::string& why) {
    if (!target.activeInHierarchy()) {
        why = target.Path() + " is not active";
        return false;
    }
    auto* rt = dynamic_cast<RectTransform*>(target.transform());
    Canvas* canvas = target.GetComponentInParent<Canvas>();
    if (!rt || !canvas || !canvas->IsActiveAndEnabled()) {
        why = target.Path() + " is not on a canvas";
        return false;
    }
    // Layout must be brought up to date before the corners are read, or the tap could land where
    // the object was before this frame's changes.
    Canvas::ForceUpdateCanvases();
    Camera* camera = canvas->rootCanvas() ? canvas->rootCanvas()->eventCamera() : canvas->eventCamera();
    Vector2 sum;
    // Averaging the corners also works for a rotated rectangle. Corners (100,200), (100,300),
    // (300,300) and (300,200) sum to (800,1000), giving the centre (200,250).
    for (auto& corner : rt->GetWorldCorners()) sum = sum + RectTransform::WorldToScreenPoint(camera, corner);
    centre = sum / 4;
    Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // The centre decides: an object partly in view but with its centre outside is refused. centre
    // has been written by now even when the result is false.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !screen.Contains(centre)) {
        why = target.Path() + " is not on screen";
        return false;
    }
    return true;
}

void InputScript::BeforeFrame(Engine& engine, long long frame) {
    while (next_ < actions_.size() && actions_[next_].frame < frame) ++next_;  // a late start skips them
    // Walks with its own index so that next_ stays on this frame's first action, where AfterFrame
    // has to start to find screenshots and quit.
    for (size_t i = next_; i < actions_.size() && actions_[i].frame == frame; ++i) {
        const Action& a = actions_[i];
        EventSystem* es = nullptr;
        switch (a.kind) {
            case Kind::Down:
            case Kind::Move:
            case Kind::Up:
            case Kind::Tap:
                es = EventSystem::Current();
                if (!es) {
                    Error(a, "no event system to take the pointer");
                    break;
                }
                if (a.kind == Kind::Down) es->PointerDown(a.at);
                if (a.kind == Kind::Move) es->PointerMove(a.at);
                if (a.kind == Kind::Up) es->PointerUp(a.at);
                if (a.kind == Kind::Tap) {
                    std::string why;
                    GameObject* target = FindTapTarget(a.text, why);
                    Vector2 centre;
                    // ScreenCentre runs only when a target was found, so why holds the reason of
                    // whichever step failed. The break leaves the switch, and the frame's
                    // remaining actions still play.
                    if (!target || !ScreenCentre(*target, centre, why)) {
                        Error(a, "tap \"" + a.text + "\": " + why);
                        break;
                    }
                    es->Tap(centre);
                }
                break;
            case Kind::Key:
                if (auto* gui = GuiSystem::Obtain())
                    gui->PressKey(a.key);  // down in this frame, up in the next
                else
                    Error(a, "no key input in this run");
                break;
            case Kind::Pause:
                engine.Pause(true);
                break;
            case Kind::Resume:
                engine.Pause(false);
                break;
            case Kind::Screenshot:
            case Kind::Quit:
                break;  // after the frame
        }
    }
}

// Moves next_ past this frame's actions, including those BeforeFrame has already played.
void InputScript::AfterFrame(Engine& engine, long long frame, const Hooks& hooks) {
    for (; next_ < actions_.size() && actions_[next_].frame <= frame; ++next_) {
        const Action& a = actions_[next_];
        // Actions from frames that were skipped over are dropped without effect.
        if (a.frame < frame) continue;
        if (a.kind == Kind::Screenshot) {
            // Calling an empty std::function throws, so a run without the hook gets a logged error
            // instead.
            if (hooks.screenshot)
                hooks.screenshot(a.text);
            else
                Error(a, "this run cannot take screenshots");
        } else if (a.kind == Kind::Quit) {
            // The loop goes on after a quit, so a screenshot listed later for the same frame is
            // still taken.
            engine.RequestQuit();
        }
    }
}

}  // namespace platform
