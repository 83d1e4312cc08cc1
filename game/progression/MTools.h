#pragma once
// Labels of enumeration values for the developer panels: an enumeration takes part by listing its named
// members (value, name, description text or none) in an EnumMembers specialisation.
#include <optional>
#include <span>
#include <string>

#include "game/progression/ProgressionTypes.h"

namespace archery {

struct EnumMember {
    int value;
    const char* name;
    const char* description;  // null: the member has no description
};

template <class E>
struct EnumMembers;

template <>
struct EnumMembers<EItem> {
    static std::span<const EnumMember> list();
};

class MTools {
public:
    // The description of the value's member; without one, its name when nameInstead, else "". Nullopt for a
    // value that names no member.
    template <class E>
    static std::optional<std::string> GetDescription(E value, bool nameInstead) {
        return GetDescription(EnumMembers<E>::list(), static_cast<int>(value), nameInstead);
    }
    static std::optional<std::string> GetDescription(std::span<const EnumMember> members, int value,
                                                     bool nameInstead);
};

}  // namespace archery
