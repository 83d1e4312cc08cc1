/*
 * Finds the label of an enumeration value by scanning a table of its members; the header's
 * template supplies the table and the integer value.
 */
#include "game/progression/MTools.h"

namespace archery {

std::span<const EnumMember> EnumMembers<EItem>::list() {
    // EXP has no description: the developer panel shows its name.
    static constexpr EnumMember members[] = {
        {static_cast<int>(EItem::COIN), "COIN", "金币"},
        {static_cast<int>(EItem::DIAMOND), "DIAMOND", "钻石"},
        {static_cast<int>(EItem::EXP), "EXP", nullptr},
    };
    // The table is static, so the returned span stays valid after the call.
    return members;
}

std::optional<std::string> MTools::GetDescription(std::span<const EnumMember> members, int value,
                                                  bool nameInstead) {
    for (const auto& member : members) {
        if (member.value != value) continue;
        // With EXP, which has no text, the result is "EXP" when nameInstead is set and ""
        // otherwise.
        if (member.description) return std::string(member.description);
        return nameInstead ? std::string(member.name) : std::string();
    }
    return std::nullopt;
}

}  // namespace archery
