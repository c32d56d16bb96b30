/*
 * Replaces the global operator new and delete forms so that tests can count heap allocations.
 * Every allocating form bumps one process-wide atomic counter and calls malloc, and every delete
 * form calls free.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::int64_t> allocations{0};

void* allocate(std::size_t size) noexcept
{
    // Relaxed order suffices, since the counter orders no other memory and only its value is
    // compared.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would report as bad_alloc, so a zero-byte
    // request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

std::int64_t viruro::test::allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

// Every plain form goes through malloc and free, so the sanitizers see matching pairs.
void* operator new(std::size_t size)
{
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    // Forwards, so an array allocation is counted once, not twice.
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    // The sized forms ignore the size, since free needs none.
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
