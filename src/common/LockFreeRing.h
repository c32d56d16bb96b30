#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace viruro {

// A fixed-capacity queue between exactly one writing thread and one reading thread, with
// neither waiting for the other: the sound server's callback must never block, and the
// capture thread must never allocate. Elements are copied in and out in bulk.
template <typename T>
class LockFreeRing {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied without construction");

public:
    // Room for at least `minimumCapacity` elements (rounded up to a power of two).
    explicit LockFreeRing(std::size_t minimumCapacity)
        : capacity_(std::bit_ceil(std::max<std::size_t>(minimumCapacity, 1))),
          storage_(std::make_unique<T[]>(capacity_))
    {
    }

    std::size_t capacity() const { return capacity_; }

    // Writer side: copies as many of `count` elements as fit and returns how many.
    std::size_t write(const T* elements, std::size_t count)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, capacity_ - (tail - head));
        store(elements, tail, n);
        tail_.store(tail + n, std::memory_order_release);
        return n;
    }

    // Writer side: the room left.
    std::size_t writable() const
    {
        return capacity_ - (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire));
    }

    // Reader side: the elements waiting to be read.
    std::size_t readable() const
    {
        return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_relaxed);
    }

    // Reader side: copies out up to `count` elements and returns how many.
    std::size_t read(T* elements, std::size_t count)
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        const std::size_t n = std::min(count, tail - head);
        load(elements, head, n);
        head_.store(head + n, std::memory_order_release);
        return n;
    }

private:
    // Ring positions grow without bound; the low bits address the storage, and a run that
    // passes its end continues at its start.
    void store(const T* from, std::size_t position, std::size_t n)
    {
        const std::size_t offset = position & (capacity_ - 1);
        const std::size_t first = std::min(n, capacity_ - offset);
        std::copy_n(from, first, storage_.get() + offset);
        // Only a run that wraps has a second part; the test also tells the optimiser that the
        // second length cannot wrap below zero, which it cannot see through std::min.
        if (first < n)
            std::copy_n(from + first, n - first, storage_.get());
    }

    void load(T* to, std::size_t position, std::size_t n) const
    {
        const std::size_t offset = position & (capacity_ - 1);
        const std::size_t first = std::min(n, capacity_ - offset);
        std::copy_n(storage_.get() + offset, first, to);
        if (first < n)
            std::copy_n(storage_.get(), n - first, to + first);
    }

    const std::size_t capacity_;
    std::unique_ptr<T[]> storage_;
    // Counters only grow; their difference is the fill. Separate cache lines keep the
    // two threads from invalidating each other's counter on every access.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

} // namespace viruro
