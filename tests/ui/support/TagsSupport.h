#pragma once

// Tag lists for the tag panels' tests: a tag model filled as the library manager fills it (rows written under
// its lock, then a posted change), and the tags themselves as the service may send them.
#include "model/TagsListModel.h"
#include "support/TestEnvironment.h"

#include <memory>

namespace vt::test
{
inline std::shared_ptr<VTMediaLibTag> makeTag (int id, int kind, const juce::String& value, bool offline = false)
{
    auto tag = std::make_shared<VTMediaLibTag> (id, static_cast<TagType> (kind), value, juce::StringArray(), 0);
    tag->offline = offline;
    return tag;
}

/** Appends the tags to the model and tells its listeners (posted, as the manager does). */
inline void addTags (TagsListModel& model, const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    {
        const juce::ScopedLock sl (model.getLock());
        model.m_items.addArray (tags);
    }
    model.notifyModelChanged (true);
}

/** Removes the tag object from the model and tells its listeners. */
inline void removeTag (TagsListModel& model, const std::shared_ptr<VTMediaLibTag>& tag)
{
    int index = -1;
    {
        const juce::ScopedLock sl (model.getLock());
        index = model.m_items.indexOf (tag);
        if (index >= 0)
            model.m_items.remove (index);
    }
    if (index >= 0)
        model.notifyItemRemoved (index, true);
}

/** The values of tags, for comparing lists. */
inline juce::StringArray valuesOf (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    juce::StringArray values;
    for (auto& tag : tags)
        values.add (tag != nullptr ? tag->value : "<null>");
    return values;
}

/** Lets every posted notification arrive. */
inline void deliverPosted()
{
    deliverPostedMessages (10000);
    runMessageLoopFor (30); // and what those posted in turn
}
} // namespace vt::test
