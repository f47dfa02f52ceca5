#include "bench/process_memory.h"

#include <malloc.h>

#include <fstream>
#include <string>

namespace bench {

namespace {

// One "Vm...:  1234 kB" line of /proc/self/status, in KiB.
long statusKib(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':')
            return std::stol(line.substr(key.size() + 1));
    }
    return 0;
}

}  // namespace

std::size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t heapGrowthSince(std::size_t base)
{
    std::size_t now = heapInUse();
    return now > base ? now - base : 0;
}

PeakResidentGrowth::PeakResidentGrowth()
{
    // "5" resets the peak mark to the current size (Linux 4.0 and later).
    // Where that is refused the old peak stays, and only growth beyond it shows.
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = statusKib("VmHWM");
}

long PeakResidentGrowth::kib() const
{
    long grown = statusKib("VmHWM") - m_start;
    return grown > 0 ? grown : 0;
}

}  // namespace bench
