#pragma once

#include <sys/resource.h>

namespace vt::test
{
/** The pages the calling thread has touched for the first time since it started (its minor page faults): a
    buffer that the system maps and zero-fills anew counts each of its pages that is written. */
inline long freshPagesOfThisThread()
{
    ::rusage usage {};
    ::getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}
} // namespace vt::test
