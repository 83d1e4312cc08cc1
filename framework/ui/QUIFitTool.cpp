/*
 * Shifts one UI element away from an unsafe screen edge. OnFirstFrame remembers the element's
 * starting position and its canvas, scaler and transform; OnLateFrame watches the orientation,
 * measures the borders in screen pixels and calls DoAdjust, which turns them into canvas units.
 * Each shift starts from the remembered position, so repeated passes do not add up. OnDestroyed
 * puts the element back.
 */
#include "framework/ui/QUIFitTool.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace qelto {

QREGISTER(QUIFitTool);

namespace {

template <class T>
std::weak_ptr<T> WeakOf(T* component) {
    if (!component) return {};
    return std::static_pointer_cast<T>(component->shared_from_this());
}

}  // namespace

void QUIFitTool::VisitFields(platform::FieldVisitor& v) {
    Component::VisitFields(v);
    v("fitSide", fitSide);
}

// Must run before the first shift, because the position read here is the base of all later ones
// and the one restored at the end. The references are weak, so this component keeps none of the
// others alive.
void QUIFitTool::OnFirstFrame() {
    platform::GameObject* go = gameObject();
    if (!go) return;
    _canvas = WeakOf(go->GetComponentInParent<platform::Canvas>());
    _canvasScale = WeakOf(go->GetComponentInParent<platform::CanvasScaler>());
    _rectTransform = WeakOf(dynamic_cast<platform::RectTransform*>(go->transform()));
    if (auto rect = _rectTransform.lock()) _originAnchoredPosition = rect->anchoredPosition();
}

void QUIFitTool::OnLateFrame() {
    const platform::ScreenOrientation orientation = platform::Screen::orientation();
    const int frame = platform::Time::frameCount();
    // A run in progress is not restarted by a further turn of the screen. The initial orientation
    // is Unknown, which starts the first run as soon as a real one is reported.
    if (orientation != _currentOrientation && _adjustCount <= 0) {
        _adjustCount = kAdjustTimes;
        _adjustStartFrame = frame;
    }
    if (_adjustCount <= 0) return;
    // Passes fall on frames 0, 10, 20 and 30 after the start, the first of them in the very frame
    // the change is noticed.
    if ((frame - _adjustStartFrame) % kAdjustFrameInterval != 0) return;
    _adjustCount -= 1;
    // The orientation is accepted only with the last pass, which ends the run; until then it still
    // counts as changed.
    if (_adjustCount == 0) _currentOrientation = orientation;

    const platform::Rect safe = platform::Screen::safeArea();
    const platform::Resolution resolution = platform::Screen::currentResolution();
    _offsetLeft = safe.x;
    // The right border is what remains: a width of 2400 with a safe area from x = 100 and 2200
    // wide leaves 100 on each side.
    _offsetRight = static_cast<float>(resolution.width) - safe.width - _offsetLeft;
    _offsetBottom = safe.y;
    // The safe area's y is measured from the bottom, so the top border is the height less the safe
    // height and y.
    _offsetTop = static_cast<float>(resolution.height) - safe.height - safe.y;
    DoAdjust();
}

void QUIFitTool::DoAdjust() {
    auto canvas = _canvas.lock();
    if (!platform::Alive(canvas)) {
        platform::Log::Error("在父节点中找不到 Canvas组件,无法执行适配逻辑……");
        return;
    }
    auto scaler = _canvasScale.lock();
    if (!platform::Alive(scaler)) {
        platform::Log::Error("在父节点中找不到 CanvasScale组件,无法执行适配逻辑……");
        return;
    }
    auto rect = _rectTransform.lock();
    if (!platform::Alive(rect)) {
        std::string where = gameObject() ? gameObject()->Path() : std::string("?");
        platform::Log::Error("QUIFitTool on " + where + " has no RectTransform; nothing to fit");
        return;
    }
    // Stays zero in an unsupported scale mode, which puts the element back at its starting
    // position.
    platform::Vector2 shift{};
    if (scaler->uiScaleMode() == platform::ScaleMode::ScaleWithScreenSize) {
        const platform::Vector2 reference = scaler->referenceResolution();
        _widthScale = static_cast<float>(platform::Screen::width()) / reference.x;
        _heightScale = static_cast<float>(platform::Screen::height()) / reference.y;
        // Blends the two ratios by the scaler's match value: 1.5 for width and 2 for height at a
        // match of 0.5 give 1.75 pixels per canvas unit. A top border of 70 pixels then moves the
        // element down by 40 units.
        _realScale = platform::Lerp(_widthScale, _heightScale, scaler->matchWidthOrHeight());
        switch (fitSide) {
            case Side::Top:
                shift = {0, -_offsetTop};
                break;
            case Side::Right:
                shift = {-_offsetRight, 0};
                break;
            case Side::Bottom:
                shift = {0, _offsetBottom};
                break;
            case Side::Left:
                shift = {_offsetLeft, 0};
                break;
        }
        // A reference resolution of zero would give no usable scale: no shift rather than an endless one.
        if (std::isfinite(_realScale) && _realScale > 0)
            shift = {shift.x / _realScale, shift.y / _realScale};
        else
            shift = {};
    } else {
        platform::Log::Warning(std::string("当前不支持 ") + platform::EnumName(scaler->uiScaleMode()) +
                               "的适配方案……");
    }
    rect->SetAnchoredPosition({_originAnchoredPosition.x + shift.x, _originAnchoredPosition.y + shift.y});
}

void QUIFitTool::OnDestroyed() {
    // If the first frame never came, the reference is empty and the unset starting position is not
    // written.
    if (auto rect = _rectTransform.lock(); platform::Alive(rect))
        rect->SetAnchoredPosition(_originAnchoredPosition);
}

}  // namespace qelto
