#pragma once

#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "model/VTSoundPack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <thread>

class AudioPlayList;
class AudioPlayManager;
class IVTDialog;
class PostImportTask;
class MediaLibFilterModel;
class MediaLibListModel;
class PackFilterModel;
enum class MediaType;

/** The user's actions on library items and packs that many views share, each turned into calls on the
    media library manager. Stateless; message thread. */
class MediaLibHelper
{
public:
    MediaLibHelper() = delete;

    /** Previews an item through the manager: resumes it when paused, pauses it when playing (or plays it again
        from the start with `restart`), else starts it. False for a missing or unplayable item. */
    static bool prelisten (VTMediaLibFile* item, std::function<void()> showCallback, AudioPlayList* playList, bool restart,
                           AudioPlayManager* manager);

    /** Previews a pack the same way (a pack's preview has no restart). False when it has no preview. */
    static bool prelisten (std::shared_ptr<VTSoundPack> pack, std::function<void()> showCallback, AudioPlayList* playList,
                           AudioPlayManager* manager);

    /** Starts fetching an item's preview into the preview cache unless it lies beside the item or is cached.
        False for a missing or unplayable item, or one whose preview file exists; true when the cache was
        consulted. */
    static bool addToCache (VTMediaLibFile* item);

    /** Imports dropped files: WAV recordings (any among them) make all the files previews of existing items;
        otherwise into the folder item (the User folder when null or not a folder), sound sources through
        their own import, and into the User folder with the import dialog shown from the origin's dialog
        holder. */
    static bool importFiles (const juce::StringArray& paths, VTMediaLibFile* folder, juce::Component* origin);

    /** The dropped paths worth importing: existing regular files and folders (links followed), in their order;
        devices, pipes, sockets, missing and empty paths are left out, and so are those that checkDrop refuses
        (the user is then told which, in one alert of the media library manager). A dropped link is handed on as
        the place it leads to, so the import never follows it again. */
    static juce::StringArray filesForDrop (const juce::StringArray& paths);

    /** True when the dropped paths hold an existing regular file or folder (links followed), whether checkDrop keeps
        or refuses it: a drop of them is answered, by an import or by the alert that names what was refused. Tells
        nothing itself, so that a drag's targets may ask it at every position; the drop then goes through
        filesForDrop once. */
    static bool hasFilesForDrop (const juce::StringArray& paths);

    /** The places a drop may come from: the user's home folder and where the user's own volumes are mounted
        (/media, /run/media, /mnt), each as the file system resolves it. */
    static juce::StringArray dropAreas();

    /** What checkDrop makes of dropped paths. */
    struct DropCheck
    {
        juce::StringArray kept;    // each path as it is, or for a link the place it leads to
        juce::StringArray refused; // as dropped
    };

    /** Judges each dropped path by where it really leads (links on the way and at its end resolved): kept when
        that lies in one of the areas (or is one), refused otherwise (a system folder such as /etc, or a link
        that leads there); a path that leads nowhere is left out of both. */
    static DropCheck checkDrop (const juce::StringArray& paths, const juce::StringArray& areas);

    /** The title of the alert that names refused drops. */
    static const juce::String refusedDropTitle;

    /** The full paths of the items' own files that may leave the application in a drag: existing regular files
        (links followed) that lie inside the signed-in user's folder, in the items' order; nothing before sign-in
        or for items without a usable file. */
    static juce::StringArray filesForDragOut (const juce::Array<VTMediaLibFile*>& items);

    /** Makes the import dialog for a target folder following the task; set by the views (null: no dialog). */
    static std::function<IVTDialog*(VTMediaLibFile* folder, std::shared_ptr<PostImportTask> task)> makeImportFilesDialog;

    /** Hands the dialog to the holder that is the origin or its nearest ancestor, turns the mask on and shows
        it; without a holder (or a dialog) nothing is shown and the dialog is deleted. Returns whether it was shown. */
    static bool showDialog (IVTDialog* dialog, juce::Component* origin);

    /** Imports files into a pack: WAV recordings become previews of existing items; the others are imported into
        the User folder, added to the pack (waiting for the service) and appended to its list, then the offline
        pack changes are synchronised. */
    static void importFilesToPack (const juce::StringArray& paths, std::shared_ptr<VTSoundPack> pack);

    /** Sends the items' list ids to the pack as a background task. */
    static void addToPack (juce::Array<VTMediaLibFile*>& items, const SoundPackId& pack);

    /** Takes the items out of the pack's list at once and out of the pack on the service. False for no pack. */
    static bool removeFromPack (juce::Array<VTMediaLibFile*>& items, std::shared_ptr<VTSoundPack> pack);

    /** Shows the dialog that creates a collection holding the items, from the origin's dialog holder. */
    static void addToNewPack (juce::Array<VTMediaLibFile*>& items, juce::Component* origin);

    /** Adds a pack to a collection as a background task. */
    static void addPackToCollection (int packId, int collectionId);

    /** Stores a collection's synchronisation choice and synchronises the offline pack changes. */
    static void syncCollection (std::shared_ptr<VTSoundPack> pack, bool synced);

    /** Loads a page of the packs of a category into the filter's list. */
    static void loadPacksAsync (MediaType type, std::shared_ptr<PackFilterModel> filter);

    /** Makes the dialog that creates (no pack) or edits a pack or collection, adding the task's items to what it
        creates; set by the views (null: no dialog). */
    static std::function<IVTDialog*(PackType type, std::shared_ptr<VTSoundPack> pack, std::shared_ptr<PostImportTask> task)>
        makeCreateSoundPackDialog;

    /** The id under which lists, favourites and downloads know an item: its id, or -100 - id when local. */
    static juce::int64 getListId (const VTMediaLibFile& item);

    /** The caller id of a download request: the items' list ids joined with ",". */
    static juce::String getCallerId (const juce::Array<VTMediaLibFile*>& items);

    /** The id under which a pack's download can be cancelled: its id (-5 - id when made offline), ":" and its name. */
    static juce::String getCancellationTaskIdFromPack (const VTSoundPack* pack);

    /** Downloads the items not on disk under one caller id (also when none remains); true. */
    static bool downloadFiles (juce::Array<VTMediaLibFile*> items);

    /** Cancels the downloads of the items not on disk; their rows return to not downloaded; true. */
    static bool cancelDownloadingFiles (juce::Array<VTMediaLibFile*> items);

    /** Downloads the pack's content under its cancellation id. */
    static void downloadPackContent (std::shared_ptr<VTSoundPack> pack);

    /** Resets the pack's and its items' progress and aborts its download. */
    static void cancelDownloadingPack (std::shared_ptr<VTSoundPack> pack);

    /** Flips the items' favourite flags and stores them; true. */
    static bool performFavourite (juce::Array<VTMediaLibFile*>& items);

    /** Asks, and deletes the items when the user says "Yes"; whether the user confirmed. */
    static bool deleteFiles (juce::Array<VTMediaLibFile*>& items);

    /** Uploads the items; true. */
    static bool uploadFiles (juce::Array<VTMediaLibFile*>& items);

    /** The item of that id (below zero: a local item by its local id), or null. */
    static VTMediaLibFile* getFileById (juce::int64 id);

    /** Moves the items into the cloud folder of that id; nothing for another id; true. */
    static bool moveToFolder (juce::Array<VTMediaLibFile*>& items, int folderId);

    /** Starts loading the list model for the filter. */
    static void loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter);

    /** Binds (or unbinds) the tags on the items. */
    static void bindUnbindTags (juce::Array<VTMediaLibFile*>& items, juce::Array<std::shared_ptr<VTMediaLibTag>> tags, bool bind);

    /** Adds (or removes) the pack's entry in the favourites model. The service is told by the packs manager. */
    static void setPackFav (std::shared_ptr<VTSoundPack> pack, bool favourite);

    /** Asks (naming the pack) whether to delete the pack or collection, and on OK starts its deletion through
        the packs manager; whether the user confirmed. Every view that deletes a pack goes through it. */
    static bool confirmAndDeletePack (std::shared_ptr<VTSoundPack> pack);

    /** Whether the signed-in user may edit the pack. */
    static bool checkDesignerPackPermissions (std::shared_ptr<VTSoundPack> pack);

    /** The picture of an item or pack that has none, made once and kept in the image cache. */
    static juce::Image getDefaultThumbnail();
    /** The wide picture (620 x 310) of a pack that has no wide artwork, made once and kept in the image cache. */
    static juce::Image getDefaultRectangularThumbnail();
    /** The tall picture (442 x 600) of a pack that has no vertical artwork, made once and kept in the image cache. */
    static juce::Image getDefaultVerticalThumbnail();
    /** Draws the three default pictures above on a thread of its own (those not in the image cache yet), so that
        the views find them there; nothing while such a drawing is under way. A getter that comes first waits
        for it. Any thread. */
    static void drawDefaultArtworkInBackground();
    /** Returns once the drawing started by drawDefaultArtworkInBackground is done; at once when none is. */
    static void waitForDefaultArtwork();
    /** The thread that drew a default picture last; a default id when none was drawn. */
    static std::thread::id defaultArtworkDrawnOn();
    /** The picture of a creator who has no avatar (111 x 111), made once and kept in the image cache. */
    static juce::Image getDefaulfUserImage();

    /** Asks an OK-cancel question; true for OK. Replaceable, so that tests answer without a modal loop. */
    static std::function<bool (const juce::String& title, const juce::String& message)> confirm;
};
