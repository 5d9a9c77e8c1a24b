// Import of the user's own files and folders as local items, and of WAV recordings as the previews of
// downloaded items.
#include "library/MediaLibManager.h"

#include "core/FileStatus.h"
#include "core/FileSystemWatcher.h"
#include "core/HiddenFiles.h"
#include "core/VTLogger.h"
#include "core/VTStringUtils.h"
#include "library/MediaLibFileNames.h"
#include "library/MediaLibImportRules.h"
#include "model/PostImportTask.h"
#include "model/VTUser.h"
#include "server/OnlineChecker.h"
#include "server/TaskQueue.h"

#include <cstring>
#include <set>
#include <utility>

namespace
{
/** True when the running task (a pool job or a thread of its own) has been asked to stop. */
bool shouldStop()
{
    if (juce::Thread::currentThreadShouldExit())
        return true;

    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

/** Shows the progress on the pool task that runs the import, when there is one. */
void publishProgress (double progress)
{
    if (auto* task = dynamic_cast<VTServerTask*> (juce::ThreadPoolJob::getCurrentThreadPoolJob()))
        task->m_progress = juce::jlimit (0.0, 1.0, progress);
}

/** False for a path that is not well-formed UTF-8 (said in the log): the program's texts cannot hold it. */
bool isImportable (const juce::File& file)
{
    const char* path = file.getFullPathName().toRawUTF8();
    const auto size = std::strlen (path);

    if (VTStringUtils::isValidUTF8 (path, size))
        return true;

    VTLogger::writeToLog ("Not imported, the name is not valid UTF-8: " + VTStringUtils::escapedBytes (path, size),
                          LogLevel::Error);
    return false;
}

/** The target's local folder item of that file identity, or null. */
VTMediaLibFile* localFolderWithId (VTMediaLibFile* target, juce::int64 localId)
{
    if (target == nullptr || localId == 0)
        return nullptr;

    const juce::ScopedLock sl (target->m_contentLock);

    for (auto* item : target->m_content)
        if (item != nullptr && item->m_isFolder && item->m_local && (juce::int64)item->m_localId == localId)
            return item;

    return nullptr;
}

MediaLibManager::ImportFolderOption readFolderOption (DBWrapper& db)
{
    const int stored = static_cast<int> (db.getSetting (DBUserSetting::IMPORT_FOLDER_OPTION, 0));

    if (stored < 0 || stored > 2)
        return MediaLibManager::ImportFolderOption::KeepSubFolders;

    return static_cast<MediaLibManager::ImportFolderOption> (stored);
}
} // namespace

/** What one top-level import shares across its nested calls: the tree the user chose (links are followed only
    inside it) and the folders already taken, so that a folder reached twice through links is imported once. */
struct MediaLibManager::ImportWalk
{
    juce::File treeRoot;
    std::set<std::pair<juce::uint64, juce::int64>> folders;
};

//==============================================================================
void MediaLibManager::addFilesAsync (const juce::Array<juce::File>& files, VTMediaLibFile* target, const juce::Array<int>& tagIds,
                                     std::shared_ptr<PostImportTask> first, std::shared_ptr<PostImportTask> second)
{
    auto task = makePullTask ([this, files, target, tagIds, first, second] (VTServerTask* t)
                              { return runImportJob (files, target, tagIds, first, second, static_cast<MediaLibPullTask*> (t)); },
                              MediaLibPullTask::UPLOAD);
    addPullTask (task);
}

bool MediaLibManager::runImportJob (juce::Array<juce::File> files, VTMediaLibFile* target, juce::Array<int> tagIds,
                                    std::shared_ptr<PostImportTask> first, std::shared_ptr<PostImportTask> second,
                                    MediaLibPullTask* task)
{
    const juce::ScopedLock sl (m_offlineSyncLock);

    const auto option = readFolderOption (*getDB());

    std::unordered_set<unsigned long long> known;

    if (target != nullptr)
        getSubFilesLocalIds (target, known);

    // What the target holds already is not imported again; but a folder imported before is walked for the
    // entries it lacks, which an import stopped part-way (a killed process, a full disk) left out.
    juce::Array<VTMediaLibFile*> knownFolders;

    files.removeIf (
        [&] (const juce::File& file)
        {
            const auto inode = file.getFullPathName().isEmpty() ? 0 : FileStatus::of (file).inode;

            if (known.count (static_cast<unsigned long long> (inode)) == 0)
                return false;

            if (auto* folder = localFolderWithId (target, inode))
                knownFolders.add (folder);

            return true;
        });

    double progress = 0.0;
    auto items = addFilesOffline (files, target, tagIds, option, progress);

    if (!knownFolders.isEmpty())
        items.addArray (importNewFolderEntries (knownFolders));

    task->setMessage (MediaLibImportRules::importingMessage (items.size()), VTIcomoonIcons::NONE);

    const bool online = OnlineChecker::getInstance()->isOnline();

    if (first != nullptr)
        first->taskCompleted (items);

    if (items.isEmpty())
    {
        if (second != nullptr)
            second->taskCompleted (juce::Array<VTMediaLibFile*>());

        return true;
    }

    // An upload that the user has asked for in the import dialog already is kept with the items before the
    // import's own one starts: cut off, both are taken up again by the offline synchronisation.
    if (second != nullptr)
        second->itemsCreated (items);

    // The import's own upload follows the user's setting, whatever the dialog asks; the dialog's upload then sends
    // only what this one has not.
    if (static_cast<bool> (getDB()->getSetting (DBUserSetting::UPLOAD_MEDIA, true)) && online)
        addFiles (items, task);

    // The follow-ups act on every item made, uploaded or not.
    if (second != nullptr)
        second->taskCompleted (items);

    // The task may outlive the manager that owns the items (the task queue lets it go later): once the
    // follow-ups have them, it keeps no pointer to them.
    {
        const juce::ScopedLock fl (task->m_finishedLock);
        task->m_files.clear();
    }

    m_offlineSyncTimer.arm (200);

    if (auto* watcher = FileSystemWatcher::getInstanceWithoutCreating())
        watcher->update();

    return true;
}

juce::Array<VTMediaLibFile*> MediaLibManager::addFilesOffline (juce::Array<juce::File>& files, VTMediaLibFile* target,
                                                               juce::Array<int> tagIds, ImportFolderOption option,
                                                               double& progress)
{
    juce::Array<VTMediaLibFile*> created;

    if (target == nullptr)
        return created;

    const int total = MediaLibImportRules::progressTotal (files);
    juce::Array<VTMediaLibFile*> all;

    for (int i = files.size(); --i >= 0;)
    {
        const auto file = files.getReference (i);

        if (HiddenFiles::isHidden (file))
        {
            files.remove (i);
            continue;
        }

        createOfflineFile (file, target, &created, all, option, total, progress, tagIds);

        if (shouldStop())
            break;
    }

    target->getContentModel()->notifyModelChanged (true);
    m_offlineSyncTimer.arm (200);
    return created;
}

void MediaLibManager::createOfflineFile (const juce::File& file, VTMediaLibFile* parent, juce::Array<VTMediaLibFile*>* created,
                                         juce::Array<VTMediaLibFile*>& all, ImportFolderOption option, int total,
                                         double& progress, juce::Array<int> tagIds)
{
    ImportWalk walk;
    walk.treeRoot = file;
    createOfflineItem (file, parent, created, all, option, total, progress, std::move (tagIds), walk);
}

juce::Array<int> MediaLibManager::tagIdsOfName (const juce::String& name, const juce::Array<int>& given)
{
    juce::Array<int> ids;

    for (auto id : getTagsIdByNames (*this, m_analyzer->extractTags (name)))
    {
        auto tag = accessTagByID (id);

        if (tag == nullptr)
            continue;

        ids.addIfNotAlreadyThere (tag->getLookupId());

        if (auto parentTag = accessTagByID (tag->parent_tag_id); parentTag != nullptr && tag->parent_tag_id != 0)
            ids.addIfNotAlreadyThere (parentTag->getLookupId());
    }

    for (auto id : given)
        ids.addIfNotAlreadyThere (id);

    return ids;
}

void MediaLibManager::createOfflineItem (const juce::File& file, VTMediaLibFile* parent, juce::Array<VTMediaLibFile*>* created,
                                         juce::Array<VTMediaLibFile*>& all, ImportFolderOption option, int total,
                                         double& progress, juce::Array<int> tagIds, ImportWalk& walk)
{
    if (parent == nullptr || !isImportable (file) || HiddenFiles::isHidden (file))
        return;

    const auto status = FileStatus::of (file);

    // Only folders and regular files: a named pipe or a device would stall whatever reads it.
    if (status.exists && !status.isDirectory && !status.isRegularFile)
    {
        VTLogger::writeToLog ("Not imported, not a regular file: " + file.getFullPathName(), LogLevel::Error);
        return;
    }

    if (status.isDirectory && !walk.folders.insert ({ status.device, status.inode }).second)
        return; // reached again through a link: imported once

    if (option == ImportFolderOption::ImportPlain && status.isDirectory)
    {
        const auto folderTags = getTagsIdByNames (*this, m_analyzer->extractTags (file.getFileName()));

        for (const auto& child : MediaLibImportRules::filesBelow (file, walk.treeRoot))
        {
            createOfflineItem (child, parent, created, all, option, total, progress, folderTags, walk);

            if (shouldStop())
                break;
        }

        return;
    }

    VTMediaLibFile* item = nullptr;
    juce::Array<juce::String> componentNames;
    const bool isPreset = file.getFileExtension() == ".zbp";

    if (isPreset)
    {
        juce::String error;
        item = importAndCreateInstrumentFile (file, parent, VTUser::getSignedInUser(), componentNames, error);

        if (error.isNotEmpty())
            groupAlertMessages ("Couldn't import", error, {}, ErrorMessage::Import);

        if (item == nullptr)
            return;
    }
    else
    {
        const auto name = file.getFileName();
        const auto user = VTUser::getSignedInUser();
        const auto record = MediaLibImportRules::offlineRecord (
            file, user != nullptr ? user->id.load() : 0, MediaLibFileNames::extractKey (name), tagIdsOfName (name, tagIds),
            MediaFileAnalyzer::extractTempo (name), parent->m_synced, VTTime::now());
        item = createMediaFile (record, parent);
    }

    if (!registerOfflineItem (item, parent, componentNames, file, !isPreset))
        return;

    // The parent's list is refreshed for folders and every thousandth item only; the caller refreshes it at the end.
    if (item->m_isFolder || all.size() % 1000 == 0)
        parent->getContentModel()->notifyModelChanged (true);

    if (created != nullptr)
        created->add (item);

    all.add (item);
    item->setFileState (MediaFileState::Local, false);
    progress = all.size() / (double)juce::jmax (1, total);
    publishProgress (progress);

    if (!item->m_isFolder)
        return;

    if (parent == m_userFolder)
    {
        const juce::ScopedLock ml (m_moveToFoldersModel->getLock());
        m_moveToFoldersModel->add (item, true);
    }

    const auto children = option == ImportFolderOption::KeepMainFolder ? MediaLibImportRules::filesBelow (file, walk.treeRoot)
                                                                       : MediaLibImportRules::entriesOf (file, walk.treeRoot);
    juce::Array<int> folderTags;

    for (const auto& tag : item->m_tags)
        if (tag != nullptr)
            folderTags.add (tag->getLookupId());

    for (const auto& child : children)
    {
        auto childTags = folderTags;
        const auto directory = child.getParentDirectory();

        if (option == ImportFolderOption::KeepMainFolder
            && directory.getFullPathName().compareIgnoreCase (file.getFullPathName()) != 0)
            for (auto id : getTagsIdByNames (*this, m_analyzer->extractTags (directory.getFileName())))
                childTags.addIfNotAlreadyThere (id);

        createOfflineItem (child, item, nullptr, all, option, total, progress, childTags, walk);

        if (shouldStop())
            break;
    }

    item->getContentModel()->notifyModelChanged (true);
}

bool MediaLibManager::registerOfflineItem (VTMediaLibFile* item, VTMediaLibFile* parent,
                                           const juce::Array<juce::String>& componentNames, const juce::File& file, bool isRecord)
{
    const auto id = getDB()->addOfflineFile (item, parent, componentNames);

    if (id <= 0)
    {
        // Without its row the item would be known under id 0, which every failed insert shares: it stays out
        // of the library, and the user learns that the file was not imported.
        VTLogger::writeToLog ("Could not store the imported file " + file.getFullPathName(), LogLevel::Error);

        if (item->m_mainType == MediaMainType::Instruments || item->m_mainType == MediaMainType::SoundSource)
        {
            const auto name = item->m_fileName.toStdString();

            if (m_filesByName.get (name, nullptr) == item)
                m_filesByName.remove (name);
        }

        groupAlertMessages ("Couldn't import", file.getFileName(), {}, ErrorMessage::Import);
        return false;
    }

    item->m_id = id;

    if (isRecord)
    {
        const juce::ScopedLock sl (m_offlineDirsLock);
        m_offlineDirs.addIfNotAlreadyThere (file.getParentDirectory().getFullPathName());
    }

    m_offlineFilesById.set (id, item);

    if (!parent->m_local)
        m_offlineRoots.add (item);

    m_filesById.set (item->getLookupId(), item);
    parent->addContentFile (item, false);
    return true;
}

//==============================================================================
void MediaLibManager::getSubFilesLocalIds (VTMediaLibFile* folder, std::unordered_set<unsigned long long>& ids)
{
    if (folder == nullptr)
        return;

    // An upload moves a file from its folder's local content to the downloaded items under this lock: read
    // halfway through, the file would be in neither, and the walk for new entries would import it again.
    const juce::ScopedLock fileIdLock (m_fileIdLock);
    juce::Array<VTMediaLibFile*> candidates;
    {
        const juce::ScopedLock sl (folder->m_contentLock);
        candidates = folder->m_content;
    }

    {
        const juce::ScopedLock sl (m_downloadedLock);
        const auto folderId = folder->getLookupId();

        for (auto* item : m_downloadedFiles)
            if (item != nullptr && item->getParent() != nullptr && item->getParent()->getLookupId() == folderId
                && !item->m_factory && item->getItemAsFile().exists())
                candidates.add (item);
    }

    for (auto* item : candidates)
        if (item != nullptr)
            ids.insert (static_cast<unsigned long long> (item->m_localId));
}

//==============================================================================
void MediaLibManager::importPreviewsAsync (juce::Array<juce::File> files)
{
    auto gate = m_pullTaskGate;
    auto task = std::make_shared<VTServerTask> (
        [gate, files] (VTServerTask*)
        {
            // The task is not the manager's: it may start after the manager is gone, and then does nothing.
            const juce::ScopedReadLock rl (gate->lock);

            if (gate->manager != nullptr)
                gate->manager->runPreviewImportJob (files);

            return true;
        },
        "importPreviewsAsync");
    TaskQueue::get().addTask (task);
}

void MediaLibManager::runPreviewImportJob (const juce::Array<juce::File>& files)
{
    juce::Array<juce::File> failed;
    const auto items = addPreviews (files, failed);
    juce::Array<ErrorMessage> records;

    for (const auto& file : failed)
    {
        ErrorMessage record;
        record.fileName = file.getFileName();
        record.type = ErrorMessage::Import;
        records.add (record);
    }

    showAlertMessages ("Failed to import preview files", records);

    if (items.isEmpty())
        return;

    for (auto* item : items)
        item->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item);

    uploadFiles (items);
}
