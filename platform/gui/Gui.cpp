/*
 * Takes immediate-mode GUI calls and passes them to a backend during one pass per frame.
 * BeginFrame picks the frame's key event, Render opens the pass and EndFrame closes it. A static
 * call gets the system through ForCall, builds an item with style, color, layout and occurrence
 * number, and hands it to the backend. Begin calls also push onto the stack of open groups, which
 * End calls unwind, so the backend gets a matching end for each group. The color, labels and
 * occurrence counts are shared by the calls of a pass and start fresh with the next one.
 */
#include "platform/gui/Gui.h"

#include <algorithm>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"

namespace platform {
namespace {

// The system found last, kept to spare the service lookup. Find trusts it only while its engine is
// the current one, and the destructor clears it so that it can't dangle.
GuiSystem* cached = nullptr;
const Color kWhite{1, 1, 1, 1};

GuiSkin MakeDefaultSkin() {
    GuiSkin s;
    auto make = [](const char* name, GuiPadding padding) {
        GuiStyle st;
        st.name = name;
        st.padding = padding;
        return st;
    };
    s.none = make("none", {0, 0, 0, 0});
    s.label = make("label", {2, 2, 2, 2});
    s.button = make("button", {6, 6, 3, 3});
    s.toggle = make("toggle", {18, 2, 2, 2});
    s.textField = make("textfield", {3, 3, 3, 3});
    s.textArea = make("textarea", {3, 3, 3, 3});
    s.box = make("box", {4, 4, 4, 4});
    s.window = make("window", {6, 6, 20, 6});
    s.scrollView = make("scrollview", {0, 0, 0, 0});
    return s;
}

// Ignores case for ASCII letters only, so "Button" matches "button"; other bytes must be equal.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// ---- skin

const GuiSkin& GuiSkin::Default() {
    static const GuiSkin skin = MakeDefaultSkin();
    return skin;
}

// The result points into this skin, so it must not outlive the skin. Null means no style has that
// name.
const GuiStyle* GuiSkin::FindStyle(std::string_view name) const {
    for (const GuiStyle* s :
         {&none, &label, &button, &toggle, &textField, &textArea, &box, &window, &scrollView})
        if (SameName(s->name, name)) return s;
    return nullptr;
}

const GuiStyle& GuiSkin::GetStyle(std::string_view name) const {
    if (const GuiStyle* s = FindStyle(name)) return *s;
    // An unknown name is no failure for the caller: it gets the plain style and a warning in the
    // log.
    Log::Warning("Unable to find style '" + std::string(name) + "' in skin");
    return none;
}

// ---- system

GuiSystem::GuiSystem(std::shared_ptr<GuiBackend> backend) : contentColor_(kWhite) {
    // SetBackend ignores null, so the headless backend is put in here. Later code calls through
    // backend_ without checking it.
    SetBackend(backend ? std::move(backend) : std::make_shared<HeadlessGuiBackend>());
}

GuiSystem::~GuiSystem() {
    // Closed first, while the backend still exists, so that open groups get their end calls.
    if (inPass_) EndPass();
    // The pointer is compared with the current engine before use, so an engine that is no longer
    // current isn't called.
    if (engine_ && Engine::Current() == engine_) engine_->RemoveSystem(this);
    if (cached == this) cached = nullptr;
}

// An engine keeps one system: a second call only swaps the backend, and only when one is given.
// The services share ownership of the system while the engine's system list gets a raw pointer,
// which the destructor takes out again.
std::shared_ptr<GuiSystem> GuiSystem::Install(Engine& engine, std::shared_ptr<GuiBackend> backend) {
    if (auto existing = engine.services().Shared<GuiSystem>()) {
        if (backend) existing->SetBackend(std::move(backend));
        return existing;
    }
    auto system = std::make_shared<GuiSystem>(std::move(backend));
    system->engine_ = &engine;
    engine.services().Set<GuiSystem>(system);
    engine.AddSystem(system.get());
    return system;
}

GuiSystem* GuiSystem::Find() {
    auto* e = Engine::Current();
    if (!e) return nullptr;
    if (cached && cached->engine_ == e) return cached;
    cached = e->services().Find<GuiSystem>();
    return cached;
}

GuiSystem* GuiSystem::Obtain() {
    if (auto* s = Find()) return s;
    auto* e = Engine::Current();
    if (!e) return nullptr;
    Log::Info("GUI: no backend installed, using the headless recorder");
    // The shared pointer returned here is dropped at once; the raw one stays good because the
    // engine's services own the system.
    auto* s = Install(*e).get();
    // Installed in the middle of a frame's GUI pass: open this frame's pass now.
    if (e->InFrame()) s->BeginPass();
    return s;
}

// A swap in the middle of a pass ends the pass on the old backend, closing its groups there, and
// begins one on the new backend. That new pass starts with no open groups, white content color and
// fresh occurrence counts.
void GuiSystem::SetBackend(std::shared_ptr<GuiBackend> backend) {
    if (!backend || backend == backend_) return;
    bool wasInPass = inPass_;
    if (wasInPass) EndPass();
    backend_ = std::move(backend);
    headless_ = dynamic_cast<HeadlessGuiBackend*>(backend_.get());
    if (wasInPass) BeginPass();
}

void GuiSystem::KeyDown(KeyCode key) {
    keyQueue_.push_back({GuiEventType::KeyDown, key});
}
void GuiSystem::KeyUp(KeyCode key) {
    keyQueue_.push_back({GuiEventType::KeyUp, key});
}
// Takes two frames to play out, since BeginFrame delivers one event per frame: the key is down and
// held in the first, up and no longer held in the second.
void GuiSystem::PressKey(KeyCode key) {
    KeyDown(key);
    KeyUp(key);
}

bool GuiSystem::GetKey(KeyCode key) const {
    return std::find(held_.begin(), held_.end(), key) != held_.end();
}
bool GuiSystem::GetKeyDown(KeyCode key) const {
    return event_.type == GuiEventType::KeyDown && event_.keyCode == key;
}
bool GuiSystem::GetKeyUp(KeyCode key) const {
    return event_.type == GuiEventType::KeyUp && event_.keyCode == key;
}

// Takes at most one queued event per frame. With an empty queue the event stays a default one, so
// GetKeyDown and GetKeyUp answer for a single frame while GetKey lasts until the key-up.
void GuiSystem::BeginFrame() {
    event_ = GuiEvent{};
    if (keyQueue_.empty()) return;
    event_ = keyQueue_.front();
    keyQueue_.pop_front();
    auto it = std::find(held_.begin(), held_.end(), event_.keyCode);
    // A repeated key-down adds no second entry, so one key-up is enough to release the key.
    if (event_.type == GuiEventType::KeyDown && it == held_.end()) held_.push_back(event_.keyCode);
    if (event_.type == GuiEventType::KeyUp && it != held_.end()) held_.erase(it);
}

void GuiSystem::Render() {
    BeginPass();
}

void GuiSystem::EndFrame() {
    if (inPass_) EndPass();
}

void GuiSystem::BeginPass() {
    // A pass still open is finished first, so the backend never sees two begins in a row.
    if (inPass_) EndPass();
    inPass_ = true;
    contentColor_ = kWhite;
    stack_.clear();
    nextControlName_.clear();
    // Counting restarts with each pass, so a control drawn in the same order gets the same number
    // every frame.
    occurrences_.clear();
    backend_->BeginPass(event_);
}

void GuiSystem::EndPass() {
    if (!inPass_) return;
    if (!stack_.empty()) {
        Log::Warning("GUI: " + std::to_string(stack_.size()) + " group(s) left open at the end of the pass");
        // Innermost group first, the reverse of the order in which they were opened.
        while (!stack_.empty()) {
            Group g = stack_.back().group;
            stack_.pop_back();
            CloseGroup(g);
        }
    }
    backend_->EndPass();
    inPass_ = false;
}

// The gate for calls that need an open pass: null tells the caller to do nothing or give its input
// back. The warning comes once per frame count, however many calls are refused.
GuiSystem* GuiSystem::ForCall() {
    GuiSystem* s = Obtain();
    if (!s) return nullptr;
    if (s->inPass_) return s;
    int frame = Time::frameCount();
    if (s->warnedFrame_ != frame) {
        s->warnedFrame_ = frame;
        Log::Warning("GUI calls are only taken inside the GUI pass");
    }
    return nullptr;
}

void GuiSystem::Push(Group group) {
    stack_.push_back({group, {}});
}

void GuiSystem::CloseGroup(Group group) {
    switch (group) {
        case Group::Area:
            backend_->EndArea();
            break;
        case Group::ScrollView:
            backend_->EndScrollView();
            break;
        case Group::Horizontal:
            backend_->EndHorizontal();
            break;
    }
}

// Closes the innermost open group of this kind and everything opened inside it. With Area,
// Horizontal and ScrollView open in that order, EndArea closes the scroll view, the horizontal and
// then the area, with a warning. Without a match nothing is closed.
bool GuiSystem::PopTo(Group group) {
    auto it =
        std::find_if(stack_.rbegin(), stack_.rend(), [group](const Open& o) { return o.group == group; });
    // Indexed by the Group value, so the order must follow that enum.
    static const char* names[] = {"EndArea", "EndScrollView", "EndHorizontal"};
    if (it == stack_.rend()) {
        Log::Warning(std::string("GUI: ") + names[static_cast<int>(group)] + " without a matching Begin");
        return false;
    }
    if (it != stack_.rbegin()) {
        Log::Warning(std::string("GUI: ") + names[static_cast<int>(group)] +
                     " closes groups left open inside it");
    }
    // The search above found a match, so the loop returns before the stack runs empty.
    while (true) {
        Group g = stack_.back().group;
        stack_.pop_back();
        CloseGroup(g);
        if (g == group) return true;
    }
}

// Numbers controls of the same kind and text from 0 within a pass. Two "OK" buttons get 0 and 1,
// while an "OK" label starts at 0 again because the kind is part of the key.
int GuiSystem::NextOccurrence(char kind, std::string_view text) {
    std::string key;
    key.reserve(text.size() + 1);
    key.push_back(kind);
    key.append(text);
    return occurrences_[key]++;
}

// A name set for the next control wins and is used up. Otherwise the field takes the last label of
// the innermost open group, which stays in place for further fields; outside any group the label
// is empty.
std::string GuiSystem::TakeFieldLabel() {
    if (!nextControlName_.empty()) return std::exchange(nextControlName_, {});
    return stack_.empty() ? std::string() : stack_.back().lastLabel;
}

void GuiSystem::NoteLabel(std::string_view text) {
    if (!stack_.empty()) stack_.back().lastLabel.assign(text);
}

// ---- static calls

GuiLayout Gui::Fold(Options options) {
    GuiLayout l;
    // Options are applied in order, so the later of two with the same kind wins: Width 100
    // followed by Width 50 gives 50.
    for (const auto& o : options) {
        float v = o.value;
        switch (o.kind) {
            case GuiOption::Kind::Width:
                l.width = v;
                break;
            case GuiOption::Kind::Height:
                l.height = v;
                break;
            case GuiOption::Kind::MinWidth:
                l.minWidth = v;
                break;
            case GuiOption::Kind::MinHeight:
                l.minHeight = v;
                break;
            case GuiOption::Kind::MaxWidth:
                l.maxWidth = v;
                break;
            case GuiOption::Kind::MaxHeight:
                l.maxHeight = v;
                break;
            case GuiOption::Kind::ExpandWidth:
                l.expandWidth = v != 0;
                break;
            case GuiOption::Kind::ExpandHeight:
                l.expandHeight = v != 0;
                break;
        }
    }
    return l;
}

void Gui::BeginArea(const Rect& rect) {
    BeginArea(rect, {}, skin().none);
}
void Gui::BeginArea(const Rect& rect, std::string_view title) {
    BeginArea(rect, title, skin().none);
}

void Gui::BeginArea(const Rect& rect, std::string_view title, const GuiStyle& style) {
    auto* s = GuiSystem::ForCall();
    if (!s) return;
    GuiItem item{title, &style, s->contentColor_, {}, s->NextOccurrence('a', title), {}};
    s->backend_->BeginArea(rect, item);
    s->Push(GuiSystem::Group::Area);
}

void Gui::EndArea() {
    if (auto* s = GuiSystem::ForCall()) s->PopTo(GuiSystem::Group::Area);
}

Vector2 Gui::BeginScrollView(Vector2 scroll, Options options) {
    auto* s = GuiSystem::ForCall();
    // Outside a pass the caller's scroll position comes back unchanged, so storing the result
    // loses nothing.
    if (!s) return scroll;
    GuiItem item{{}, &skin().scrollView, s->contentColor_, Fold(options), s->NextOccurrence('s', {}), {}};
    Vector2 result = s->backend_->BeginScrollView(scroll, item);
    s->Push(GuiSystem::Group::ScrollView);
    return result;
}

void Gui::EndScrollView() {
    if (auto* s = GuiSystem::ForCall()) s->PopTo(GuiSystem::Group::ScrollView);
}

void Gui::BeginHorizontal(Options options) {
    BeginHorizontal(skin().none, options);
}

void Gui::BeginHorizontal(const GuiStyle& style, Options options) {
    auto* s = GuiSystem::ForCall();
    if (!s) return;
    GuiItem item{{}, &style, s->contentColor_, Fold(options), s->NextOccurrence('h', {}), {}};
    s->backend_->BeginHorizontal(item);
    s->Push(GuiSystem::Group::Horizontal);
}

void Gui::EndHorizontal() {
    if (auto* s = GuiSystem::ForCall()) s->PopTo(GuiSystem::Group::Horizontal);
}

void Gui::Space(float pixels) {
    if (auto* s = GuiSystem::ForCall()) s->backend_->Space(pixels);
}

void Gui::FlexibleSpace() {
    if (auto* s = GuiSystem::ForCall()) s->backend_->FlexibleSpace();
}

void Gui::Label(std::string_view text, Options options) {
    Label(text, skin().label, options);
}

void Gui::Label(std::string_view text, const GuiStyle& style, Options options) {
    auto* s = GuiSystem::ForCall();
    if (!s) return;
    GuiItem item{text, &style, s->contentColor_, Fold(options), s->NextOccurrence('l', text), {}};
    s->backend_->Label(item);
    // Remembered for a text field that follows in the same group. The overload taking a rectangle
    // doesn't do this, so its text never names a field.
    s->NoteLabel(text);
}

void Gui::Label(const Rect& rect, std::string_view text) {
    Label(rect, text, skin().label);
}

void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    auto* s = GuiSystem::ForCall();
    if (!s) return;
    GuiItem item{text, &style, s->contentColor_, {}, s->NextOccurrence('l', text), {}};
    s->backend_->LabelAt(rect, item);
}

bool Gui::Button(std::string_view text, Options options) {
    return Button(text, skin().button, options);
}

bool Gui::Button(std::string_view text, const GuiStyle& style, Options options) {
    auto* s = GuiSystem::ForCall();
    if (!s) return false;
    GuiItem item{text, &style, s->contentColor_, Fold(options), s->NextOccurrence('b', text), {}};
    return s->backend_->Button(item);
}

bool Gui::Toggle(bool value, std::string_view text, Options options) {
    return Toggle(value, text, skin().toggle, options);
}

bool Gui::Toggle(bool value, std::string_view text, const GuiStyle& style, Options options) {
    auto* s = GuiSystem::ForCall();
    if (!s) return value;
    GuiItem item{text, &style, s->contentColor_, Fold(options), s->NextOccurrence('t', text), {}};
    return s->backend_->Toggle(item, value);
}

std::string Gui::TextField(std::string_view text, Options options) {
    auto* s = GuiSystem::ForCall();
    if (!s) return std::string(text);
    // Taken before the item is built because the label is also the key for the occurrence count.
    std::string label = s->TakeFieldLabel();
    GuiItem item{{},   &skin().textField, s->contentColor_, Fold(options), s->NextOccurrence('f', label),
                 label};
    return s->backend_->TextField(item, text, false);
}

std::string Gui::TextArea(std::string_view text, Options options) {
    auto* s = GuiSystem::ForCall();
    if (!s) return std::string(text);
    std::string label = s->TakeFieldLabel();
    // Counts under the same kind as TextField, so a field and an area sharing one label get
    // different numbers.
    GuiItem item{{}, &skin().textArea, s->contentColor_, Fold(options), s->NextOccurrence('f', label), label};
    return s->backend_->TextField(item, text, true);
}

void Gui::SetNextControlName(std::string_view name) {
    // A name no text field takes up is dropped when the next pass begins.
    if (auto* s = GuiSystem::ForCall()) s->nextControlName_.assign(name);
}

Color Gui::contentColor() {
    // Uses Find, so merely reading the color doesn't install a system.
    auto* s = GuiSystem::Find();
    return s ? s->contentColor_ : kWhite;
}

void Gui::SetContentColor(Color color) {
    // Works outside a pass too, but the next BeginPass sets the color back to white.
    if (auto* s = GuiSystem::Obtain()) s->contentColor_ = color;
}

const GuiEvent& Gui::currentEvent() {
    static const GuiEvent none;
    auto* s = GuiSystem::Find();
    return s ? s->event_ : none;
}

bool Gui::InPass() {
    auto* s = GuiSystem::Find();
    return s && s->inPass_;
}

}  // namespace platform
