#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The editor of the tags, key and tempo of the library items chosen in a sound list. */
class VTTagsPanelEditor : public juce::Component
{
public:
    VTTagsPanelEditor();
    ~VTTagsPanelEditor() override;

    /** Changes the items' tag lists in memory from oldTags to newTags, comparing tags by their lookup id: the
        tags only in newTags go into `added`, those only in oldTags into `removed` (each the media library
        manager's object for that id, else the given one; ascending by id), then every item loses the removed
        tags and gains the added ones (a main-type tag also sets its main type) and is told of the change on the
        message thread. */
    static void bindUnbindTagsLocally (const juce::Array<std::shared_ptr<VTMediaLibTag>>& newTags,
                                       const juce::Array<VTMediaLibFile*>& files,
                                       const juce::Array<std::shared_ptr<VTMediaLibTag>>& oldTags,
                                       juce::Array<std::shared_ptr<VTMediaLibTag>>& added,
                                       juce::Array<std::shared_ptr<VTMediaLibTag>>& removed);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTagsPanelEditor)
};
