#pragma once
// Multicast events: listeners run in subscription order; (un)subscribing during a raise is safe because the
// raise walks a snapshot. A listener removed during a raise is not called afterwards in that raise.
#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using Args = std::vector<std::any>;

// Reads args[i] as T, or the fallback when missing or of another type.
template <class T>
T ArgOr(const Args& args, size_t i, T fallback = T{}) {
    if (i >= args.size()) return fallback;
    // The type test first: GCC 12 otherwise warns of bounds on the index already checked.
    const std::any& a = args[i];
    if (a.type() != typeid(T)) return fallback;
    return *std::any_cast<T>(&a);
}

template <class... A>
class Event {
public:
    using Handler = std::function<void(A...)>;
    using Token = std::uint64_t;

    Token Add(Handler h) {
        auto slot = std::make_shared<Slot>(Slot{++next_, std::move(h), true});
        slots_.push_back(slot);
        return slot->id;
    }
    Token operator+=(Handler h) { return Add(std::move(h)); }
    void Remove(Token token) {
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->id == token) {
                (*it)->live = false;
                slots_.erase(it);
                return;
            }
        }
    }
    void operator-=(Token token) { Remove(token); }
    void Clear() {
        for (auto& s : slots_) s->live = false;
        slots_.clear();
    }
    bool Empty() const { return slots_.empty(); }
    size_t Count() const { return slots_.size(); }

    void Raise(A... args) const {
        if (slots_.empty()) return;
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (s->live) s->handler(args...);
    }
    void operator()(A... args) const { Raise(args...); }

private:
    struct Slot {
        Token id;
        Handler handler;
        bool live;
    };
    std::vector<std::shared_ptr<Slot>> slots_;
    Token next_ = 0;
};

}  // namespace platform
