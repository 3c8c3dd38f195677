// Counts heap allocations (malloc, calloc, realloc, operator new) made by this thread while a
// counter is open, so a benchmark can report allocations per iteration.
#pragma once
#include <cstddef>

namespace bench {
class AllocCount {
public:
    AllocCount();   // starts counting on this thread
    ~AllocCount();  // stops
    size_t count() const;
};
}  // namespace bench
