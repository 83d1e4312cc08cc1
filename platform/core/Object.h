#pragma once
#include <memory>
#include <string>

#include "platform/core/Types.h"

namespace platform {

// The universal base of scene objects and components. A destroyed object stays queryable.
class Object : public std::enable_shared_from_this<Object> {
    QTYPE_ROOT(Object)
public:
    Object();
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool IsDestroyed() const { return destroyed_; }
    int InstanceId() const { return instanceId_; }
    virtual const std::string& Name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }

protected:
    bool destroyed_ = false;
    std::string name_;

private:
    int instanceId_;
};

// The engine's "neither null nor destroyed" test.
template <class T>
bool Alive(const std::shared_ptr<T>& p) {
    return p && !p->IsDestroyed();
}
template <class T>
bool Alive(const std::weak_ptr<T>& p) {
    auto s = p.lock();
    return s && !s->IsDestroyed();
}
template <class T>
bool Alive(const T* p) {
    return p && !p->IsDestroyed();
}

}  // namespace platform
