#pragma once

#include "model/MediaType.h"

#include <juce_core/juce_core.h>

/** The filter of a pack list load: a plain record shared by std::shared_ptr between a proxy, the loads it
    starts and the plugin requests. Option bits are those of the media filter (MediaLibFilterModel). */
struct PackFilterModel
{
    /** Search text. */
    juce::String name;
    /** Musical key. */
    juce::String key;
    /** Page to load. */
    int page = 1;
    /** Packs per page. */
    int pageSize = 40;
    int tempoMin = 40;
    int tempoMax = 300;
    /** The service's sort code: 0 name, 1 size, 2 recent, 3 popular, 4 featured. */
    int sortBy = 0;
    /** Style ids that the packs must have. */
    juce::Array<int> tags;
    /** Option flags. */
    int options = 0;
    /** Category. */
    MediaType mediaType = MediaType::All;
    /** Content filter: 1 packs with loops, 2 with one-shots, 3 with instruments; 0 any. */
    int mainType = 0;
    /** With the first page, also ask for the styles that the rest of the result uses. */
    bool loadRemainingFilters = true;
    /** A load with this filter aborts the loads of the same category that still run. */
    bool abortPrevious = true;
};
