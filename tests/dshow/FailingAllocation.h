#pragma once
// Refuses one allocation of the calling thread: the program replaces operator new, and
// while a FailingAllocation lives, the allocation numbered `skip` (counting from 0) on
// its thread throws std::bad_alloc (or returns null in the nothrow forms). Other threads
// and every other allocation are served as usual.
class FailingAllocation {
public:
    explicit FailingAllocation(int skip);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // True once the chosen allocation was refused; false when fewer were made.
    bool Refused() const;
};
