#pragma once
// Easing curves of tweens: progress in [0, 1] to eased progress. Every curve starts at exactly 0 and ends at
// exactly 1; the back curves overshoot in between.
#include "platform/ui/UiFields.h"

namespace platform {

enum class Ease {
    Linear = 0,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InCirc,
    OutCirc,
    InOutCirc,
};
PLATFORM_ENUM_NAMES(Ease, {{Ease::Linear, "Linear"},
                           {Ease::InSine, "InSine"},
                           {Ease::OutSine, "OutSine"},
                           {Ease::InOutSine, "InOutSine"},
                           {Ease::InQuad, "InQuad"},
                           {Ease::OutQuad, "OutQuad"},
                           {Ease::InOutQuad, "InOutQuad"},
                           {Ease::InCubic, "InCubic"},
                           {Ease::OutCubic, "OutCubic"},
                           {Ease::InOutCubic, "InOutCubic"},
                           {Ease::InBack, "InBack"},
                           {Ease::OutBack, "OutBack"},
                           {Ease::InOutBack, "InOutBack"},
                           {Ease::InBounce, "InBounce"},
                           {Ease::OutBounce, "OutBounce"},
                           {Ease::InOutBounce, "InOutBounce"},
                           {Ease::InCirc, "InCirc"},
                           {Ease::OutCirc, "OutCirc"},
                           {Ease::InOutCirc, "InOutCirc"}});

// The eased progress at t; t is clamped to [0, 1] (NaN counts as 0).
float Evaluate(Ease ease, float t);

}  // namespace platform
