#pragma once
// Keeps a UI element clear of the part of the screen outside the safe area on one side: after every change
// of orientation (and at start) it measures the unsafe border and shifts the element's anchored position by
// it, four times, ten frames apart, so late changes of the safe area are caught too.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/device/Device.h"
#include "platform/ui/UiFields.h"

namespace platform {
class Canvas;
class CanvasScaler;
class RectTransform;
}  // namespace platform

namespace qelto {

enum class Side : int { Top = 0, Right = 1, Bottom = 2, Left = 3 };

}  // namespace qelto

namespace platform {
PLATFORM_ENUM_NAMES(qelto::Side, {{qelto::Side::Top, "Top"},
                                  {qelto::Side::Right, "Right"},
                                  {qelto::Side::Bottom, "Bottom"},
                                  {qelto::Side::Left, "Left"}});
}  // namespace platform

namespace qelto {

// Templates give the side by name ("Left") or number (3).
inline void to_json(platform::Json& j, const Side& s) {
    platform::to_json(j, s);
}
inline void from_json(const platform::Json& j, Side& s) {
    platform::from_json(j, s);
}

class QUIFitTool : public platform::Component {
    QTYPE(QUIFitTool, platform::Component)
public:
    static constexpr int kAdjustTimes = 4;
    static constexpr int kAdjustFrameInterval = 10;

    void VisitFields(platform::FieldVisitor& v) override;
    void OnFirstFrame() override;
    void OnLateFrame() override;
    void OnDestroyed() override;

    // Moves the element from its starting place by the unsafe border of its side, in canvas units.
    void DoAdjust();

    Side fitSide = Side::Top;

    platform::ScreenOrientation currentOrientation() const { return _currentOrientation; }
    int adjustCount() const { return _adjustCount; }
    float realScale() const { return _realScale; }
    platform::Vector2 originAnchoredPosition() const { return _originAnchoredPosition; }

private:
    platform::ScreenOrientation _currentOrientation = platform::ScreenOrientation::Unknown;
    platform::Vector2 _originAnchoredPosition{};
    std::weak_ptr<platform::Canvas> _canvas;
    std::weak_ptr<platform::CanvasScaler> _canvasScale;
    std::weak_ptr<platform::RectTransform> _rectTransform;
    float _widthScale = 1;
    float _heightScale = 1;
    float _realScale = 1;
    int _adjustCount = 0;
    int _adjustStartFrame = 0;
    float _offsetLeft = 0;
    float _offsetRight = 0;
    float _offsetTop = 0;
    float _offsetBottom = 0;
};

}  // namespace qelto
