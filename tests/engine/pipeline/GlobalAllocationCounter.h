#pragma once

namespace varnel::testing {

// Counts the global operator new calls of this thread while it lives (the
// replacement operator new is in GlobalAllocationCounter.cpp).
class GlobalAllocationCounter {
public:
    GlobalAllocationCounter();
    ~GlobalAllocationCounter();
    GlobalAllocationCounter(const GlobalAllocationCounter&) = delete;
    GlobalAllocationCounter& operator=(const GlobalAllocationCounter&) = delete;

    int count() const;
};

} // namespace varnel::testing
