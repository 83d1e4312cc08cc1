/*
 * Sets up the scene that UI tests act on. A test usually installs a screen on its engine, then
 * makes a canvas and hangs images below it. Canvases and images go on the UI layer, the one layer
 * that cameras made here draw. The builders return shared pointers, so a test can hold on to the
 * parts it wants to change or measure.
 */
#pragma once
// Small builders for UI tests: a device of a given screen size, cameras, canvases and images.
#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/device/Device.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace uitest {

// A real 64 x 32 red PNG.
inline std::string RedPng64x32() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x2d, 0xff, 0xe9, 0xd3, 0x00,
        0x00, 0x00, 0x4a, 0x49, 0x44, 0x41, 0x54, 0x58, 0xc3, 0xed, 0xcf, 0x41, 0x0d, 0x00, 0x20, 0x10, 0xc0,
        0x30, 0xc0, 0xbf, 0xe7, 0x43, 0x04, 0x8f, 0x86, 0x64, 0x53, 0xd0, 0xed, 0x59, 0x7f, 0x77, 0x34, 0xa0,
        0x01, 0x0d, 0x68, 0x40, 0x03, 0x1a, 0xd0, 0x80, 0x06, 0x34, 0xa0, 0x01, 0x0d, 0x68, 0x40, 0x03, 0x1a,
        0xd0, 0x80, 0x06, 0x34, 0xa0, 0x01, 0x0d, 0x68, 0x40, 0x03, 0x1a, 0xd0, 0x80, 0x06, 0x34, 0xa0, 0x01,
        0x0d, 0x68, 0x40, 0x03, 0x1a, 0xd0, 0x80, 0xd7, 0x2e, 0x24, 0x96, 0x01, 0x3f, 0x3f, 0x74, 0x5f, 0x56,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the data contains zero bytes, which would otherwise
    // end the string early.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Registers a headless device as the engine's device service. The size is set before the device is
// registered, so nothing can see it without a screen. The returned pointer is the registered
// device itself, which lets a test change its facts later.
inline std::shared_ptr<platform::HeadlessDevice> InstallScreen(platform::Engine& engine, int width,
                                                               int height) {
    auto device = std::make_shared<platform::HeadlessDevice>();
    device->MutableFacts().SetScreen(width, height);
    engine.services().Set<platform::Device>(device);
    return device;
}

// An orthographic camera at the position, drawing the UI layer.
inline std::shared_ptr<platform::Camera> MakeCamera(const std::string& name, platform::Vector3 pos,
                                                    float depth, float orthoSize,
                                                    platform::GameObject* parent = nullptr) {
    auto go = platform::GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(pos);
    auto cam = go->AddComponent<platform::Camera>();
    cam->SetDepth(depth);
    cam->SetOrthographicSize(orthoSize);
    // MakeCanvas and MakeImage put their objects on this layer; an object left on another layer is
    // not drawn by this camera.
    cam->SetCullingMask(platform::Layers::MaskOf(platform::Layers::UI));
    return cam;
}

// The parts of one canvas, all on the same object. The scaler stays null unless MakeCanvas was
// given a reference resolution.
struct CanvasSet {
    std::shared_ptr<platform::GameObject> object;
    std::shared_ptr<platform::Canvas> canvas;
    std::shared_ptr<platform::CanvasScaler> scaler;
};

// A root canvas with a raycaster; camera mode when a camera is given, overlay otherwise. With a reference
// resolution, its scaler scales with the screen size at the given match.
inline CanvasSet MakeCanvas(const std::string& name, const std::shared_ptr<platform::Camera>& camera,
                            platform::Vector2 reference = {0, 0}, float match = 0,
                            platform::GameObject* parent = nullptr) {
    CanvasSet s;
    s.object = platform::GameObject::Create(name, parent);
    s.object->SetLayer(platform::Layers::UI);
    // The width alone decides: the default {0, 0} adds no scaler, and then match has no effect.
    if (reference.x > 0) {
        s.scaler = s.object->AddComponent<platform::CanvasScaler>();
        s.scaler->SetUiScaleMode(platform::ScaleMode::ScaleWithScreenSize);
        s.scaler->SetReferenceResolution(reference);
        s.scaler->SetMatchWidthOrHeight(match);
    }
    s.canvas = s.object->AddComponent<platform::Canvas>();
    // Without a camera the render mode is left as the canvas component starts out.
    if (camera) {
        s.canvas->SetRenderMode(platform::RenderMode::ScreenSpaceCamera);
        s.canvas->SetWorldCamera(camera);
    }
    s.object->AddComponent<platform::GraphicRaycaster>();
    // Brings the canvas up to date now, so a test can add children and measure them before it has
    // run a frame.
    platform::Canvas::ForceUpdateCanvases();
    return s;
}

// An image under the parent, anchored at the centre, of the given size and anchored position.
inline std::shared_ptr<platform::Image> MakeImage(const std::string& name, platform::GameObject* parent,
                                                  platform::Vector2 size,
                                                  platform::Vector2 position = {0, 0}) {
    auto go = platform::GameObject::Create(name, parent);
    go->SetLayer(platform::Layers::UI);
    auto image = go->AddComponent<platform::Image>();
    // This relies on the object having a RectTransform once the image has been added; with a plain
    // transform the cast would give null.
    auto* rt = dynamic_cast<platform::RectTransform*>(go->transform());
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return image;
}

// Gives null when the object has a plain transform. The object itself must not be null. The
// pointer is not an owning one, so it is valid only while the object keeps that transform.
inline platform::RectTransform* RectOf(platform::GameObject* go) {
    return dynamic_cast<platform::RectTransform*>(go->transform());
}

}  // namespace uitest
