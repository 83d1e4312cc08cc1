#pragma once
// Template fields holding a list of references to objects or components of the same template: an array of
// "/" paths (null entries allowed), resolved after instantiation like single references.
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "platform/io/Fields.h"

namespace qelto {

template <class T>
platform::FieldRef ReferenceListField(std::vector<std::weak_ptr<T>>& list) {
    platform::FieldRef f;
    f.ptr = &list;
    f.type = &typeid(std::vector<std::weak_ptr<T>>);
    f.write = [](const void* p, platform::Json& j) {
        // Paths are not kept once resolved (as for single references): one null per element.
        j = platform::Json::array();
        for (std::size_t i = 0; i < static_cast<const std::vector<std::weak_ptr<T>>*>(p)->size(); ++i)
            j.push_back(nullptr);
    };
    f.read = [](void* p, const platform::Json& j) {
        auto& v = *static_cast<std::vector<std::weak_ptr<T>>*>(p);
        if (j.is_null()) {
            v.clear();
            return;
        }
        if (!j.is_array()) throw std::runtime_error("expected an array of paths");
        for (const auto& e : j)
            if (!e.is_null() && !e.is_string()) throw std::runtime_error("expected an array of paths");
        // Sized once here: the pending references point at the elements until they are resolved.
        v.assign(j.size(), std::weak_ptr<T>());
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (j[i].is_null()) continue;
            platform::FieldRef element = platform::MakeFieldRef(v[i]);
            element.read(element.ptr, j[i]);
        }
    };
    return f;
}

}  // namespace qelto
