#pragma once
// The base of every view: the component on a panel's or widget's object that holds the references to its
// controls. Game views derive from it and add their fields.
#include "platform/core/Component.h"

namespace qelto {

class QView : public platform::Component {
    QTYPE(QView, platform::Component)
public:
};

}  // namespace qelto
