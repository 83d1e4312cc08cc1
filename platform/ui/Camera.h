#pragma once
// A camera: looks along +z from its transform's world position (rotation about z turns its view), projects
// orthographically or in perspective onto its viewport rectangle of the screen. Renderers draw the enabled
// cameras in depth order, each showing the layers of its culling mask.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiFields.h"

namespace platform {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
PLATFORM_ENUM_NAMES(CameraClearFlags, {{CameraClearFlags::Skybox, "Skybox"},
                                       {CameraClearFlags::SolidColor, "SolidColor"},
                                       {CameraClearFlags::Depth, "Depth"},
                                       {CameraClearFlags::Nothing, "Nothing"}});

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
    QTYPE(Camera, Component)
public:
    ~Camera() override;
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    float depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    CameraClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c) { backgroundColor_ = c; }
    int cullingMask() const { return cullingMask_; }
    void SetCullingMask(int mask) { cullingMask_ = mask; }
    // Whether objects of the layer are drawn by this camera.
    bool Sees(int layer) const { return (cullingMask_ & Layers::MaskOf(layer)) != 0; }

    bool orthographic() const { return orthographic_; }
    void SetOrthographic(bool on) { orthographic_ = on; }
    // Half the view's height in world units.
    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float s) { orthographicSize_ = s; }
    // Vertical, degrees.
    float fieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float f) { fieldOfView_ = f; }
    float nearClipPlane() const { return nearClipPlane_; }
    void SetNearClipPlane(float d) { nearClipPlane_ = d; }
    float farClipPlane() const { return farClipPlane_; }
    void SetFarClipPlane(float d) { farClipPlane_ = d; }
    // Normalised viewport rectangle on the screen (0..1).
    Rect rect() const { return rect_; }
    void SetRect(Rect r) { rect_ = r; }

    // Kept for the renderer and for copying between cameras; they change no geometry.
    bool useOcclusionCulling() const { return useOcclusionCulling_; }
    void SetUseOcclusionCulling(bool on) { useOcclusionCulling_ = on; }
    bool allowHDR() const { return allowHDR_; }
    void SetAllowHDR(bool on) { allowHDR_ = on; }
    bool allowMSAA() const { return allowMSAA_; }
    void SetAllowMSAA(bool on) { allowMSAA_ = on; }
    bool allowDynamicResolution() const { return allowDynamicResolution_; }
    void SetAllowDynamicResolution(bool on) { allowDynamicResolution_ = on; }

    // The viewport in screen pixels, and its width over height.
    Rect pixelRect() const;
    float pixelWidth() const { return pixelRect().width; }
    float pixelHeight() const { return pixelRect().height; }
    float aspect() const;

    // Viewport points are 0..1 across the camera's viewport; z is the distance in front of the camera.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    // Screen points are pixels from the bottom left of the screen; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane (orthographic) or the camera (perspective) through the screen point.
    Ray ScreenPointToRay(Vector2 screen) const;

    // Enabled cameras of active objects, lowest depth first (the drawing order); equal depths keep the order
    // in which they were enabled.
    static std::vector<Camera*> allCameras();

private:
    // The camera's axes in the world: right and up in the view plane.
    void Axes(Vector3& position, Vector2& right, Vector2& up) const;

    float depth_ = 0;
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    Color backgroundColor_{0.19f, 0.3f, 0.47f, 0};
    int cullingMask_ = -1;
    bool orthographic_ = true;
    float orthographicSize_ = 5;
    float fieldOfView_ = 60;
    float nearClipPlane_ = 0.3f;
    float farClipPlane_ = 1000;
    Rect rect_{0, 0, 1, 1};
    bool useOcclusionCulling_ = true;
    bool allowHDR_ = true;
    bool allowMSAA_ = true;
    bool allowDynamicResolution_ = false;
    long long enableOrder_ = 0;
};

}  // namespace platform
