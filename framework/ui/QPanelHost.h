#pragma once
// What a panel asks of the UI module that registers it. The UI module implements this and becomes the
// current host when it is constructed (the last one constructed wins; a destroyed host stops being
// current). Panels look the host up when they need it, so a panel never outlives the host it points to.
#include <memory>

namespace platform {
class AnimatorController;
class Camera;
class Canvas;
class CanvasScaler;
class GameObject;
}  // namespace platform

namespace qelto {

class QPanel;

class QPanelHost {
public:
    QPanelHost();
    virtual ~QPanelHost();
    QPanelHost(const QPanelHost&) = delete;
    QPanelHost& operator=(const QPanelHost&) = delete;

    // Null when there is none.
    static QPanelHost* Current();
    // Makes this host current again (a test or a restart that built another one in between).
    void MakeCurrentPanelHost();

    // The object the panels' canvases and cameras are created under (the entry object); null puts them at
    // the root of the active scene.
    virtual platform::GameObject* PanelRoot() const = 0;
    // The template canvas, its scaler and its camera, whose settings every panel copies; each may be null.
    virtual platform::Canvas* PanelTemplateCanvas() const = 0;
    virtual platform::CanvasScaler* PanelTemplateScaler() const = 0;
    virtual platform::Camera* PanelTemplateCamera() const = 0;
    // Given to a panel whose content has no animation controller of its own; may be null.
    virtual std::shared_ptr<platform::AnimatorController> PanelDefaultController() const = 0;
    // The panel is open, opening or queued for opening here (panels refuse Open/Close calls otherwise).
    virtual bool PanelWillOpen(const QPanel& panel) const = 0;
    // The panel's closing has completed: take it off the drive list (it stays registered).
    virtual void PanelClosed(QPanel& panel) = 0;
};

}  // namespace qelto
