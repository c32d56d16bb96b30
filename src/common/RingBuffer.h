/*
 * A FIFO on a vector used as a circle: head_ is the physical slot of the oldest element and count_
 * the number in use, and physical() maps a logical index to a slot by wrapping once. push_back
 * writes at the slot after the last element and only reallocates when every slot is full, and
 * grow() then unrolls the elements into a doubled vector starting at slot 0. dropFront and clear
 * only move head_ and count_, so dropped elements stay in storage until overwritten. Iterators
 * carry a ring pointer and a logical index, so they stay valid across dropFront as long as no
 * push_back grows the storage.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace viruro {

// A first-in, first-out list that appends at the back and drops from the front without
// moving its elements or allocating once its storage has grown to the steady-state size.
// Index 0 is the oldest element.
template <typename T>
class RingBuffer {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*ring_)[index_]; }
        pointer operator->() const { return &(*ring_)[index_]; }
        // A negative n wraps in the cast, and the unsigned addition wraps back, so it[-1] still
        // reaches index_ - 1.
        reference operator[](difference_type n) const { return (*ring_)[index_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() { ++index_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++index_; return old; }
        const_iterator& operator--() { --index_; return *this; }
        const_iterator operator--(int) { auto old = *this; --index_; return old; }
        const_iterator& operator+=(difference_type n) { index_ += static_cast<std::size_t>(n); return *this; }
        const_iterator& operator-=(difference_type n) { index_ -= static_cast<std::size_t>(n); return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        // Only indices are compared; iterators from different rings are not told apart.
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class RingBuffer;
        const_iterator(const RingBuffer* ring, std::size_t index) : ring_(ring), index_(index) {}
        const RingBuffer* ring_ = nullptr;
        std::size_t index_ = 0;
    };

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    const T& operator[](std::size_t index) const { return storage_[physical(index)]; }
    // Requires a non-empty ring: on a ring that never grew, storage_ is empty and there is no slot
    // to read.
    const T& front() const { return storage_[head_]; }
    const T& back() const { return storage_[physical(count_ - 1)]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

    void push_back(T value)
    {
        // The first push grows storage to 16 slots; after that it doubles each time the ring is
        // full.
        if (count_ == storage_.size())
            grow();
        storage_[physical(count_)] = std::move(value);
        ++count_;
    }

    // Drops the `n` oldest elements (all of them when n is larger than the size).
    void dropFront(std::size_t n)
    {
        if (n >= count_) {
            clear();
            return;
        }
        // Example: 16 slots, head_ 14, count_ 5, dropFront(3) sets head_ to physical(3) = 17 - 16
        // = 1 and count_ to 2.
        head_ = physical(n);
        count_ -= n;
    }

    // Empties the list and keeps its storage.
    void clear()
    {
        head_ = 0;
        count_ = 0;
    }

    friend bool operator==(const RingBuffer& a, const RingBuffer& b)
    {
        // Compares the elements in logical order, so two rings with different capacities or head
        // positions are equal when they hold the same sequence.
        if (a.count_ != b.count_)
            return false;
        for (std::size_t i = 0; i < a.count_; ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

private:
    std::size_t physical(std::size_t index) const
    {
        std::size_t position = head_ + index;
        // One subtraction suffices because head_ and index are each below storage_.size(), so
        // their sum is less than twice it.
        return position < storage_.size() ? position : position - storage_.size();
    }

    void grow()
    {
        std::vector<T> larger;
        larger.reserve(storage_.empty() ? 16 : storage_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i)
            larger.push_back(std::move(storage_[physical(i)]));
        // Filling the rest with default-constructed values requires T to be default-constructible;
        // every slot beyond count_ is then free to overwrite.
        larger.resize(larger.capacity());
        storage_ = std::move(larger);
        head_ = 0;
    }

    std::vector<T> storage_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace viruro
