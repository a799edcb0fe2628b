// Every allocation of the benchmark program that includes this is counted:
// operator new and delete are replaced here. Each benchmark is a program of
// its own, built from one source; that source, and only it, includes this.
// All out of line: inlined, GCC would pair the malloc inside with a delete
// and report a mismatch.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> allocations{0};

}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace vorbix {
namespace {

// The loops read the count before and after their iterations; this records
// the difference as the run's "allocs" counter.
void finish(benchmark::State& state, long before) {
    state.counters["allocs"] = static_cast<double>(allocations.load() - before);
}

}  // namespace
}  // namespace vorbix
