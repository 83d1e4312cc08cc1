#pragma once
// Data only: records a view class name and its field references on a template, for the tools that write
// view classes. Nothing reads it at run time.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace platform {
class GameObject;
}

namespace qelto {

enum class EViewMenuItem { Export = 0, Attch = 1 };

class QViewMarker : public platform::Component {
    QTYPE(QViewMarker, platform::Component)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::string className;
    std::vector<std::string> fieldNameList;
    std::vector<std::weak_ptr<platform::GameObject>> fieldValueList;
};

}  // namespace qelto
