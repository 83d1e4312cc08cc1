#pragma once
// Platform services by interface type. The engine owns one registry; the headless implementations are
// installed by default, a desktop run or a test may replace any of them.
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace platform {

class ServiceRegistry {
public:
    template <class S>
    void Set(std::shared_ptr<S> service) {
        services_[std::type_index(typeid(S))] = std::static_pointer_cast<void>(std::move(service));
    }
    // Null when no service of the interface is installed.
    template <class S>
    S* Find() const {
        auto it = services_.find(std::type_index(typeid(S)));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
    }
    template <class S>
    std::shared_ptr<S> Shared() const {
        auto it = services_.find(std::type_index(typeid(S)));
        return it == services_.end() ? nullptr : std::static_pointer_cast<S>(it->second);
    }
    void Clear() { services_.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace platform
