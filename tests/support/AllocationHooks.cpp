/*
 * Replaces every form of global operator new and delete: memory comes from malloc and goes back
 * through free, allocations are counted per thread, and one chosen throwing allocation can be made
 * to fail.
 */
#include "AllocationHooks.h"

#include <cstdlib>
#include <new>

namespace {
// Per thread: the worker threads of the code under test allocate as they like.
thread_local std::int64_t allocations = 0;
// When positive, the throwing allocation that brings it to zero fails.
thread_local int allocationsUntilFailure = 0;

void* allocate(std::size_t size) noexcept
{
    ++allocations;
    // malloc(0) may return null, which would make operator new throw; asking for one byte keeps a
    // zero-size new succeeding.
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

std::int64_t viruro::test::allocationCount()
{
    return allocations;
}

void viruro::test::failAllocation(int nth)
{
    allocationsUntilFailure = nth;
}

void* operator new(std::size_t size)
{
    // With nth 1 the very next call brings the countdown to zero and throws before allocate, so
    // the failed attempt is not counted.
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0)
        throw std::bad_alloc();
    if (void* memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
// The nothrow forms are counted but never made to fail.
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
