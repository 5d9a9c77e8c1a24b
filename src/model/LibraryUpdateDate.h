#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The time of the last library update, in milliseconds since 1970 UTC: packs published or changed after
    it (or less than 72 hours ago) count as new or updated. The media library manager sets it when it starts
    and keeps it up to date; readers take it without a lock. */
struct LibraryUpdateDate
{
    static std::atomic<juce::int64> value;
};
