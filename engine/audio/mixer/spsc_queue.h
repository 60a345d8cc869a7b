// A bounded single-producer / single-consumer ring of plain values. One thread pushes, one
// other thread pops; neither ever blocks or allocates, which is what the audio callback
// needs (a lock shared with the game thread could stall the callback behind a descheduled
// game thread and the device would play a gap).
#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace engine {

template <class T>
class spsc_queue {
    static_assert(std::is_trivially_copyable_v<T>,
                  "queue entries are copied between threads as plain values");

public:
    // Holds at least `capacity` entries (rounded up to a power of two).
    explicit spsc_queue(std::size_t capacity) {
        std::size_t n = 2;
        while (n < capacity) n *= 2;
        mask_ = n - 1;
        slots_ = std::make_unique<T[]>(n);
    }

    std::size_t capacity() const { return mask_ + 1; }

    // Producer side. False when the queue is full (nothing is written).
    bool push(const T& value) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_cache_ > mask_) {
            tail_cache_ = tail_.load(std::memory_order_acquire);
            if (head - tail_cache_ > mask_) return false;
        }
        slots_[head & mask_] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side. False when the queue is empty.
    bool pop(T& out) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_cache_) {
            head_cache_ = head_.load(std::memory_order_acquire);
            if (tail == head_cache_) return false;
        }
        out = slots_[tail & mask_];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    // Producer and consumer indices on their own cache lines, each with a private copy of
    // the other side's index so that most calls touch no shared line at all.
    static constexpr std::size_t line = 64;
    alignas(line) std::atomic<std::size_t> head_{0};
    std::size_t tail_cache_ = 0;  // producer's view of tail_
    alignas(line) std::atomic<std::size_t> tail_{0};
    std::size_t head_cache_ = 0;  // consumer's view of head_
    alignas(line) std::size_t mask_ = 0;
    std::unique_ptr<T[]> slots_;
};

}  // namespace engine
