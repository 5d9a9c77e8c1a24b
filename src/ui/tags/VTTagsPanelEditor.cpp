#include "ui/tags/VTTagsPanelEditor.h"

#include "library/MediaLibManager.h"

#include <map>

namespace
{
/** The tags by lookup id, in ascending order; empty pointers skipped. */
std::map<int, std::shared_ptr<VTMediaLibTag>> byKey (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    std::map<int, std::shared_ptr<VTMediaLibTag>> keyed;
    for (const auto& tag : tags)
        if (tag != nullptr)
            keyed.emplace (tag->getLookupId(), tag);
    return keyed;
}

/** The manager's object for the key; the given one when the manager has none (a tag it has not loaded yet must
    still leave or reach the items). */
std::shared_ptr<VTMediaLibTag> resolve (int key, const std::shared_ptr<VTMediaLibTag>& given)
{
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        if (auto known = manager->accessTagByID (key))
            return known;
    return given;
}
} // namespace

VTTagsPanelEditor::VTTagsPanelEditor() = default;
VTTagsPanelEditor::~VTTagsPanelEditor() = default;

void VTTagsPanelEditor::bindUnbindTagsLocally (const juce::Array<std::shared_ptr<VTMediaLibTag>>& newTags,
                                               const juce::Array<VTMediaLibFile*>& files,
                                               const juce::Array<std::shared_ptr<VTMediaLibTag>>& oldTags,
                                               juce::Array<std::shared_ptr<VTMediaLibTag>>& added,
                                               juce::Array<std::shared_ptr<VTMediaLibTag>>& removed)
{
    const auto newKeyed = byKey (newTags);
    const auto oldKeyed = byKey (oldTags);

    for (const auto& [key, tag] : oldKeyed)
        if (newKeyed.count (key) == 0)
            removed.add (resolve (key, tag));

    for (const auto& [key, tag] : newKeyed)
        if (oldKeyed.count (key) == 0)
            added.add (resolve (key, tag));

    for (auto* file : files)
    {
        if (file == nullptr)
            continue;

        {
            // Task threads read an item's tags under its content lock.
            const juce::ScopedLock sl (file->m_contentLock);

            for (const auto& tag : removed)
                if (tag != nullptr)
                    file->removeTag (tag);

            for (const auto& tag : added)
            {
                if (tag == nullptr)
                    continue;
                if (tag->mainType != TagMainType::None)
                    file->m_mainType = static_cast<MediaMainType> (tag->mainType);
                file->addTag (tag);
            }
        }

        file->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, file);
    }
}
