// The process's memory as the C library and the kernel count it, for the
// benchmarks' memory figures.
#pragma once

#include <cstddef>

namespace bench {

// Bytes the C library's allocator has handed out and not yet taken back
// (SQLite, libpq and C++ allocations alike all come from it).
std::size_t heapInUse();

// How much more is in use now than `base` (an earlier heapInUse()); 0 when less.
std::size_t heapGrowthSince(std::size_t base);

// How far the resident set rose above where it stood when this object was
// made: the kernel's peak mark is reset to the current size first, so
// earlier peaks do not hide this stretch's.
class PeakResidentGrowth {
public:
    PeakResidentGrowth();
    // Kibibytes the peak rose above the starting size; 0 when it never did.
    long kib() const;

private:
    long m_start;
};

}  // namespace bench
