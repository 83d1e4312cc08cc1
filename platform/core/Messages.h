#pragma once
// Named messages: SendDown reaches every component of an object and all its descendants, SendUp the object
// and all its ancestors. Both reach disabled components and inactive objects.
//
// A component type states the messages it takes once, in a .cpp, with a fixed name and handler:
//
//     QMESSAGE(LifeEntity, "Msg_UseLevel", &LifeEntity::Msg_UseLevel);
//
// The handler is a member taking no argument or one (its type is what senders pass). A subclass takes the
// messages of its bases; a virtual handler dispatches as usual. Nothing is looked up by reflection.
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Component.h"

namespace platform {

class GameObject;

class Messages {
public:
    // Runs the handler; false with a reason when the argument is not of the handler's type.
    using Handler = std::function<bool(Component& receiver, const std::any& arg, std::string& error)>;

    static void Register(const TypeInfo& type, std::string name, Handler handler);

    template <class C>
    static bool Register(std::string name, void (C::*handler)()) {
        Register(C::StaticType(), std::move(name), [handler](Component& c, const std::any&, std::string&) {
            (static_cast<C&>(c).*handler)();
            return true;
        });
        return true;
    }

    template <class C, class A>
    static bool Register(std::string name, void (C::*handler)(A)) {
        using Value = std::remove_cvref_t<A>;
        Register(C::StaticType(), std::move(name),
                 [handler](Component& c, const std::any& arg, std::string& error) {
                     const Value* v = std::any_cast<Value>(&arg);
                     if (!v) {
                         error = "the argument is not of type " + detail::QualifiedName<Value>();
                         return false;
                     }
                     (static_cast<C&>(c).*handler)(*v);
                     return true;
                 });
        return true;
    }

    // The handler of the type (or its nearest base) for the name; null when it takes no such message.
    static const Handler* Find(const TypeInfo& type, std::string_view name);
};

// Both return the number of components that took the message. A required message that nobody takes is
// logged as an error naming the message and the object.
int SendDown(GameObject* root, std::string_view name, const std::any& arg = {}, bool required = true);
int SendUp(GameObject* object, std::string_view name, const std::any& arg = {}, bool required = true);

}  // namespace platform

#define QMESSAGE(Class, Name, Handler)                                                \
    [[maybe_unused]] static const bool QTYPE_CONCAT(qmessage_registered_, __LINE__) = \
        ::platform::Messages::Register<Class>(Name, Handler)
