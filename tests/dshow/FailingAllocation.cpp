/*
 * Replaces the global operator new and delete with malloc and free, so that a test can make one
 * allocation fail. The constructor arms thread-local state, which each form of new consults
 * through RefuseThis before allocating, and the destructor disarms it. That state belongs to the
 * thread and not to the object, so two objects on one thread must not overlap.
 */
#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_Armed = false;
thread_local int t_Skip = 0;
thread_local bool t_Refused = false;

// True when this allocation is the one to refuse.
bool RefuseThis() {
    if (!t_Armed || t_Refused) return false;
    // With a skip of 2 the counter reads 2, 1, 0: two allocations pass and the third is refused.
    if (t_Skip-- > 0) return false;
    t_Refused = true;
    return true;
}

void* Allocate(std::size_t size) {
    // malloc(0) may return null, which would look like exhaustion, so zero is raised to one byte.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

}  // namespace

FailingAllocation::FailingAllocation(int skip) {
    t_Skip = skip;
    t_Refused = false;
    t_Armed = true;
}

FailingAllocation::~FailingAllocation() { t_Armed = false; }

bool FailingAllocation::Refused() const { return t_Refused; }

void* operator new(std::size_t size) {
    if (RefuseThis()) throw std::bad_alloc();
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    if (RefuseThis()) throw std::bad_alloc();
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (RefuseThis()) return nullptr;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (RefuseThis()) return nullptr;
    return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
