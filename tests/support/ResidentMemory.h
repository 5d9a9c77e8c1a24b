#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vt::test
{
/** A mapping of this process: where it starts and how much of it is resident. */
struct ResidentMapping
{
    std::uintptr_t start = 0;
    long residentKib = 0;
};

/** The mapping that holds the address (a heap, a thread's arena), from /proc/self/smaps; none (start 0) when
    no mapping holds it. */
inline ResidentMapping mappingHolding (std::uintptr_t address)
{
    std::ifstream smaps ("/proc/self/smaps");
    std::string line;
    ResidentMapping holding;

    while (std::getline (smaps, line))
    {
        unsigned long start = 0, end = 0;

        if (line.find ('-') < line.find (' ') && std::sscanf (line.c_str(), "%lx-%lx ", &start, &end) == 2)
            holding.start = start <= address && address < end ? start : 0;
        else if (holding.start != 0 && line.rfind ("Rss:", 0) == 0)
            return { holding.start, std::atol (line.c_str() + 4) };
    }

    return {};
}

/** The resident KiB of the mapping that holds the address; 0 when no mapping holds it. */
inline long residentKibOfMappingHolding (std::uintptr_t address)
{
    return mappingHolding (address).residentKib;
}
} // namespace vt::test
