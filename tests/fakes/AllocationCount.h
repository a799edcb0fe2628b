// Counts the allocations made between construction and stop(), by any thread,
// through ASan's allocator hooks: they see malloc and operator new alike
// without replacing them, so the unit tests keep ASan's own new/delete checks.
// One count for the whole test program; the tests that use it run one at a time.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#if !defined(__SANITIZE_ADDRESS__)
#error "the allocation count relies on ASan's allocator hooks; unit tests are built with -fsanitize=address"
#endif

// From ASan's runtime (GCC ships no header for it here).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace vorbix {

class AllocationCount {
public:
    AllocationCount() {
        // ASan keeps only a few hook pairs: installed once per program.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        EXPECT_TRUE(installed);
        allocations_ = 0;
        counting_ = true;
    }
    ~AllocationCount() { counting_ = false; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    long stop() {
        counting_ = false;
        return allocations_.load();
    }

private:
    static void onMalloc(const volatile void*, std::size_t) {
        if (counting_.load(std::memory_order_relaxed)) allocations_.fetch_add(1, std::memory_order_relaxed);
    }
    static void onFree(const volatile void*) {}

    static inline std::atomic<bool> counting_{false};
    static inline std::atomic<long> allocations_{0};
};

}  // namespace vorbix
