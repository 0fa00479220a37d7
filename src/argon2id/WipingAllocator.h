#pragma once

#include <cstddef>
#include <new>

namespace ringlore {

// An allocator whose storage is overwritten with `Wipe` before it goes back to the heap,
// so secrets held in a container do not linger in freed memory (also after a reallocation).
template <class T, void (*Wipe)(void*, std::size_t)> struct WipingAllocator {
    using value_type = T;

    template <class U> struct rebind {
        using other = WipingAllocator<U, Wipe>;
    };

    WipingAllocator() = default;
    template <class U> WipingAllocator(const WipingAllocator<U, Wipe>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }

    void deallocate(T* p, std::size_t n) noexcept
    {
        Wipe(p, n * sizeof(T));
        ::operator delete(p);
    }

    template <class U> bool operator==(const WipingAllocator<U, Wipe>&) const noexcept
    {
        return true;
    }
};

// Clears memory in a way the compiler may not drop as a dead store.
void wipeMemory(void* data, std::size_t size) noexcept;

} // namespace ringlore
