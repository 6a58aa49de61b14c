#pragma once
// Memory that runs out on demand, for tests of what a component does without it. A test program that links
// kyvtestfailingnew has an operator new that these objects steer; allocations succeed as usual otherwise.
// Each object is used by the thread that made it.

namespace kyvtest {

// While it lives, this thread's allocations fail after the first `succeeding` ones: every later one, or only
// the first of them with onlyOne.
class FailingAllocations {
public:
    FailingAllocations(long succeeding, bool onlyOne);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
    // Ends the failures and gives how many allocations failed.
    long End();
    long Failed() const;
};

// The same for every thread that is not exempt, counted together, while it lives.
class FailingOtherAllocations {
public:
    FailingOtherAllocations(long succeeding, bool onlyOne);
    ~FailingOtherAllocations();
    FailingOtherAllocations(const FailingOtherAllocations&) = delete;
    FailingOtherAllocations& operator=(const FailingOtherAllocations&) = delete;
    long End();
};

// The calling thread's allocations never fail through FailingOtherAllocations.
void ExemptThisThreadFromOtherFailures();

} // namespace kyvtest
