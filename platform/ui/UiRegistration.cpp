// The UI components templates create by name.
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SpriteRenderer.h"

namespace platform {

// Templates refer to components by name, so check them before renaming a class listed here. The
// bare names resolve because these lines sit inside the namespace; a new entry also needs its
// header above, since creating an object takes the complete type.
QREGISTER(Camera);
QREGISTER(RectTransform);
QREGISTER(Canvas);
QREGISTER(CanvasScaler);
QREGISTER(CanvasGroup);
QREGISTER(GraphicRaycaster);
QREGISTER(Image);
QREGISTER(Text);
QREGISTER(RichLabel);
QREGISTER(Mask);
QREGISTER(RectMask2D);
QREGISTER(Selectable);
QREGISTER(Button);
QREGISTER(Toggle);
QREGISTER(ToggleGroup);
QREGISTER(Slider);
QREGISTER(Scrollbar);
QREGISTER(ScrollRect);
QREGISTER(GridLayoutGroup);
QREGISTER(SpriteRenderer);

}  // namespace platform
