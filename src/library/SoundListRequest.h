#pragma once

#include "model/MediaLibFilterModel.h"
#include "server/VTAPI.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class VTMediaLibFile;

/** One page of a sound list as the service is asked for it: the endpoint chosen by what the list belongs
    to, its path argument and the form parameters made from the filter, with the remaining-filter groups
    that a first page asks for. Built on the load task's thread; reads only the name tables. */
struct SoundListRequest
{
    /** The number of items a page of the service's listing holds. */
    static constexpr int pageSize = 50;

    /** The request for the filter's list and the page; `permissions` is the signed-in user's value. */
    static SoundListRequest make (const MediaLibFilterModel& filter, int page, int permissions);

    /** False for an owner kind that has no list: no request is made and the answer counts as empty. */
    bool hasEndpoint = false;
    VTAPI::Endpoint endpoint = VTAPI::getSounds;
    std::vector<juce::String> pathArguments;
    VTAPI::Params parameters;

    /** The group whose "key" the answer's keys are read from: 1 when a group 1 was asked for, else 0. */
    int keyGroup = 0;
    /** The number of the type group, when one was asked for. */
    std::optional<int> typeGroup;

    /** The tags, keys and main types that the whole result uses, read from an answer's
        "remaining_styles": what a first page stores in its list model. */
    struct UsedFilters
    {
        std::set<int> tags;
        juce::StringArray keys;
        juce::Array<int> mainTypes;
    };

    /** Reads the used filters of a first page's answer; missing groups and keys read as empty. */
    UsedFilters readUsedFilters (const juce::var& answer) const;
};

/** Adds under the name one entry per tag (its id, negated for an offline tag), then one entry with the text. */
void fillRemainingStylesParam (VTAPI::Params& parameters, const juce::String& name,
                               const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, const juce::String& text);

/** Inserts the "id" of each element of the group's arrays of those names into the set. */
void fillRemainingTags (const juce::var& group, const juce::StringArray& names, std::set<int>& ids);

/** "Cloud only" paging: from the first page on, reads pages and collects the items whose file is not on this
    computer, until 50 or more are collected, a page comes back empty, or a page brings only items that an
    earlier page of this run already brought (a service that keeps answering the same page). lastPageAsked
    follows every request, so it is right also when fetchPage throws; what was collected so far stays in
    `collected`. */
void collectCloudOnlyPages (int firstPage, const std::function<juce::Array<VTMediaLibFile*> (int page)>& fetchPage,
                            const std::function<bool (VTMediaLibFile*)>& isPresent, juce::Array<VTMediaLibFile*>& collected,
                            int& lastPageAsked);
