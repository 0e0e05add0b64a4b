#pragma once
// Checked handles: slot in the low bits, the slot's generation above. A slot whose generation is
// spent is retired rather than reused, so a stale handle can never name a later object.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/AudioLibrary.h"

namespace OstrinEngine::platform {

template <class T>
class AudioHandleTable {
public:
    static constexpr uint32_t kSlotBits = 14;
    static constexpr uint32_t kSlotCount = 1u << kSlotBits;
    static constexpr uint32_t kLastGeneration = (1u << (32 - kSlotBits)) - 1;

    // 0 when every slot is taken; the object then stays with the caller.
    AudioHandle Add(std::unique_ptr<T>&& object) {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else if (slots_.size() < kSlotCount) {
            slot = static_cast<uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            return 0;
        }
        Slot& entry = slots_[slot];
        ++entry.generation;
        entry.object = std::move(object);
        return entry.generation << kSlotBits | slot;
    }

    T* Find(AudioHandle handle) const {
        const uint32_t slot = handle & (kSlotCount - 1);
        if (slot >= slots_.size()) return nullptr;
        const Slot& entry = slots_[slot];
        return entry.generation == handle >> kSlotBits ? entry.object.get() : nullptr;
    }

    std::unique_ptr<T> Remove(AudioHandle handle) {
        if (!Find(handle)) return nullptr;
        const uint32_t slot = handle & (kSlotCount - 1);
        std::unique_ptr<T> object = std::move(slots_[slot].object);
        if (slots_[slot].generation < kLastGeneration) free_.push_back(slot);
        return object;
    }

    template <class F>
    void ForEach(F&& visit) const {
        for (uint32_t slot = 0; slot < slots_.size(); ++slot) {
            if (slots_[slot].object) visit(slots_[slot].generation << kSlotBits | slot, *slots_[slot].object);
        }
    }

private:
    struct Slot {
        uint32_t generation = 0;  // of the object in the slot, or of the last one
        std::unique_ptr<T> object;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace OstrinEngine::platform
