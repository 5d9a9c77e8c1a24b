#pragma once

// Helpers of the model tests: a signed-in user's folder tree, and a tag lookup with a fixed set of tags.
#include "core/FoldersManager.h"
#include "model/ImageCacher.h"
#include "model/TagLookup.h"
#include "model/VTMediaLibTag.h"

#include "support/TestEnvironment.h"

#include <map>

namespace vt::test
{
/** Signs a user in with the library in a fresh temporary root; signs out (and drops the image cache) when gone. */
class ScopedUserFolders
{
public:
    ScopedUserFolders()
    {
        ImageCacher::deleteInstance();
        FoldersManager::deleteInstance();
        root = makeTempFolder ("library");
        FoldersManager::getInstance()->setUserFolders ("jo.doe@velkora.example", "DefaultEnvironment", root.getFullPathName());
    }

    ~ScopedUserFolders()
    {
        ImageCacher::deleteInstance();
        FoldersManager::deleteInstance();
    }

    juce::File userFolder() const { return FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false); }
    juce::File folder (FoldersManager::FolderType type) const { return FoldersManager::getFolder (type, false); }

    juce::File root;
};

/** Registers a tag lookup over the tags given to it, for the scope. */
class ScopedTagLookup : public TagLookup
{
public:
    ScopedTagLookup() { TagLookup::setInstance (this); }
    ~ScopedTagLookup() override { TagLookup::setInstance (nullptr); }

    std::shared_ptr<VTMediaLibTag> add (int id, TagType type, const juce::String& value, bool offline = false)
    {
        auto tag = std::make_shared<VTMediaLibTag> (id, type, value, juce::StringArray(), 0);
        tag->offline = offline;
        tags[tag->getLookupId()] = tag;
        return tag;
    }

    std::shared_ptr<VTMediaLibTag> accessTagByID (int id) override
    {
        const auto found = tags.find (id);
        return found != tags.end() ? found->second : nullptr;
    }

    std::map<int, std::shared_ptr<VTMediaLibTag>> tags;
};
} // namespace vt::test
