/*
 * Decides for downloads and uploads which files move, where they may be written and how they are
 * described, from an item's fields and from what lies on disk. Pack downloads go through
 * processAndValidateDownloadedComponents, which turns a component tree into mappings and deletes
 * items left incomplete. The upload selections run on walkItems, which shows items to a callback
 * and goes below a folder when the callback agrees. Child lists are copied under m_contentLock and
 * walked after it is released, so the items themselves must outlive the call.
 */
#include "library/TransferRules.h"

#include "library/LibraryFiles.h"
#include "model/SoundFile.h"

#include <unordered_set>

//==============================================================================
bool DownloadRules::fileExists (const VTMediaLibFile* item)
{
    return fileExists (item->getItemAsFile());
}

bool DownloadRules::fileExists (const juce::File& itemFile)
{
    return itemFile.getFullPathName().isNotEmpty() && itemFile.exists();
}

bool DownloadRules::fileIsPresent (const VTMediaLibFile* item)
{
    return fileIsPresent (item->getItemAsFile());
}

bool DownloadRules::fileIsPresent (const juce::File& itemFile)
{
    return itemFile.getFullPathName().isNotEmpty() && itemFile.existsAsFile();
}

bool DownloadRules::targetIsAllowed (const VTMediaLibFile* item)
{
    return LibraryFiles::liesInsideUserFolder (item->getItemAsFile());
}

// m_inside is built from m_userFolder, so m_userFolder has to stay declared before it in the
// class.
DownloadRules::TargetCheck::TargetCheck() : m_userFolder (LibraryFiles::getUserFolder()), m_inside (m_userFolder)
{
}

juce::File DownloadRules::TargetCheck::fileOf (const VTMediaLibFile* item) const
{
    return item->getItemAsFile (m_userFolder);
}

bool DownloadRules::TargetCheck::isAllowed (const VTMediaLibFile* item)
{
    return isAllowed (fileOf (item));
}

bool DownloadRules::TargetCheck::isAllowed (const juce::File& itemFile)
{
    // Without a user folder every target is refused, whatever the inside check would answer.
    return m_userFolder != juce::File() && m_inside.isContentInside (itemFile);
}

FileStatus DownloadRules::fileStatus (const juce::File& file)
{
    return FileStatus::of (file);
}

juce::Array<juce::String> DownloadRules::soundSourceComponentNames (const juce::File& soundSource)
{
    juce::Array<juce::String> names;
    // The preview and the table are named from the sound source alone, whether or not they exist:
    // "Pad.v2.abc" gives "Pad.v2.ogg" and "Pad.v2.zbd", as only the last extension is replaced.
    names.add (soundSource.withFileExtension (".ogg").getFileName());

    const auto dispatchTable = soundSource.withFileExtension (".zbd");
    names.add (dispatchTable.getFileName());

    juce::Array<juce::File> samples;
    SoundFile::parseDispatchFile (dispatchTable, samples);

    for (const auto& sample : samples)
        if (sample.getParentDirectory() == dispatchTable.getParentDirectory()
            && VTMediaLibFile::isPlainFileName (sample.getFileName()))
            names.add (sample.getFileName());

    return names;
}

PackSoundMapping DownloadRules::mappingOf (const VTMediaLibFile& item, juce::int64 packId, int level)
{
    PackSoundMapping mapping;
    mapping.packId = packId;
    mapping.fileId = item.getLookupId();
    mapping.relativePath = item.m_relativePath.toString().toStdString();
    mapping.fileSize = item.m_size;
    mapping.level = level;
    return mapping;
}

PackType DownloadRules::packTypeOf (const juce::String& type)
{
    // The test is case-sensitive; an empty or unknown text ends as Collection.
    if (type.startsWith ("f"))
        return PackType::FactoryCollection;

    if (type.startsWith ("p"))
        return PackType::Pack;

    return PackType::Collection;
}

juce::String DownloadRules::packCancellationId (const VTSoundPack& pack)
{
    // Offline ids from 0 up become -5 and below, which keeps them apart from service ids of 0 and
    // more: offline pack 3 has the key -5 - 3 = -8.
    const int key = pack.offline ? -5 - pack.id : pack.id;
    return juce::String (key) + ":" + pack.name;
}

//==============================================================================
void processAndValidateDownloadedComponents (const VTMediaLibFile& item, int level, juce::int64 packId,
                                             juce::Array<PackSoundMapping>& mappings)
{
    // Outside a pack the check for missing parts is skipped too, so no file is deleted.
    if (packId < 1)
        return;

    juce::Array<VTMediaLibFile*> parts;
    {
        const juce::ScopedLock sl (item.m_contentLock);
        parts = item.m_components;
    }

    int missing = 0;

    for (auto* part : parts)
    {
        bool hasOwnParts = false;
        {
            const juce::ScopedLock sl (part->m_contentLock);
            hasOwnParts = !part->m_components.isEmpty();
        }

        // A part with components of its own is recorded at the end of its own call, a leaf right
        // here, so neither is recorded twice. For an item at level 0 with a leaf A and a part B
        // that holds C, the order is A (1), C (2), B (1), item (0).
        if (hasOwnParts)
            processAndValidateDownloadedComponents (*part, level + 1, packId, mappings);
        else
            mappings.add (DownloadRules::mappingOf (*part, packId, level + 1));

        // This has to follow the recursion: a part that has just lost its file for want of a
        // component counts as missing here. So the deletion climbs the tree: if C is missing, B's
        // file goes, and then the item's.
        if (!DownloadRules::fileExists (part))
            ++missing;
    }

    // An item one of whose parts did not arrive is unusable: it goes, and is fetched whole next time.
    if (missing > 0)
        item.getItemAsFile().deleteFile();

    mappings.add (DownloadRules::mappingOf (item, packId, level));
}

//==============================================================================
bool UploadRules::needsUpload (const VTMediaLibFile& item)
{
    if (item.m_local)
        return true;

    // Transfers and list loads change the digests on other threads: they are compared on a copy.
    const auto d = item.snapshot();
    // An empty local digest counts as unchanged, so it never causes an upload by itself. A local
    // digest where the service has none counts as a difference.
    return (d.localHash.isNotEmpty() && d.localHash != d.hash)
        || (d.localPreviewHash.isNotEmpty() && d.localPreviewHash != d.previewHash);
}

bool UploadRules::isOfferable (const VTMediaLibFile& item)
{
    return item.m_local || DownloadRules::fileExists (&item);
}

bool UploadRules::isUsableSource (const VTMediaLibFile& item, const juce::File& file)
{
    // The extension includes its dot: "kick" gives nothing and "kick." gives a length of 1, and
    // both are refused.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile() || file.getFileExtension().length() <= 1)
        return false;

    // An item without a recorded file cannot match by two empty paths, since an empty path was
    // refused above.
    return LibraryFiles::liesInsideUserFolder (file) || file == item.getRecordedFile();
}

bool UploadRules::parentIsLocal (const VTMediaLibFile& item)
{
    if (auto* parent = item.getParent())
        return parent->m_local;

    return item.m_parentIsLocal;
}

juce::int64 UploadRules::parentReference (const VTMediaLibFile& item)
{
    if (auto* parent = item.getParent())
        return parent->getLookupId();

    return item.m_parentId;
}

juce::Array<int> UploadRules::tagIds (const VTMediaLibFile& item)
{
    juce::Array<int> ids;

    // Null tags are skipped, so the result can be shorter than m_tags. An offline tag with id 7 is
    // sent as -7.
    for (const auto& tag : item.m_tags)
        if (tag != nullptr)
            ids.add (tag->offline ? -tag->id : tag->id);

    return ids;
}

juce::String UploadRules::fileTypeOf (const VTMediaLibFile& item)
{
    // The order of the tests matters: the main type wins over m_viewable, and the extension
    // decides only for what is neither. A viewable ".ogg" is therefore a "sound", and a
    // component's is a "preview".
    if (item.m_mainType == MediaMainType::Instruments)
        return "instruments";

    if (item.m_mainType == MediaMainType::SoundSource)
        return "sound_source";

    if (item.m_viewable)
        return "sound";

    const auto extension = item.getFileExtension();

    if (extension == ".zbd")
        return "dispatch_table";

    if (extension == ".zbw")
        return "sample";

    if (extension == ".ogg")
        return "preview";

    return "sound";
}

juce::int64 UploadRules::uploadParent (const VTMediaLibFile& item, int permissions)
{
    // All conditions must hold, so a folder without a positive id yet falls through to the
    // defaults. In folder 812 a viewable item gets 812; a component there gets 0 or -7, by the
    // permissions.
    if (auto* parent = item.getParent(); parent != nullptr && parent->m_isFolder && item.m_viewable && parent->getLookupId() > 0)
        return parent->getLookupId();

    return permissions == 2 ? 0 : -7;
}

FileStatus UploadRules::fileStatus (const juce::File& file)
{
    return FileStatus::of (file);
}

namespace
{
/** Walks the items and the content of their folders depth first (a chain of folders is bounded, so that a loop
    that should never be there cannot keep the walk going). */
template <typename Visit>
void walkItems (const juce::Array<VTMediaLibFile*>& items, Visit&& visit, int depth = 0)
{
    // The items passed in are depth 0, so content is visited down to depth 1000; anything deeper
    // is left out silently.
    if (depth > 1000)
        return;

    for (auto* item : items)
    {
        // The visitor is called before the folder test, so it sees plain files too. Its false only
        // stops the descent below that item; the siblings are still visited.
        if (item == nullptr || !visit (*item) || !item->m_isFolder)
            continue;

        juce::Array<VTMediaLibFile*> content;
        {
            // The lock covers only the copy: the walk does not hold it while the visitor runs or
            // while deeper folders are locked.
            const juce::ScopedLock sl (item->m_contentLock);
            content = item->m_content;
        }

        walkItems (content, visit, depth + 1);
    }
}
} // namespace

juce::Array<VTMediaLibFile*> UploadRules::stillToSend (const juce::Array<VTMediaLibFile*>& items)
{
    juce::Array<VTMediaLibFile*> left;
    std::unordered_set<const VTMediaLibFile*> taken;

    // An item that needs upload is taken whole (the upload plans a local folder's content itself); below a folder
    // that is the service's already, the walk goes on.
    walkItems (items,
               [&] (VTMediaLibFile& item)
               {
                   if (needsUpload (item))
                   {
                       // An item reached twice, say by itself and through its folder, is listed
                       // once, where it was first met.
                       if (taken.insert (&item).second)
                           left.add (&item);
                       return false;
                   }

                   return item.m_isFolder;
               });
    return left;
}

juce::Array<VTMediaLibFile*> UploadRules::localFilesBelow (const juce::Array<VTMediaLibFile*>& items)
{
    juce::Array<VTMediaLibFile*> files;
    std::unordered_set<const VTMediaLibFile*> taken;

    walkItems (items,
               [&] (VTMediaLibFile& item)
               {
                   // Local folders are walked here as well, where stillToSend takes them whole.
                   if (!item.m_isFolder && item.m_local && taken.insert (&item).second)
                       files.add (&item);

                   return item.m_isFolder;
               });
    return files;
}

juce::String UploadRules::nameOf (const VTMediaLibFile& item)
{
    const auto data = item.snapshot();

    // The first text that is not empty wins. With no title, file name or local file, a relative
    // path "Drums/kick.wav" gives "kick.wav"; a path without a slash is taken whole. If all are
    // empty, so is the result.
    for (const auto& name : { data.title, data.fileName, data.localFile.getFileName(),
                              data.relativePath.toString().fromLastOccurrenceOf ("/", false, false) })
        if (name.isNotEmpty())
            return name;

    return {};
}

juce::String UploadRules::failureText (int code, const juce::String& message)
{
    // An answered request carries no libcurl text worth showing ("No error"): what counts is the status.
    if (code >= 400 && code < 500)
        return "refused (HTTP " + juce::String (code) + ")";

    // This also covers a failure after a good answer: code 200 reads "failed (HTTP 200)". Codes
    // below 100 are taken as the transfer's own.
    if (code >= 100)
        return "failed (HTTP " + juce::String (code) + ")";

    return message + ", " + juce::String (code);
}
