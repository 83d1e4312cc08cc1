/*
 * Registers the marker component and hands its recorded names and object references to a field
 * visitor.
 */
#include "framework/ui/QViewMarker.h"

#include "framework/ui/QFieldRefs.h"
#include "platform/core/GameObject.h"

namespace qelto {

QREGISTER(QViewMarker);

void QViewMarker::VisitFields(platform::FieldVisitor& v) {
    Component::VisitFields(v);
    v("className", className);
    v("fieldNameList", fieldNameList);
    // The elements are weak pointers, wrapped rather than passed directly.
    v.Visit("fieldValueList", ReferenceListField(fieldValueList));
}

}  // namespace qelto
