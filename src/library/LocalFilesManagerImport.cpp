// Import of the instrument's sound sources and presets into the library folders, their removal, and the
// component items of presets and sound sources.
#include "library/LocalFilesManager.h"

#include "core/FileStatus.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/VTXml.h"
#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "model/VTTime.h"
#include "model/VTUser.h"

#include <set>

namespace
{
using FolderType = FoldersManager::FolderType;

juce::File getFolder (FolderType type)
{
    return FoldersManager::getFolder (type, true);
}

/** The target of a copy or deletion: the folder's child of that name, when the name is a plain file name
    and the child lies inside the user's folder; an empty file otherwise. */
juce::File childInUserFolder (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !VTMediaLibFile::isPlainFileName (name))
        return {};

    const auto child = PathGuard::plainChild (folder, name);
    // The plain name alone is not enough, so the resulting path is tested as well. Callers get an
    // empty file for a refused name and must check for it before they copy or delete.
    return child != juce::File() && LibraryFiles::liesInsideUserFolder (child) ? child : juce::File();
}

/** Copies the file to the target unless it is the target itself; a failed copy is ignored. */
void copyTo (const juce::File& source, const juce::File& target)
{
    // An existing target is replaced, because juce::File::copyFileTo deletes it first. A missing
    // source, such as a sound without a preview, is simply skipped.
    if (target != juce::File() && source != target && source.existsAsFile())
        source.copyFileTo (target);
}

/** The "PresetName" of the first "fileHeader" child of a sound source's or preset's root; empty for any
    other file, a file that is not XML, or one without the element. */
juce::String readPresetTitle (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension != ".zbs" && extension != ".zbp")
        return {};

    const auto root = VTXml::parseFile (file);

    if (root == nullptr)
        return {};

    // The search ends at the first match, so a "fileHeader" without the attribute yields an empty
    // title even if a later one has it.
    for (const auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("fileHeader"))
            return child->getStringAttribute ("PresetName");

    return {};
}

/** Removes references that repeat a file name (case counts), keeping the last of each; the others keep
    their order. */
void clearFileNameDuplicate (juce::Array<RelativePath>& paths)
{
    std::set<juce::String> names;

    // Walking from the end makes the last reference of a name the first one inserted, and removing
    // at i does not shift the indices still to visit. For a/x.zbs, y.zbs, b/x.zbs the result is
    // y.zbs, b/x.zbs.
    for (int i = paths.size(); --i >= 0;)
        if (!names.insert (paths.getReference (i).getFakeFile().getFileName()).second)
            paths.remove (i);
}
} // namespace

//==============================================================================
juce::Array<VTMediaLibFile*> LocalFilesManager::addSoundSources (const juce::Array<juce::File>& files,
                                                                 std::shared_ptr<VTUser> user)
{
    // Holds only the items created by this call. Files that are skipped for any reason are left
    // out without an error, so a caller that needs all its sources has to look them up itself.
    juce::Array<VTMediaLibFile*> result;
    const auto factorySources = getFolder (FolderType::FACTORY_SOURCES);

    for (const auto& file : files)
    {
        const auto [name, type] = SoundFile::parseSoundSourceNameAndType (file);

        if (name.isEmpty())
            continue;

        // A source already in this folder is registered in place: nothing is copied, and the
        // lookup by name further down is not made for it.
        const bool inFactorySources = LibraryFiles::liesInside (file, factorySources);
        const auto baseName = file.getFileNameWithoutExtension();
        const auto dispatchTable = file.getSiblingFile (baseName + ".zbd");
        const auto preview = file.getSiblingFile (baseName + ".ogg");
        juce::Array<juce::String> componentNames { dispatchTable.getFileName(), preview.getFileName() };
        juce::Array<juce::File> samples;

        // The table is parsed before the first copy, so a source with an unreadable table leaves
        // no files behind in the library folder.
        if (!SoundFile::parseDispatchFile (dispatchTable, samples))
            continue;

        // A missing preview adds 0 here, as juce::File::getSize returns 0 for a file that does not
        // exist, but its name stays in componentNames.
        auto componentsSize = dispatchTable.getSize() + preview.getSize();
        juce::File registered = file;

        if (!inFactorySources)
        {
            registered = childInUserFolder (factorySources, file.getFileName());

            // A source that the library has registered under this name is never copied over.
            if (registered == juce::File() || getDB()->isSoundSourceExistByUuid (file.getFileName().toStdString()))
                continue;

            copyTo (file, registered);
            copyTo (dispatchTable, childInUserFolder (factorySources, dispatchTable.getFileName()));
            copyTo (preview, childInUserFolder (factorySources, preview.getFileName()));
        }

        for (const auto& sample : samples)
        {
            // Sizes are read from the samples' original places, so they do not depend on the
            // copies. With a table of 2,000 bytes, a preview of 30,000 and two samples of 500,000
            // each, componentsSize ends at 1,032,000.
            componentsSize += sample.getSize();
            componentNames.add (sample.getFileName());

            if (!inFactorySources)
                copyTo (sample, childInUserFolder (factorySources, sample.getFileName()));
        }

        // copyTo reports no failure, so a source that could not be copied is noticed here, before
        // a row is written for it.
        if (!registered.existsAsFile())
            continue;

        SoundFile row;
        // Starts as "no row"; the test after insertSoundSource relies on this value being replaced
        // by a positive id.
        row.offlineId = -1;
        row.fileName = registered.getFileName().toStdString();
        row.ownerId = user != nullptr ? (long long)user->id.load() : 0;
        row.size = registered.getSize();
        row.componentsSize = componentsSize;
        // The source file plus its components: 8,000 and 1,032,000 give 1,040,000. The import of a
        // preset sums these totals.
        row.totalSize = row.size + componentsSize;
        row.isOffline = true;
        row.isFavorite = false;
        row.isFactory = user != nullptr && (user->permissions == 1 || user->permissions == 2);
        row.name = name.toStdString();
        row.fileHash = LibraryFiles::sha256Of (registered).toStdString();
        row.createdTime = juce::Time::currentTimeMillis();
        row.modifiedTime = juce::Time::currentTimeMillis();
        row.soundSourceType = (int)type;
        // Stored relative to the user's folder, because isFileStillUsed resolves it against that
        // folder to recognise the file.
        row.relativePath = LibraryFiles::getPathInUserFolder (registered).toStdString();

        getDB()->insertSoundSource (row, componentNames);

        // Without a positive id no item is created, so the lists and the folder never show a
        // source that has no row.
        if (row.offlineId <= 0)
            continue;

        auto* item = createMediaFile (row);
        result.add (item);
        m_localFiles.add (item);
        m_soundSourcesFolder->addContentFile (item, false);
    }

    // The items are added one by one, but the model is notified once after the loop, and not at
    // all when nothing was added.
    if (!result.isEmpty())
        m_soundSourcesFolder->getContentModel()->notifyModelChanged (true);

    return result;
}

// Decides whether a component file may be deleted. It looks at the registered sources, then at the
// local and downloaded items and their components. Items in leaving do not count, so a sample
// shared only by sources that are removed together is not held back by them.
bool LocalFilesManager::isFileStillUsed (const juce::File& file, const juce::Array<VTMediaLibFile*>& leaving)
{
    const auto name = file.getFileName();
    const auto userFolder = LibraryFiles::getUserFolder();

    // A registered sound source keeps its file whatever the component links say.
    for (const auto& row : getDB()->getSoundSourcesByUuid (name.toStdString()))
        if (userFolder.getChildFile (juce::String::fromUTF8 (row.relativePath.c_str())) == file)
            return true;

    // The downloaded items are copied under their lock and examined after its release, so
    // m_downloadedLock is not held while an item's m_contentLock is taken below.
    juce::Array<VTMediaLibFile*> listed;
    listed.addArray (m_localFiles);
    {
        const juce::ScopedLock sl (m_downloadedLock);
        listed.addArray (m_downloadedFiles);
    }

    // Names first: only an item or component of the same name can be the file.
    auto isTheFile = [&] (const VTMediaLibFile* item)
    { return item != nullptr && item->m_fileName == name && item->getItemAsFile() == file; };

    for (auto* item : listed)
    {
        if (leaving.contains (item) || m_deletedFiles.contains (item))
            continue;

        if (isTheFile (item))
            return true;

        const juce::ScopedLock sl (item->m_contentLock);

        for (const auto* component : item->m_components)
            if (isTheFile (component))
                return true;
    }

    return false;
}

// Takes the sources out of the lists and the database, then deletes the component files that
// nothing else uses. The steps run source by source, so the row of a later source in items still
// exists while an earlier one is handled.
void LocalFilesManager::removeSoundSources (const juce::Array<VTMediaLibFile*>& items)
{
    for (auto* item : items)
    {
        m_localFiles.removeFirstMatchingValue (item);
        {
            const juce::ScopedLock sl (m_downloadedLock);
            m_downloadedFiles.removeFirstMatchingValue (item);
        }
        m_soundSourcesFolder->removeChild (item, false);

        const auto file = item->getItemAsFile();
        // The unused components are asked for by the source's file name, so this has to happen
        // before the next line deletes the source.
        const auto unused = getDB()->getUnusedSoundComponentUuids (file.getFileName());
        getDB()->deleteSoundSources ({ item });

        // Components are deleted only from the source's own folder, and only inside the user's folder.
        if (!LibraryFiles::liesInsideUserFolder (file))
            continue;

        for (const auto& mapping : unused)
        {
            const auto name = juce::String::fromUTF8 (mapping.componentFileUuid.c_str());
            // Names from the database pass the same check as imported ones; a refused name gives
            // an empty file and nothing is deleted for it.
            const auto target = childInUserFolder (file.getParentDirectory(), name);

            if (target != juce::File() && !isFileStillUsed (target, items))
                target.deleteFile();
        }
    }

    m_soundSourcesFolder->getContentModel()->notifyModelChanged (true);
}

// Deletes the component files that the given presets leave unused. It must run while the presets
// are still in the database; they are also still in m_localFiles then, which is why items is
// passed on as the leaving list.
void LocalFilesManager::removeInstrumentComponents (const juce::Array<VTMediaLibFile*>& items)
{
    for (auto* item : items)
    {
        if (item == nullptr || item->m_mainType != MediaMainType::Instruments)
            continue;

        const auto folder = getFolder (item->m_factory ? FolderType::FACTORY_SOURCES : FolderType::USER_SOURCES);

        for (const auto& mapping : getDB()->getUnusedSoundComponentUuids (item->m_fileName))
        {
            const auto name = juce::String::fromUTF8 (mapping.componentFileUuid.c_str());
            const auto target = childInUserFolder (folder, name);

            if (target != juce::File() && !isFileStillUsed (target, items))
                target.deleteFile();
        }
    }
}

void LocalFilesManager::removeOfflineFiles (const juce::Array<VTMediaLibFile*>& items)
{
    if (items.isEmpty())
        return;

    juce::Array<VTMediaLibFile*> flat, parents;

    for (auto* item : items)
    {
        // A selected item stands for its whole subtree. If a folder and a file inside it are both
        // selected, the file turns up twice, and addIfNotAlreadyThere keeps one entry.
        juce::Array<VTMediaLibFile*> subtree;
        item->flattenOfflineContent (subtree, true);

        for (auto* each : subtree)
            flat.addIfNotAlreadyThere (each);

        // Parents are noted while the tree is still intact, since the items are detached from them
        // below.
        if (auto* parent = item->getParent())
            parents.addIfNotAlreadyThere (parent);
    }

    // This order matters: the unused components are looked up through the database entries that
    // the next call deletes.
    removeInstrumentComponents (flat);
    getDB()->deleteOfflineFiles (flat);

    for (auto* item : flat)
    {
        // The item is kept in this list rather than freed here, and isFileStillUsed ignores items
        // found in it.
        m_deletedFiles.addIfNotAlreadyThere (item);
        m_filesById.remove (item->getLookupId());
        m_offlineFilesById.remove (item->m_id);
        m_localFiles.removeFirstMatchingValue (item);

        if (auto* parent = item->getParent())
            parent->removeChild (item, false);
    }

    // Notified after all removals and once per parent, so ten files deleted from one folder cause
    // one update.
    for (auto* parent : parents)
        parent->getContentModel()->notifyModelChanged (true);
}

//==============================================================================
VTMediaLibFile* LocalFilesManager::importAndCreateInstrumentFile (const juce::File& file, VTMediaLibFile* parent,
                                                                  std::shared_ptr<VTUser> user,
                                                                  juce::Array<juce::String>& componentNames, juce::String& error)
{
    const auto fileName = file.getFileName();

    // The key is the file name alone, so a different preset with the same name in another folder
    // is also refused.
    if (m_filesByName.get (fileName.toStdString(), nullptr) != nullptr)
    {
        error = "Already imported " + fileName;
        return nullptr;
    }

    // Files other than .zbs and .zbp have no title here, so they end with the same parse error as
    // a damaged preset.
    const auto title = readPresetTitle (file);

    if (title.isEmpty())
    {
        error = "Failed to parse the preset file " + fileName;
        return nullptr;
    }

    juce::Array<RelativePath> references;

    // One array is passed for both outputs, so everything the parser reports lands in a single
    // list. Its error text is replaced below by one that carries the title.
    if (!SoundFile::parsePresetFile (file, references, references, error))
    {
        error = title + ": Failed to parse the preset file";
        return nullptr;
    }

    clearFileNameDuplicate (references);

    const auto factorySources = getFolder (FolderType::FACTORY_SOURCES);
    const auto userSources = getFolder (FolderType::USER_SOURCES);
    juce::Array<juce::File> found;
    juce::StringArray missing;

    for (const auto& reference : references)
    {
        // The folder part of a reference is dropped: drums/kick.zbs is looked up as kick.zbs,
        // first among the factory sources, then among the user's.
        const auto name = reference.getFakeFile().getFileName();
        const auto inFactory = childInUserFolder (factorySources, name);
        const auto inUser = childInUserFolder (userSources, name);

        if (inFactory.existsAsFile())
            found.add (inFactory);
        else if (inUser.existsAsFile())
            found.add (inUser);
        else
            missing.add (name);
    }

    // All missing names are collected before giving up, so the user sees them in one message. Up
    // to this point no file has been copied and no source registered.
    if (!missing.isEmpty())
    {
        error = title + ": missing source " + missing.joinIntoString (", ");
        return nullptr;
    }

    juce::int64 componentsSize = 0;

    if (!found.isEmpty())
    {
        // The returned list is not used, as it lacks sources that were registered earlier. A
        // source found only in the user sources is copied to the factory sources by this call
        // unless its name is already registered.
        addSoundSources (found, user);

        // Every source counts, also one that the library had registered before this import.
        for (const auto& source : found)
        {
            componentNames.add (source.getFileName());
            const auto name = source.getFileName().toStdString();

            // The loaded item is asked first, provided it really is a sound source, and the
            // database second. A source known to neither adds 0.
            if (auto* item = m_filesByName.get (name, nullptr); item != nullptr && item->m_mainType == MediaMainType::SoundSource)
                componentsSize += item->m_totalSize;
            else if (const auto rows = getDB()->getSoundSourcesByUuid (name); !rows.empty())
                componentsSize += rows.front().totalSize;
        }
    }

    const auto presetsFolder = getFolder (FolderType::USER_PRESETS_INSTRUMENTS);
    auto registered = file;

    if (!LibraryFiles::liesInside (file, presetsFolder))
    {
        registered = childInUserFolder (presetsFolder, fileName);

        if (registered == juce::File())
        {
            error = "Failed to parse the preset file " + fileName;
            return nullptr;
        }

        copyTo (file, registered);
        const auto preview = file.withFileExtension (".ogg");
        copyTo (preview, childInUserFolder (presetsFolder, preview.getFileName()));
    }

    const auto size = registered.getSize();
    const auto now = VTTime::now().toString();
    // The object is reference counted: the juce::var built in the return statement takes it over,
    // so an early return added before that would leak it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", " ");
    object->setProperty ("localId", LibraryFiles::getFileIdentifier (registered));
    object->setProperty ("local", true);
    object->setProperty ("type", "file");
    object->setProperty ("filetype", "instruments");
    object->setProperty ("filename", registered.getFileName());
    object->setProperty ("title", title);
    object->setProperty ("owner", user != nullptr ? user->id.load() : 0);
    object->setProperty ("size", size);
    object->setProperty ("components_size", componentsSize);
    object->setProperty ("total_size", componentsSize + size);
    object->setProperty ("localSize", size);
    object->setProperty ("relativePath", LibraryFiles::getPathInUserFolder (registered));
    object->setProperty ("created", now);
    object->setProperty ("modified", now);
    // To the millisecond, as the library scan compares it (the framework's file time keeps whole seconds here).
    object->setProperty ("localModifiedTime", VTTime (FileStatus::of (file).modifiedMs).toStringWithMilliseconds());
    object->setProperty ("factory", false);

    return createMediaFile (juce::var (object), parent);
}

void LocalFilesManager::loadOfflineComponents (VTMediaLibFile* item, juce::String& error)
{
    // A fresh set for each outer call, so the same item can be loaded again later.
    std::set<VTMediaLibFile*> visited;
    loadOfflineComponents (item, error, visited);
}

void LocalFilesManager::loadOfflineComponents (VTMediaLibFile* item, juce::String& error, std::set<VTMediaLibFile*>& visited)
{
    // The item is marked before its references are followed. If A plays B and B plays A, the inner
    // call for A returns at once.
    if (item == nullptr || !visited.insert (item).second)
        return;

    const auto file = item->getItemAsFile();
    juce::Array<VTMediaLibFile*> components;

    if (item->m_mainType == MediaMainType::Instruments)
    {
        if (const auto preview = file.withFileExtension (".ogg"); preview.existsAsFile())
            components.add (createOrGetOfflineComponent (preview, item));

        juce::Array<RelativePath> references;

        // Returning here, or at a missing source below, skips setComponents, so the item keeps the
        // components it had before.
        if (!SoundFile::parsePresetFile (file, references, references, error))
            return;

        clearFileNameDuplicate (references);

        for (const auto& reference : references)
        {
            const auto name = reference.getFakeFile().getFileName();
            auto* source = m_filesByName.get (name.toStdString(), nullptr);

            if (source == nullptr)
            {
                error = item->m_title + ": missing source " + name;
                return;
            }

            // A preset may play another local preset; presets that refer to each other in a circle are
            // each loaded once.
            if (source->m_local)
                loadOfflineComponents (source, error, visited);

            // Added even when the nested call returned early, so in a circle both presets still
            // list each other. An error from the nested call does not stop this loop.
            components.add (source);
        }

        item->setComponents (components);
    }
    else if (item->m_mainType == MediaMainType::SoundSource)
    {
        const auto dispatchTable = file.withFileExtension (".zbd");
        juce::Array<juce::File> samples;

        // Unlike the preset branch, a failure here leaves error untouched.
        if (!SoundFile::parseDispatchFile (dispatchTable, samples))
            return;

        samples.add (dispatchTable);
        samples.add (file.withFileExtension (".ogg"));

        // Only files present on disk become components, so the list can be shorter than the
        // dispatch table.
        for (const auto& component : samples)
            if (component.existsAsFile())
                components.add (createOrGetOfflineComponent (component, item));

        item->setComponents (components);
    }
}

// Links a sound to the components described by the service, reusing known items by file name so
// that several sounds can share one.
juce::Array<VTMediaLibFile*> LocalFilesManager::setComponentsToSound (VTMediaLibFile* sound, juce::Array<juce::var>* components)
{
    juce::Array<VTMediaLibFile*> result;

    if (components == nullptr || sound == nullptr)
        return result;

    for (const auto& object : *components)
    {
        auto* item = m_filesByName.get (object["filename"].toString().toStdString(), nullptr);

        if (item == nullptr)
        {
            item = createMediaFile (object, sound, VTMediaLibFile::DataOrigin::Service);
            m_filesById.set (item->getLookupId(), item);
        }
        else if (item->m_totalSize == 0)
        {
            // A total size of 0 is taken to mean that the item still lacks its data; an item with
            // a size is linked unchanged.
            item->setData (object, sound, VTMediaLibFile::DataOrigin::Service);
        }

        result.add (item);

        const juce::ScopedWriteLock sl (m_soundsByComponent.getLock());
        // The reverse link, from component to sounds. Loading the same sound again adds no second
        // entry.
        m_soundsByComponent.getMap()[item].addIfNotAlreadyThere (sound);
    }

    sound->setComponents (result);
    return result;
}
