#pragma once

#include "core/RelativePath.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class VTMediaLibFile;

/** The files that leave the application in a drag, found in two steps so that the slow one can run off the
    message thread: the items' places read where the items live, then their paths made and the file system asked
    anywhere. */
namespace DragOutFiles
{
/** What MediaLibHelper::filesForDragOut reads of the items before any path is made: the signed-in user's folder
    (none before sign-in) and each item's place, in the items' order. */
struct Places
{
    juce::File userFolder;
    std::vector<std::pair<juce::File, RelativePath>> places;
};

/** The items' places, read on the message thread (the items belong to it): copies of what they record, so that
    making thousands of paths out of them can wait for another thread. */
Places placesOf (const juce::Array<VTMediaLibFile*>& items);

/** The paths of the places' files (VTMediaLibFile::fileAt) that may leave in a drag, by the rule of
    MediaLibHelper::filesForDragOut, in the places' order: only the file system is asked, so any thread may call
    it. */
juce::StringArray keptOf (const Places& places);
} // namespace DragOutFiles
