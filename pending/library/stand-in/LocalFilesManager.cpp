// Stand-in; see LocalFilesManager.h.
#include "library/LocalFilesManager.h"
#include "core/FoldersManager.h"

namespace
{
// Describes a top-level folder as item data. The returned var shares ownership of the
// reference-counted object, so nothing here deletes it. The name also serves as the relative path.
juce::var mainFolder (int id, const juce::String& name, int factory)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("filename", name);
    o->setProperty ("factory", factory);
    o->setProperty ("type", "folder");
    o->setProperty ("relativePath", name);
    return juce::var (o);
}
} // namespace

LocalFilesManager::LocalFilesManager()
{
    // The main folders get negative ids and are not entered in the id maps, so they are reached
    // through these three fields and not by lookup. m_files owns them.
    m_userFolder = m_files.add (new VTMediaLibFile (mainFolder (-7, "User", 0), nullptr, VTMediaLibFile::DataOrigin::Application));
    m_factoryFolder = m_files.add (new VTMediaLibFile (mainFolder (-6, "Factory", 1), nullptr, VTMediaLibFile::DataOrigin::Application));
    m_soundSourcesFolder = m_files.add (new VTMediaLibFile (mainFolder (-8, "SoundSources", 1), nullptr, VTMediaLibFile::DataOrigin::Application));
}

LocalFilesManager::~LocalFilesManager() = default;

VTMediaLibFile* LocalFilesManager::createMediaFile (const juce::var& data, VTMediaLibFile* parent)
{
    return m_files.add (new VTMediaLibFile (data, parent, VTMediaLibFile::DataOrigin::Application));
}

// Makes an empty item and lets setSoundSource fill it from the row, unlike the overload above,
// which passes its data to the constructor. m_files owns the result, so the caller must not delete
// it.
VTMediaLibFile* LocalFilesManager::createMediaFile (const SoundFile& row)
{
    auto* item = m_files.add (new VTMediaLibFile());
    item->setSoundSource (row, m_soundSourcesFolder);
    return item;
}

// Works in two passes, so that a row may come before its parent. If row 5 names local parent 9 and
// row 9 follows, the first pass registers both and the second links 5 to 9. Only new items are
// appended to `items`.
void LocalFilesManager::loadOfflineContent (const juce::Array<juce::var>& rows, juce::Array<VTMediaLibFile*>& items)
{
    juce::Array<VTMediaLibFile*> made;
    for (const auto& row : rows)
    {
        // An id that is already registered is skipped, whether it came from an earlier call or
        // from a row above, so repeated loads make no second item.
        const auto id = (juce::int64) row["id"];
        if (m_offlineFilesById.get (id, nullptr) != nullptr)
            continue;
        auto* item = createMediaFile (row, nullptr);
        item->m_local = true;
        m_offlineFilesById.set (item->m_id, item);
        m_filesById.set (item->getLookupId(), item);
        made.add (item);
        items.add (item);
    }
    for (auto* item : made)
    {
        // A local parent is sought among the offline items and a positive id among all files;
        // either may give null. A non-local item with a parent id of 0 or less goes under the user
        // folder.
        if (item->m_parentIsLocal)
            item->m_parent = m_offlineFilesById.get (item->m_parentId, nullptr);
        else if (item->m_parentId > 0)
            item->m_parent = m_filesById.get (item->m_parentId, nullptr);
        else
            item->m_parent = m_userFolder;
    }
}

void LocalFilesManager::getOfflineFilesByParent (long long, juce::Array<VTMediaLibFile*>&) { }

// An id without a recorded path gives an empty string.
juce::String LocalFilesManager::getLocalPath (long long id) { return m_localPaths.get (id, {}); }

juce::Array<VTMediaLibFile*> LocalFilesManager::setComponentsToSound (VTMediaLibFile*, juce::Array<juce::var>*) { return {}; }

// Hands the edit to the database before taking the lock, which covers only the list. An item
// edited twice is listed twice.
void LocalFilesManager::editSoundOffline (VTMediaLibFile* item)
{
    getDB()->editSound (item);
    const juce::ScopedLock sl (m_editedLock);
    m_editedFiles.add (item);
}

std::shared_ptr<DBWrapper> LocalFilesManager::getDB()
{
    if (m_db == nullptr)
        m_db = std::make_shared<DBWrapper>();
    return m_db;
}

// Registers the tags whose lookup id is new, then adds them to the model in one go. Each id is
// recorded before the next tag is checked, so lookup ids 3, 3, 4 leave only the first 3 and the 4.
// m_tagsModel must be set beforehand, even for an empty list.
void LocalFilesManager::addNewTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> accepted;
    for (auto& tag : tags)
    {
        if (m_tagsById.get (tag->getLookupId(), nullptr) != nullptr)
            continue;
        {
            // One lock spans the check and the add, so two threads cannot both add the same tag
            // object. It is released before the model's lock is taken.
            const juce::ScopedLock sl (m_tags.getLock());
            if (m_tags.contains (tag))
                continue;
            m_tags.add (tag);
        }
        addTagId (tag);
        accepted.add (tag);
    }
    {
        const juce::ScopedLock sl (m_tagsModel->getLock());
        m_tagsModel->m_items.addArray (accepted);
    }
    // Called after the model's lock is released, and also when no tag was accepted.
    m_tagsModel->notifyModelChanged (true);
}

void LocalFilesManager::addTagId (std::shared_ptr<VTMediaLibTag> tag) { m_tagsById.set (tag->getLookupId(), tag); }
// Drops only the id entry; the tag stays in m_tags and in the model.
void LocalFilesManager::removeTagId (std::shared_ptr<VTMediaLibTag> tag) { m_tagsById.remove (tag->getLookupId()); }

// Falls back to the second file when the first is missing, empty or not valid JSON, since each of
// these parses to a void var. If both fail, `out` is void.
void LocalFilesManager::loadTagsFromFile (juce::var& out)
{
    const auto misc = FoldersManager::getFolder (FoldersManager::FolderType::MISC, true);
    out = juce::JSON::parse (misc.getChildFile ("tags").loadFileAsString());
    if (out.isVoid())
        out = juce::JSON::parse (misc.getChildFile ("tags_b").loadFileAsString());
}
