#pragma once

#include "framework/gui/id.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace fw::gui {

/// The typed memory of one GUI context: values the editor keeps from one frame
/// to the next, each under an Id of its own. It lives and dies with the
/// context, so nothing in it outlives the window.
///
/// A slot holds one type; reading it as another type finds nothing. Writing a
/// slot that already holds the type assigns in place, so a value written every
/// frame costs no allocation after its first write.
class Memory {
public:
    template <class T>
    bool contains(Id id) const {
        return find<T>(id) != nullptr;
    }

    template <class T>
    std::optional<T> get(Id id) const {
        if (const T* v = find<T>(id)) return *v;
        return std::nullopt;
    }

    template <class T>
    T get_or(Id id, T fallback) const {
        if (const T* v = find<T>(id)) return *v;
        return fallback;
    }

    template <class T>
    void insert(Id id, T value) {
        auto& slot = slots_[id.value];
        if (slot && slot->tag == tag_of<T>()) {
            static_cast<Typed<T>&>(*slot).value = std::move(value);
            return;
        }
        slot = std::make_unique<Typed<T>>(std::move(value));
    }

    void remove(Id id) { slots_.erase(id.value); }
    void clear() { slots_.clear(); }
    std::size_t size() const { return slots_.size(); }

    /// Direct access for records too large to copy every frame; null when absent.
    template <class T>
    const T* find(Id id) const {
        auto it = slots_.find(id.value);
        if (it == slots_.end() || it->second->tag != tag_of<T>()) return nullptr;
        return &static_cast<const Typed<T>&>(*it->second).value;
    }
    template <class T>
    T* find_mut(Id id) {
        return const_cast<T*>(std::as_const(*this).find<T>(id));
    }

private:
    using Tag = const void*;
    template <class T>
    static Tag tag_of() {
        static const char tag = 0;
        return &tag;
    }

    struct Slot {
        explicit Slot(Tag t) : tag(t) {}
        virtual ~Slot() = default;
        Tag tag;
    };
    template <class T>
    struct Typed final : Slot {
        explicit Typed(T v) : Slot(tag_of<T>()), value(std::move(v)) {}
        T value;
    };

    std::unordered_map<uint32_t, std::unique_ptr<Slot>> slots_;
};

} // namespace fw::gui
