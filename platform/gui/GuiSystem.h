#pragma once
// The engine's GUI: the backend, the GUI pass around the components' OnGuiPass, and the keys.
//
// Installed on an engine as a service and a per-frame system:
//     auto gui = platform::GuiSystem::Install(engine);            // headless recorder (tests, headless run)
//     platform::GuiSystem::Install(engine, imguiBackend);          // desktop
// The first Gui call on an engine without one installs the headless recorder itself.
//
// Frame: BeginFrame takes the next queued key event (the keyboard state and the pass's current event);
// Render opens the pass right before the components' OnGuiPass; EndFrame closes it.
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/GuiTypes.h"

namespace platform {

class HeadlessGuiBackend;

class GuiSystem : public EngineSystem {
public:
    explicit GuiSystem(std::shared_ptr<GuiBackend> backend = nullptr);
    ~GuiSystem() override;
    GuiSystem(const GuiSystem&) = delete;
    GuiSystem& operator=(const GuiSystem&) = delete;

    // Installs a system on the engine (the headless recorder when no backend is given) and returns it; an
    // engine that already has one keeps it and only takes the given backend.
    static std::shared_ptr<GuiSystem> Install(Engine& engine, std::shared_ptr<GuiBackend> backend = nullptr);
    static GuiSystem* Find();
    // Installs the headless one when missing; null without an engine.
    static GuiSystem* Obtain();

    GuiBackend& backend() { return *backend_; }
    // The recorder when that is the backend, else null.
    HeadlessGuiBackend* headless() { return headless_; }
    void SetBackend(std::shared_ptr<GuiBackend> backend);

    // Keys arrive as events, one per frame in the order given (a pass handles one key event).
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    // Down in the next frame, up in the one after.
    void PressKey(KeyCode key);
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    const GuiEvent& currentEvent() const { return event_; }

    // The pass. The engine frame opens and closes it; a test without frames may do it by hand.
    void BeginPass();
    void EndPass();
    bool inPass() const { return inPass_; }

    void BeginFrame() override;
    void Render() override;
    void EndFrame() override;

private:
    friend class Gui;
    enum class Group { Area, ScrollView, Horizontal };
    struct Open {
        Group group;
        std::string lastLabel;  // the last label drawn directly in this group
    };

    // The system serving Gui calls now: open pass required; warns once per frame otherwise.
    static GuiSystem* ForCall();
    void Push(Group group);
    // Closes groups down to the nearest of this kind; false (with a warning) when none is open.
    bool PopTo(Group group);
    void CloseGroup(Group group);
    int NextOccurrence(char kind, std::string_view text);
    std::string TakeFieldLabel();
    void NoteLabel(std::string_view text);

    std::shared_ptr<GuiBackend> backend_;
    HeadlessGuiBackend* headless_ = nullptr;
    Engine* engine_ = nullptr;

    std::deque<GuiEvent> keyQueue_;
    GuiEvent event_;
    std::vector<KeyCode> held_;

    bool inPass_ = false;
    int warnedFrame_ = -1;
    Color contentColor_;
    std::vector<Open> stack_;
    std::string nextControlName_;
    std::unordered_map<std::string, int> occurrences_;
};

}  // namespace platform
