#pragma once
// Field helpers for the UI and animation components: enumerations by name in templates, and fields that go
// through a setter (so a template value takes effect as if set in code).
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/io/Fields.h"

namespace platform {

// Specialise with PLATFORM_ENUM_NAMES to make an enumeration readable by name ("Filled") or number (3).
template <class E>
struct EnumNames {
    static constexpr bool known = false;
};

#define PLATFORM_ENUM_NAMES(E, ...)                                       \
    template <>                                                           \
    struct EnumNames<E> {                                                 \
        static constexpr bool known = true;                               \
        static constexpr std::pair<E, const char*> items[] = __VA_ARGS__; \
    }

template <class E, std::enable_if_t<std::is_enum_v<E> && EnumNames<E>::known, int> = 0>
const char* EnumName(E value) {
    for (auto& [v, name] : EnumNames<E>::items)
        if (v == value) return name;
    return "";
}

template <class E, std::enable_if_t<std::is_enum_v<E> && EnumNames<E>::known, int> = 0>
void to_json(Json& j, const E& value) {
    const char* name = EnumName(value);
    if (*name)
        j = name;
    else
        j = static_cast<long long>(value);
}

template <class E, std::enable_if_t<std::is_enum_v<E> && EnumNames<E>::known, int> = 0>
void from_json(const Json& j, E& value) {
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        for (auto& [v, name] : EnumNames<E>::items)
            if (text == name) {
                value = v;
                return;
            }
        throw std::runtime_error("unknown value \"" + text + "\"");
    }
    if (j.is_number_integer()) {
        auto n = j.get<long long>();
        for (auto& [v, name] : EnumNames<E>::items)
            if (static_cast<long long>(v) == n) {
                value = v;
                return;
            }
        throw std::runtime_error("unknown value " + std::to_string(n));
    }
    throw std::runtime_error("expected a name or a number");
}

// A field read and written through the owner's getter and setter.
template <auto Get, auto Set, class Owner>
FieldRef PropertyField(Owner& owner) {
    using T = std::decay_t<decltype((std::declval<const Owner&>().*Get)())>;
    FieldRef f;
    f.ptr = &owner;
    f.type = &typeid(T);
    f.write = [](const void* p, Json& j) {
        const T value = (static_cast<const Owner*>(p)->*Get)();
        if constexpr (std::is_same_v<T, float>)
            j = detail::ShortFloat(value);
        else
            j = value;
    };
    f.read = [](void* p, const Json& j) {
        T value{};
        j.get_to(value);
        if constexpr (std::is_same_v<T, float>)
            if (!std::isfinite(value)) throw std::runtime_error("not a finite number");
        (static_cast<Owner*>(p)->*Set)(value);
    };
    return f;
}

}  // namespace platform
