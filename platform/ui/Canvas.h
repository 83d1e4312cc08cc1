#pragma once
// The root of a UI: the canvas, its scaler, canvas groups and the raycaster that finds its graphics under a
// screen point.
//
// A root canvas is laid out from the screen: its rect is the screen (the camera's viewport in camera mode)
// in canvas units (pixels over the scale factor), and in camera mode it stands planeDistance in front of its
// camera, scaled so that it exactly fills the camera's view. The UI system lays out every enabled root canvas
// at the start of each frame and again before drawing; Canvas::ForceUpdateCanvases() does it at once.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiFields.h"

namespace platform {

class Camera;
class CanvasScaler;
class RectTransform;
struct RaycastResult;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
PLATFORM_ENUM_NAMES(RenderMode, {{RenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
                                 {RenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"},
                                 {RenderMode::WorldSpace, "WorldSpace"}});

class Canvas : public Component {
    QTYPE(Canvas, Component)
public:
    ~Canvas() override;
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode m);
    // Null when none is set or it has been destroyed.
    Camera* worldCamera() const;
    void SetWorldCamera(const std::shared_ptr<Camera>& camera);
    bool pixelPerfect() const { return pixelPerfect_; }
    void SetPixelPerfect(bool on) { pixelPerfect_ = on; }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d);
    // A nested canvas sorts by its own order when this is set; a root canvas always does.
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool on) { overrideSorting_ = on; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    // The sorting order that applies to this canvas's graphics (the nearest sorting canvas's).
    int effectiveSortingOrder() const;

    // From the scaler on a root canvas; a nested canvas takes its root's.
    float scaleFactor() const;
    // Sets the factor used when there is no scaler.
    void SetScaleFactor(float f);
    float referencePixelsPerUnit() const;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The camera that sees this canvas for raycasts: null for an overlay canvas or a camera-mode canvas
    // without a camera (both behave as overlays), the world camera otherwise.
    Camera* eventCamera() const;
    // The order in which root canvases were enabled (overlay canvases of equal sorting order draw in it).
    long long renderOrder() const { return renderOrder_; }
    RectTransform* rectTransform() const;

    // Lays out this canvas (a root canvas from the screen and its camera); cheap when nothing changed.
    void UpdateLayout();
    // Every enabled canvas, in the order they were enabled.
    static const std::vector<Canvas*>& allCanvases();
    // Lays out every enabled root canvas and runs the layout groups now.
    static void ForceUpdateCanvases();

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    std::weak_ptr<Camera> worldCamera_;
    bool pixelPerfect_ = false;
    float planeDistance_ = 100;
    bool overrideSorting_ = false;
    int sortingOrder_ = 0;
    float scaleFactor_ = 1;
    float referencePixelsPerUnit_ = 100;
    long long renderOrder_ = 0;
};

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
PLATFORM_ENUM_NAMES(ScaleMode, {{ScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                                {ScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"},
                                {ScaleMode::ConstantPhysicalSize, "ConstantPhysicalSize"}});

enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
PLATFORM_ENUM_NAMES(ScreenMatchMode, {{ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
                                      {ScreenMatchMode::Expand, "Expand"},
                                      {ScreenMatchMode::Shrink, "Shrink"}});

enum class PhysicalUnit { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };
PLATFORM_ENUM_NAMES(PhysicalUnit, {{PhysicalUnit::Centimeters, "Centimeters"},
                                   {PhysicalUnit::Millimeters, "Millimeters"},
                                   {PhysicalUnit::Inches, "Inches"},
                                   {PhysicalUnit::Points, "Points"},
                                   {PhysicalUnit::Picas, "Picas"}});

// Sets the scale factor of the canvas on its object.
//
// Scale with screen size, matching width or height: the factor blends the width ratio and the height ratio
// (screen over reference) in log space: 2 ^ lerp(log2(w / refW), log2(h / refH), match). Expand takes the
// smaller ratio, Shrink the larger.
class CanvasScaler : public Component {
    QTYPE(CanvasScaler, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    ScaleMode uiScaleMode() const { return mode_; }
    void SetUiScaleMode(ScaleMode m) { mode_ = m; }
    // Constant pixel size.
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float f) { scaleFactor_ = f; }
    // Scale with screen size.
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 r) { referenceResolution_ = r; }
    ScreenMatchMode screenMatchMode() const { return matchMode_; }
    void SetScreenMatchMode(ScreenMatchMode m) { matchMode_ = m; }
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = Clamp01(m); }
    // Constant physical size.
    PhysicalUnit physicalUnit() const { return physicalUnit_; }
    void SetPhysicalUnit(PhysicalUnit u) { physicalUnit_ = u; }
    float fallbackScreenDPI() const { return fallbackScreenDPI_; }
    void SetFallbackScreenDPI(float d) { fallbackScreenDPI_ = d; }
    float defaultSpriteDPI() const { return defaultSpriteDPI_; }
    void SetDefaultSpriteDPI(float d) { defaultSpriteDPI_ = d; }
    // Sprite pixels per unit that make one sprite pixel one canvas unit.
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float p) { referencePixelsPerUnit_ = p; }
    float dynamicPixelsPerUnit() const { return dynamicPixelsPerUnit_; }
    void SetDynamicPixelsPerUnit(float p) { dynamicPixelsPerUnit_ = p; }

    // The factor for a screen of the given size in pixels (always finite and above 0), and for this screen.
    float ComputeScaleFactor(Vector2 screenSize) const;
    float currentScaleFactor() const;

private:
    ScaleMode mode_ = ScaleMode::ConstantPixelSize;
    float scaleFactor_ = 1;
    Vector2 referenceResolution_{800, 600};
    ScreenMatchMode matchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float match_ = 0;
    PhysicalUnit physicalUnit_ = PhysicalUnit::Points;
    float fallbackScreenDPI_ = 96;
    float defaultSpriteDPI_ = 96;
    float referencePixelsPerUnit_ = 100;
    float dynamicPixelsPerUnit_ = 1;
};

// Alpha, interactivity and raycast blocking for an object and everything below it.
class CanvasGroup : public Component, public RaycastFilter {
    QTYPE(CanvasGroup, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = Clamp01(a); }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
    // Stops the groups above from applying to this subtree.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool on);

    bool IsRaycastLocationValid(Vector2, const Camera*) override { return blocksRaycasts_; }

    // Whether the enabled groups on the object and its ancestors allow interaction. Kept per object until
    // the hierarchy or a group changes, so every control asking on each frame costs a compare.
    static bool GroupsAllowInteraction(const GameObject* go);
    // The product of the enabled groups' alphas on the object and its ancestors.
    static float GroupAlpha(const GameObject* go);

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Finds the graphics of its canvas under a screen point. Graphics under a nested canvas with a raycaster of
// its own are that raycaster's.
class GraphicRaycaster : public Component {
    QTYPE(GraphicRaycaster, Component)
public:
    ~GraphicRaycaster() override;
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void SetIgnoreReversedGraphics(bool on) { ignoreReversedGraphics_ = on; }

    Canvas* canvas() const;
    Camera* eventCamera() const;
    // The raycaster on the root canvas above (itself when on the root).
    const GraphicRaycaster* rootRaycaster() const;

    // Appends the hits front to back within this raycaster (deepest drawn first).
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& results) const;

    // Active, enabled raycasters in the order they were enabled.
    static const std::vector<GraphicRaycaster*>& all();

private:
    bool ignoreReversedGraphics_ = true;
};

}  // namespace platform
