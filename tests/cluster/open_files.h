// A test that holds many connections at once needs a file descriptor for
// each, past the 1,024 a session starts with.
#pragma once

#include <sys/resource.h>

#include <algorithm>

namespace cluster {

// Raises this process's open-file limit to at least `wanted`, as far as the
// hard limit allows (root may raise that too).
inline void allowOpenFiles(rlim_t wanted)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= wanted)
        return;
    if (limit.rlim_max < wanted) {
        rlimit raised{wanted, wanted};
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return;
    }
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace cluster
