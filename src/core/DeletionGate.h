#pragma once

#include <juce_core/juce_core.h>

/** The one gate of every deletion in the library and beside it. */
namespace DeletionGate
{
/** Deletes what the path names when that entry lies inside the folder (PathGuard::isEntryInside): a file or
    a link (the link itself, never what it leads to), a folder only when it is empty or, with recursively,
    with everything in it (links inside are removed, not followed). Nothing outside the folder is touched, and
    neither is a fixed folder of the library (the folder itself, "User", "Factory" and the other folders the
    folders manager places below it, and those it names now) or any folder that holds one. True when the entry
    is gone afterwards; false for an entry that stays. */
bool deleteInside (const juce::File& file, const juce::File& folder, bool recursively);
} // namespace DeletionGate
