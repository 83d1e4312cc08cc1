#pragma once
// Drawable UI elements: the Graphic base (colour, raycast target, masking) and the image and text labels.
// Nothing here draws; the state is what a renderer reads (see EffectiveColor, the fill queries,
// StencilDepth).
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiFields.h"

namespace platform {

class Camera;
class Canvas;
class RectTransform;

// Decides whether a screen point may hit the graphics of its object and the objects below it (masks, canvas
// groups, cut-outs). Components implement it; raycasts ask every active, enabled one on the hit graphic's
// object and its ancestors.
class RaycastFilter {
public:
    virtual ~RaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) = 0;
};

class Graphic : public Component {
    QTYPE(Graphic, Component)
public:
    enum class MaskCompare { Equal, NotEqual };

    void VisitFields(FieldVisitor& v) override;
    // A graphic needs a rect transform; the object's plain transform is swapped for one.
    void OnCreated() override;
    bool WantsFrameHooks() const override { return false; }

    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }
    bool maskable() const { return maskable_; }
    void SetMaskable(bool on) { maskable_ = on; }

    // Run-time multipliers set by controls (a selectable's colour tint, a toggle's check mark fade); not
    // saved.
    Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }
    float rendererAlpha() const { return rendererAlpha_; }
    void SetRendererAlpha(float a) { rendererAlpha_ = a; }
    // Colour × tint, with the alpha also multiplied by the renderer alpha and every canvas group above.
    Color EffectiveColor() const;

    RectTransform* rectTransform() const;
    // The nearest enabled canvas on the object or its ancestors.
    Canvas* canvas() const;

    // Whether the screen point passes every raycast filter from this object up to the nearest root or
    // sort-overriding canvas (canvas groups that block no raycasts, masks, cut-outs). Does not test the rect.
    virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;
    // Sizes the rect transform to the graphic's natural size (an image: its sprite's pixels); the base does
    // nothing.
    virtual void SetNativeSize() {}

    // Masks: the number of masks on the ancestors up to the nearest root or sort-overriding canvas (0 when
    // not maskable), and how the graphic compares with the stencil they write (NotEqual draws outside them).
    int StencilDepth() const;
    virtual MaskCompare maskComparison() const { return MaskCompare::Equal; }

protected:
    Color color_{};
    bool raycastTarget_ = true;
    bool maskable_ = true;
    Color tint_{};
    float rendererAlpha_ = 1;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
PLATFORM_ENUM_NAMES(ImageType, {{ImageType::Simple, "Simple"},
                                {ImageType::Sliced, "Sliced"},
                                {ImageType::Tiled, "Tiled"},
                                {ImageType::Filled, "Filled"}});

enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
PLATFORM_ENUM_NAMES(FillMethod, {{FillMethod::Horizontal, "Horizontal"},
                                 {FillMethod::Vertical, "Vertical"},
                                 {FillMethod::Radial90, "Radial90"},
                                 {FillMethod::Radial180, "Radial180"},
                                 {FillMethod::Radial360, "Radial360"}});

// Fill origins by method: Horizontal Left 0 / Right 1; Vertical Bottom 0 / Top 1; Radial90 BottomLeft 0,
// TopLeft 1, TopRight 2, BottomRight 3; Radial180 Bottom 0, Left 1, Top 2, Right 3; Radial360 Bottom 0,
// Right 1, Top 2, Left 3.
class Image : public Graphic {
    QTYPE(Image, Graphic)
public:
    // The visible sector of a radial fill: centre as a 0..1 point of the rect, angles in degrees
    // counter-clockwise from +x; a clockwise fill has a negative sweep.
    struct RadialFill {
        Vector2 center;
        float startDegrees = 0;
        float sweepDegrees = 0;
    };

    void VisitFields(FieldVisitor& v) override;

    // Null when none is set or the sprite has been released.
    std::shared_ptr<Sprite> sprite() const { return Alive(sprite_) ? sprite_ : nullptr; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    // Shown instead of the sprite while set (a button's sprite swap).
    std::shared_ptr<Sprite> overrideSprite() const { return Alive(override_) ? override_ : nullptr; }
    void SetOverrideSprite(std::shared_ptr<Sprite> s) { override_ = std::move(s); }
    // What is drawn: the override sprite, else the sprite.
    std::shared_ptr<Sprite> activeSprite() const;

    ImageType type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool on) { fillCenter_ = on; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m);
    // 0..1; values outside are clamped, non-finite ones ignored.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool on) { fillClockwise_ = on; }
    int fillOrigin() const { return fillOrigin_; }
    // Kept in the range of the fill method's origins.
    void SetFillOrigin(int origin);

    // Sprite pixels per canvas unit (the sprite's pixels per unit over the canvas's reference pixels per
    // unit).
    float pixelsPerUnit() const;
    // Anchors collapsed to anchorMin and the size set to the active sprite's pixels in canvas units.
    void SetNativeSize() override;

    // The visible part of a filled image, for drawing: a point of the local rect is shown or not. Images of
    // other types show their whole rect.
    bool FillContains(Vector2 localPoint) const;
    // Horizontal and vertical fills: the visible part of the local rect.
    Rect FilledRect() const;
    // Radial fills; false for the other methods and types.
    bool GetRadialFill(RadialFill& out) const;

private:
    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> override_;
    ImageType type_ = ImageType::Simple;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
PLATFORM_ENUM_NAMES(TextAnchor, {{TextAnchor::UpperLeft, "UpperLeft"},
                                 {TextAnchor::UpperCenter, "UpperCenter"},
                                 {TextAnchor::UpperRight, "UpperRight"},
                                 {TextAnchor::MiddleLeft, "MiddleLeft"},
                                 {TextAnchor::MiddleCenter, "MiddleCenter"},
                                 {TextAnchor::MiddleRight, "MiddleRight"},
                                 {TextAnchor::LowerLeft, "LowerLeft"},
                                 {TextAnchor::LowerCenter, "LowerCenter"},
                                 {TextAnchor::LowerRight, "LowerRight"}});

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
PLATFORM_ENUM_NAMES(FontStyle, {{FontStyle::Normal, "Normal"},
                                {FontStyle::Bold, "Bold"},
                                {FontStyle::Italic, "Italic"},
                                {FontStyle::BoldAndItalic, "BoldAndItalic"}});

// A plain UI text label (UTF-8; colour tags kept in the text when rich text is on).
class Text : public Graphic {
    QTYPE(Text, Graphic)
public:
    void VisitFields(FieldVisitor& v) override;

    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s) { fontSize_ = s > 0 ? s : 1; }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s) { fontStyle_ = s; }
    bool richText() const { return richText_; }
    void SetRichText(bool on) { richText_ = on; }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { lineSpacing_ = s; }
    // A font name for the renderer; empty for its default font.
    const std::string& font() const { return font_; }
    void SetFont(std::string f) { font_ = std::move(f); }

protected:
    std::string text_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontStyle fontStyle_ = FontStyle::Normal;
    bool richText_ = true;
    float lineSpacing_ = 1;
    std::string font_;
};

// A text-renderer label (the richer label kind): wraps and may size its font to fit.
class RichLabel : public Text {
    QTYPE(RichLabel, Text)
public:
    void VisitFields(FieldVisitor& v) override;

    bool enableWordWrapping() const { return wordWrap_; }
    void SetEnableWordWrapping(bool on) { wordWrap_ = on; }
    bool enableAutoSizing() const { return autoSize_; }
    void SetEnableAutoSizing(bool on) { autoSize_ = on; }
    int fontSizeMin() const { return fontSizeMin_; }
    void SetFontSizeMin(int s) { fontSizeMin_ = s; }
    int fontSizeMax() const { return fontSizeMax_; }
    void SetFontSizeMax(int s) { fontSizeMax_ = s; }

private:
    bool wordWrap_ = true;
    bool autoSize_ = false;
    int fontSizeMin_ = 18;
    int fontSizeMax_ = 72;
};

}  // namespace platform
