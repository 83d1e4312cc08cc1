/*
 * Builds each type's short name and ancestor chain, and keeps the map that finds registered types
 * by full name. A base must be constructed before its subclasses, because they copy its chain.
 */
#include "platform/core/Types.h"

#include <mutex>

namespace platform {
namespace {
std::unordered_map<std::string, const TypeInfo*>& Registry() {
    // Created on first use because QREGISTER runs during static initialisation, and never deleted,
    // so lookups still work while statics are destroyed at exit.
    static auto* registry = new std::unordered_map<std::string, const TypeInfo*>();
    return *registry;
}
}  // namespace

TypeInfo::TypeInfo(std::string fullName, const TypeInfo* base) : fullName_(std::move(fullName)), base_(base) {
    // Strip template arguments before taking the last "::" segment.
    std::string plain = fullName_.substr(0, fullName_.find('<'));
    auto pos = plain.rfind("::");
    // The position comes from the stripped text but cuts the full name: "a::Box<b::C>" yields
    // "Box<b::C>", not "C>".
    name_ = pos == std::string::npos ? fullName_ : fullName_.substr(pos + 2);
    if (base_) chain_ = base_->chain_;
    // Root first and self last puts every type at the index of its own depth, which the subclass
    // tests rely on.
    chain_.push_back(this);
}

const TypeInfo* TypeInfo::Find(std::string_view fullName) {
    auto& r = Registry();
    auto it = r.find(std::string(fullName));
    return it == r.end() ? nullptr : it->second;
}

void TypeInfo::Register(const TypeInfo& type) {
    Registry()[type.FullName()] = &type;
}

}  // namespace platform
