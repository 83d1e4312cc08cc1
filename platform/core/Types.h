#pragma once
// Run-time types: a type as a value, its full (qualified C++) name, its base and a strict-subclass test.
// A class takes part with one line, e.g. `QTYPE(QUIModule, QModule)`; the root of a hierarchy uses
// QTYPE_ROOT.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace platform {

class Object;
class Record;

class TypeInfo {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;
    using RecordFactory = std::function<std::shared_ptr<Record>()>;

    TypeInfo(std::string fullName, const TypeInfo* base);
    TypeInfo(const TypeInfo&) = delete;
    TypeInfo& operator=(const TypeInfo&) = delete;

    const std::string& FullName() const { return fullName_; }
    // The name without namespaces ("QUIModule").
    const std::string& Name() const { return name_; }
    const TypeInfo* Base() const { return base_; }
    // Strict: a type is not a subclass of itself. Constant time: hot paths (component lookups, activation)
    // test types often.
    bool IsSubclassOf(const TypeInfo& other) const {
        return other.depth() < depth() && chain_[other.depth()] == &other;
    }
    // The type itself or a subclass.
    bool Is(const TypeInfo& other) const {
        return other.depth() <= depth() && chain_[other.depth()] == &other;
    }

    // Components (and other objects) that templates create by name.
    const Factory& GetFactory() const { return factory_; }
    void SetFactory(Factory f) const { factory_ = std::move(f); }
    // Serialisable records that documents create by name.
    const RecordFactory& GetRecordFactory() const { return recordFactory_; }
    void SetRecordFactory(RecordFactory f) const { recordFactory_ = std::move(f); }

    // Registered types by full name (those declared with QREGISTER).
    static const TypeInfo* Find(std::string_view fullName);
    static void Register(const TypeInfo& type);

private:
    std::size_t depth() const { return chain_.size() - 1; }

    std::string fullName_;
    std::string name_;
    const TypeInfo* base_;
    // The root first, this type last.
    std::vector<const TypeInfo*> chain_;
    mutable Factory factory_;
    mutable RecordFactory recordFactory_;
};

using Type = const TypeInfo*;

namespace detail {
// The qualified name of T, read off the compiler's function signature.
template <class T>
std::string QualifiedName() {
    std::string_view f = __PRETTY_FUNCTION__;
    auto start = f.find("T = ");
    if (start == std::string_view::npos) return std::string(f);
    start += 4;
    auto end = f.find_first_of(";]", start);
    return std::string(f.substr(start, end - start));
}

// Objects and records have separate factories: a record is not an Object.
template <class C>
bool RegisterCreatable() {
    if constexpr (std::is_base_of_v<Object, C>) {
        C::StaticType().SetFactory([] { return std::static_pointer_cast<Object>(std::make_shared<C>()); });
    } else {
        C::StaticType().SetRecordFactory(
            [] { return std::static_pointer_cast<Record>(std::make_shared<C>()); });
    }
    TypeInfo::Register(C::StaticType());
    return true;
}
}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
    return T::StaticType();
}

// True for a class that declares its own run-time type (not one inherited from its base).
template <class T, class = void>
struct HasOwnType : std::false_type {};
template <class T>
struct HasOwnType<T, std::void_t<typename T::QSelf>> : std::is_same<typename T::QSelf, std::remove_cv_t<T>> {
};

// A checked down-cast. Classes with their own run-time type are tested by it, which costs an index and a
// compare instead of the string compares a failing dynamic_cast can take; others (interfaces) fall back to
// dynamic_cast.
template <class T, class U>
T* As(U* p) {
    if constexpr (HasOwnType<T>::value && HasOwnType<U>::value && std::is_base_of_v<U, T>) {
        return p && p->Type().Is(T::StaticType()) ? static_cast<T*>(p) : nullptr;
    } else {
        return dynamic_cast<T*>(p);
    }
}

}  // namespace platform

#define QTYPE_ROOT(Class)                                                                            \
public:                                                                                              \
    using QSelf = Class;                                                                             \
    static const ::platform::TypeInfo& StaticType() {                                                \
        static const ::platform::TypeInfo info(::platform::detail::QualifiedName<Class>(), nullptr); \
        return info;                                                                                 \
    }                                                                                                \
    virtual const ::platform::TypeInfo& Type() const {                                               \
        return StaticType();                                                                         \
    }                                                                                                \
                                                                                                     \
private:

#define QTYPE(Class, BaseClass)                                                            \
public:                                                                                    \
    using Super = BaseClass;                                                               \
    using QSelf = Class;                                                                   \
    static const ::platform::TypeInfo& StaticType() {                                      \
        static const ::platform::TypeInfo info(::platform::detail::QualifiedName<Class>(), \
                                               &BaseClass::StaticType());                  \
        return info;                                                                       \
    }                                                                                      \
    const ::platform::TypeInfo& Type() const override {                                    \
        return StaticType();                                                               \
    }                                                                                      \
                                                                                           \
private:

#define QTYPE_CONCAT2(a, b) a##b
#define QTYPE_CONCAT(a, b) QTYPE_CONCAT2(a, b)

// In one .cpp: makes a component or record type creatable by its full name (templates, documents).
#define QREGISTER(Class)                                                           \
    [[maybe_unused]] static const bool QTYPE_CONCAT(qtype_registered_, __LINE__) = \
        ::platform::detail::RegisterCreatable<Class>()
