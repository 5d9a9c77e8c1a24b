#pragma once

#include "core/FileStatus.h"
#include "core/PathGuard.h"
#include "database/PackSoundMapping.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"

#include <juce_core/juce_core.h>

/** The rules by which downloads decide what to fetch, where it may go and what to record. */
namespace DownloadRules
{
/** Ids asked for in one address request, at most. */
constexpr int addressBatchSize = 10000;

/** The item names a file and something (a file or a folder) is there. */
bool fileExists (const VTMediaLibFile* item);

/** fileExists for the item's file, found already. */
bool fileExists (const juce::File& itemFile);

/** The item names a file and a regular file is there. */
bool fileIsPresent (const VTMediaLibFile* item);

/** fileIsPresent for the item's file, found already. */
bool fileIsPresent (const juce::File& itemFile);

/** The item's file lies inside the signed-in user's folder, where downloads may write. */
bool targetIsAllowed (const VTMediaLibFile* item);

/** targetIsAllowed for the items of one download, checked together: the user's folder is looked up and
    resolved once, and each folder that holds a target once (see PathGuard::InsideCheck). */
class TargetCheck
{
public:
    TargetCheck();

    /** The item's file, as item->getItemAsFile() gives it, with the user's folder looked up once. */
    juce::File fileOf (const VTMediaLibFile* item) const;

    /** What targetIsAllowed (item) gives. */
    bool isAllowed (const VTMediaLibFile* item);

    /** isAllowed for the item's file, found already by fileOf. */
    bool isAllowed (const juce::File& itemFile);

private:
    juce::File m_userFolder;
    PathGuard::InsideCheck m_inside;
};

/** The file's size and modification time. */
FileStatus fileStatus (const juce::File& file);

/** The component files recorded with a downloaded sound source: its preview (".ogg"), its dispatch table
    (".zbd"), then each sample that the dispatch table lists. A sample is only taken under a plain file name
    in the dispatch table's own folder, so that no recorded name can point elsewhere. */
juce::Array<juce::String> soundSourceComponentNames (const juce::File& soundSource);

/** The pack mapping of one node of an item's component tree. */
PackSoundMapping mappingOf (const VTMediaLibFile& item, juce::int64 packId, int level);

/** The kind of pack named by the service's "type" text: "f..." factory collection, "p..." pack, else a
    collection. */
PackType packTypeOf (const juce::String& type);

/** The id under which a pack's download is registered and can be cancelled: the pack's key (its id, or
    -5 - id for a pack created offline, as a 32-bit number), ":" and its name; pack 42 "Deep House" gives
    "42:Deep House". */
juce::String packCancellationId (const VTSoundPack& pack);
} // namespace DownloadRules

/** Records the pack mappings of an item downloaded as part of the pack `packId` (nothing when it is below 1):
    one per node of its component tree, depth first, each node after its own components and the item last, with
    its depth as the level (the item at `level`). An item one of whose components is missing from disk loses its
    own file, so that it is fetched whole next time; its mapping is still recorded. */
void processAndValidateDownloadedComponents (const VTMediaLibFile& item, int level, juce::int64 packId,
                                             juce::Array<PackSoundMapping>& mappings);

/** The rules by which uploads decide what to send and how to describe it. */
namespace UploadRules
{
/** Local, or its fingerprint or its preview's differs from the service's. */
bool needsUpload (const VTMediaLibFile& item);

/** What an upload may be asked to take: a local item, or a cloud item whose file is on disk (a cloud item
    that was never downloaded has nothing to send). */
bool isOfferable (const VTMediaLibFile& item);

/** The item's file may be sent: a regular file with an extension that lies inside the signed-in user's folder
    (links followed), or that is the item's recorded file, a file the user imported where it lies. The service
    never names a recorded file, so nothing it sends can make another file of the machine go out. */
bool isUsableSource (const VTMediaLibFile& item, const juce::File& file);

/** The item's parent item is local, or, without a parent item, its stored flag says so. */
bool parentIsLocal (const VTMediaLibFile& item);

/** The parent item's wire id, or the stored parent id when the item has no parent item. */
juce::int64 parentReference (const VTMediaLibFile& item);

/** The ids of the item's tags in their order, an offline tag's negated. */
juce::Array<int> tagIds (const VTMediaLibFile& item);

/** The "filetype" of the file description: by the kind of item, and for a component by its extension. */
juce::String fileTypeOf (const VTMediaLibFile& item);

/** The "soundfile_parent" option: the parent folder's wire id for a viewable item in a folder the service
    knows, else 0 for a user with permissions 2 and -7 (the user's own root) for anyone else. */
juce::int64 uploadParent (const VTMediaLibFile& item, int permissions);

/** The file's size and modification time. */
FileStatus fileStatus (const juce::File& file);

/** What an upload of the items still has to send: each item that needs upload (a local folder takes its content
    along), and below a folder the service has, the content that does. An item sent already is left out, so that
    a second upload of the same items sends nothing twice. */
juce::Array<VTMediaLibFile*> stillToSend (const juce::Array<VTMediaLibFile*>& items);

/** The local files at or below the items (folders walked, the folders themselves left out): those an upload of
    the items would send. */
juce::Array<VTMediaLibFile*> localFilesBelow (const juce::Array<VTMediaLibFile*>& items);

/** The name that a failure of the item's upload is reported under: its title, else its file name, else the name
    of its file on disk (a name the library does not take as a file name, one with a backslash, still names
    the file there). */
juce::String nameOf (const VTMediaLibFile& item);

/** Why a request or a transfer failed, as the upload alert says it: an HTTP status the service answered
    ("refused (HTTP 400)" for a refusal, 4xx; "failed (HTTP 503)" for any other), else the transfer's own
    text and code ("Operation was aborted by an application callback, 42"). */
juce::String failureText (int code, const juce::String& message);
} // namespace UploadRules
