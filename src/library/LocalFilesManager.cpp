/*
 * Creates the library's local items and keeps the indexes through which they are found. Items
 * enter m_files, which owns them, and presets and sound sources also enter m_filesByName.
 * loadOfflineContent turns database rows into items, enters them by id and then links them to
 * their parents. getOfflineFilesByParent finds only items that went through it, since it takes ids
 * from the database and looks them up in the same map.
 */
#include "library/LocalFilesManager.h"

#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "model/VTTime.h"

namespace
{
/** The JSON object of a main folder item. */
juce::var createMainFolder (int id, const juce::String& fileName, int factory, const RelativePath& relativePath)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", id);
    object->setProperty ("filename", fileName);
    object->setProperty ("factory", factory);
    object->setProperty ("type", "folder");
    object->setProperty ("relativePath", relativePath.getChildFile (fileName).toString());
    return juce::var (object);
}
} // namespace

LocalFilesManager::LocalFilesManager()
{
    // The main folders come first because later items are hung below them. Their negative ids keep
    // them apart from stored folders; loadOfflineContent recognises -8 among them.
    m_userFolder = createMediaFile (createMainFolder (-7, "User", 0, {}), nullptr);
    m_factoryFolder = createMediaFile (createMainFolder (-6, "Factory", 1, {}), nullptr);
    m_soundSourcesFolder = createMediaFile (createMainFolder (-8, "SoundSources", 1, {}), nullptr);
    m_analyzer = std::make_unique<MediaFileAnalyzer>();
}

LocalFilesManager::~LocalFilesManager()
{
    // Items go first, while the analysis, the tag model and the database are still there.
    m_files.clear (true);
    m_analyzer.reset();
    m_tagsModel.reset();
    m_db.reset();
}

void LocalFilesManager::filesImported (const juce::Array<VTMediaLibFile*>&)
{
}

void LocalFilesManager::filesDeleted (const juce::Array<VTMediaLibFile*>&)
{
}

//==============================================================================
VTMediaLibFile* LocalFilesManager::createMediaFile (const juce::var& data, VTMediaLibFile* parent,
                                                    VTMediaLibFile::DataOrigin origin)
{
    // The item's main type and file name are read back from the new object, so the data must be
    // complete when it is passed in.
    auto* item = new VTMediaLibFile (data, parent, origin);

    if (item->m_mainType == MediaMainType::Instruments || item->m_mainType == MediaMainType::SoundSource)
        m_filesByName.set (item->m_fileName.toStdString(), item);

    m_files.add (item);
    return item;
}

VTMediaLibFile* LocalFilesManager::createMediaFile (const SoundFile& row)
{
    auto* item = new VTMediaLibFile();
    item->setSoundSource (row, m_soundSourcesFolder);
    m_files.add (item);
    m_filesByName.set (row.fileName, item);
    return item;
}

void LocalFilesManager::loadOfflineContent (const juce::Array<juce::var>& rows, juce::Array<VTMediaLibFile*>& items)
{
    // Held over look-up and insertion together; otherwise two loads could both miss the same id
    // and make two items for one row.
    const juce::ScopedLock sl (m_offlineContentLock);

    for (const auto& row : rows)
    {
        if (!row.isObject())
            continue;

        const auto id = (juce::int64)row["id"];
        auto* item = m_offlineFilesById.get (id, nullptr);

        if (item == nullptr)
        {
            item = createMediaFile (row, nullptr);
            // An item with local id 5 is entered here under 5 and in m_filesById under -105, which
            // keeps it apart from the service's item 5.
            m_offlineFilesById.set (item->m_id, item);
            m_filesById.set (item->getLookupId(), item);
        }

        items.addIfNotAlreadyThere (item);
    }

    // Parents only now, so that a folder's row may come after its children's.
    for (auto* item : items)
    {
        // A parent already attached takes precedence over the stored parent id, so a repeated load
        // finds the same folder again through its id.
        const auto* parent = item->getParent();
        const auto key = parent != nullptr ? parent->m_id.load() : item->m_parentId.load();
        const auto parentIsLocal = parent != nullptr ? parent->m_local.load() : item->m_parentIsLocal.load();
        VTMediaLibFile* newParent = nullptr;

        // A factory item from the service goes below "Factory" whatever its key. For the others -8
        // means "SoundSources", and 0 or any other negative key "User". A positive key, say 12, is
        // searched among local or service items as the parent's flag says, and gives null when it
        // is not known.
        if (item->m_factory && !item->m_local)
            newParent = m_factoryFolder;
        else if (key <= 0)
            newParent = key == -8 ? m_soundSourcesFolder : m_userFolder;
        else if (parentIsLocal)
            newParent = m_offlineFilesById.get (key, nullptr);
        else
            newParent = m_filesById.get (key, nullptr);

        item->m_parent = newParent;
    }
}

void LocalFilesManager::getOfflineFilesByParent (long long folderId, juce::Array<VTMediaLibFile*>& out)
{
    juce::Array<long long> ids;
    getDB()->getOfflineIdsByParent (folderId, ids);

    // Ids whose items have not been loaded are passed over.
    for (const auto id : ids)
        if (auto* item = m_offlineFilesById.get (id, nullptr))
            out.add (item);
}

juce::String LocalFilesManager::getLocalPath (long long id)
{
    return m_localPaths.get (id, {});
}

VTMediaLibFile* LocalFilesManager::createOrGetOfflineComponent (const juce::File& file, VTMediaLibFile* parent)
{
    // A known file gives its item unchanged, even when it is asked for under another parent.
    if (auto* known = m_componentsByFile.get (file, nullptr))
        return known;

    const auto created = VTTime::now().toString();
    auto* object = new juce::DynamicObject();
    // Every component made here has id 0, so the file is what tells them apart and the item enters
    // no id map. The parent must not be null: owner and factory flag are copied from it.
    object->setProperty ("id", 0);
    object->setProperty ("local", true);
    object->setProperty ("type", "file");
    object->setProperty ("title", file.getFileName());
    object->setProperty ("filename", file.getFileName());
    object->setProperty ("owner", parent->m_owner);
    object->setProperty ("size", file.getFullPathName().isEmpty() ? (juce::int64)0 : file.getSize());
    object->setProperty ("fullPath", file.getFullPathName());
    object->setProperty ("created", created);
    object->setProperty ("modified", created);
    object->setProperty ("factory", parent->m_factory.load());
    object->setProperty ("is_viewable", false);

    // The application origin makes the local-only keys of this object count.
    auto* item = new VTMediaLibFile (juce::var (object), parent, VTMediaLibFile::DataOrigin::Application);
    m_files.add (item);
    m_componentsByFile.set (file, item);
    return item;
}

void LocalFilesManager::editSoundOffline (VTMediaLibFile* item)
{
    // Stored before it is listed, so that an item in m_editedFiles has its record in the database.
    getDB()->editSound (item);
    m_editedFiles.add (item);
}

VTMediaLibFile* LocalFilesManager::findFileByName (const juce::String& fileName)
{
    // Readers wait in steps rather than block, as every reader of this map does.
    auto& lock = m_filesByName.getLock();

    // Retries every 100 ms until the read lock is granted. From there to exitRead nothing may
    // return early, or writers would stay shut out.
    while (!lock.tryEnterRead())
        juce::Thread::sleep (100);

    const auto& map = m_filesByName.getMap();
    const auto it = map.find (fileName.toStdString());
    auto* item = it != map.end() ? it->second : nullptr;
    lock.exitRead();
    // The pointer can be used after the lock is released because items live as long as the
    // manager.
    return item;
}

std::shared_ptr<DBWrapper> LocalFilesManager::getDB()
{
    if (m_db == nullptr)
        m_db = std::make_shared<DBWrapper>();

    return m_db;
}
