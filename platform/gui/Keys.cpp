/*
 * Translates key codes to names and back, and answers keyboard questions by asking the running
 * GuiSystem. Names have two sources: a fixed table for individually named keys, and RangeName,
 * which computes those of the digit, letter and function keys. Both lookups try the table first
 * and then the computed names, so the name given for a listed key converts back to the same code.
 */
#include "platform/gui/Keys.h"

#include <string>
#include <vector>

#include "platform/gui/GuiSystem.h"

namespace platform {
namespace {

struct Named {
    KeyCode key;
    const char* name;
};

constexpr Named kNamed[] = {
    {KeyCode::None, "None"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
};

// Names of the ranges: "Alpha0".."Alpha9", "A".."Z", "F1".."F12".
std::string RangeName(int code) {
    // The offset gives the place in the range: 53 becomes "Alpha5", 100 becomes 'A' + 3 = "D", and
    // 282 becomes "F1" because function keys count from 1.
    if (code >= 48 && code <= 57) return "Alpha" + std::to_string(code - 48);
    if (code >= 97 && code <= 122) return std::string(1, static_cast<char>('A' + code - 97));
    if (code >= 282 && code <= 293) return std::string("F").append(std::to_string(code - 281));
    return {};
}

}  // namespace

const char* KeyCodeName(KeyCode key) {
    for (const auto& n : kNamed)
        if (n.key == key) return n.name;
    // The ranges have no fixed strings; keep one per code.
    static const std::vector<std::string> names = [] {
        // 294 is one past F12 (293), the highest code RangeName knows. The table is filled once
        // and never changed, so returned pointers stay valid.
        std::vector<std::string> table(294);
        for (int c = 0; c < 294; ++c) table[c] = RangeName(c);
        return table;
    }();
    int code = static_cast<int>(key);
    if (code >= 0 && code < 294 && !names[code].empty()) return names[code].c_str();
    return "None";
}

// Matching is exact and case-sensitive; an unknown name leaves `out` untouched.
bool KeyCodeFromName(std::string_view name, KeyCode& out) {
    for (const auto& n : kNamed) {
        if (name == n.name) {
            out = n.key;
            return true;
        }
    }
    for (int c = 0; c < 294; ++c) {
        std::string range = RangeName(c);
        if (!range.empty() && name == range) {
            out = static_cast<KeyCode>(c);
            return true;
        }
    }
    return false;
}

bool Keyboard::GetKey(KeyCode key) {
    auto* s = GuiSystem::Find();
    return s && s->GetKey(key);
}

bool Keyboard::GetKeyDown(KeyCode key) {
    auto* s = GuiSystem::Find();
    return s && s->GetKeyDown(key);
}

bool Keyboard::GetKeyUp(KeyCode key) {
    auto* s = GuiSystem::Find();
    return s && s->GetKeyUp(key);
}

}  // namespace platform
