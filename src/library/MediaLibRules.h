#pragma once

#include <juce_core/juce_core.h>

class VTMediaLibFile;

/** Small rules of the media library manager that stand on their own. */
namespace MediaLibRules
{
/** The names in a comma-separated text that the user typed: cut at every comma outside quotes (a double or a
    single quote opens a stretch that the next quote of the same kind closes, or the end of the text; quotes
    stay part of the names), each trimmed; names that are only white space are dropped. No de-duplication,
    no change of case. */
juce::StringArray splitTagNames (const juce::String& text);

/** "[" + the decimal values joined by "," + "]"; "[]" when empty. */
juce::String arrayToString (const juce::Array<int>& values);
juce::String arrayToString (const juce::Array<juce::int64>& values);

/** Whether a cloud answer's element may only refresh the tags of a known item instead of all its fields:
    the item came from the service in this session (version 1), and the element's "modified" stamp, "pack_id",
    the item's total size (not 0) and the preview's "url" are unchanged. A changed stamp means the service
    changed the item, and then all its fields are taken. */
bool refreshesOnlyTags (const VTMediaLibFile& item, const juce::var& element);
} // namespace MediaLibRules
