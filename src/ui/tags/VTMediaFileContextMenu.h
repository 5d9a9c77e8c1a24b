#pragma once

#include "ui/collections/VTPopupMenu.h"

#include <memory>

class VTMediaLibFile;

/** The context menu of one library item (sound, sound source, preset or folder): a header with the item's
    title, the actions its state allows, and the entries the caller's flag bits add. The caller builds it on
    its stack, shows it with itself as the result receiver and acts on the chosen id and group. */
class VTMediaFileContextMenu : public VTPopupMenu
{
public:
    /** Flag bits of the constructor: each adds one entry. */
    enum Flags
    {
        removeFromPackFlag = 1,
        removeFromCollectionFlag = 2,
        removeFromFolderFlag = 4,
        deleteFlag = 8,
        moveToFlag = 16,
        editTagsFlag = 32
    };

    /** Result ids of the entries (item ids; group 0 unless said). */
    enum Ids
    {
        headerId = -2,
        tagsId = -1,
        editId = 2,
        downloadId = 3,
        likeId = 4,
        deleteId = 5,
        editTagsId = 6,
        addToId = 7,
        addToNewCollectionId = 10,
        moveToId = 11,
        showInFolderId = 12,
        unshareAllId = 13,
        unshareUsersId = 14,
        removeFromPackId = 15,
        removeFromFolderId = 16,
        syncId = 17,
        uploadId = 18
    };

    /** Group ids of the sub-menus' entries. */
    enum Groups
    {
        packGroup = 8,
        collectionGroup = 9,
        folderGroup = 11
    };

    /** Builds the whole menu for the item (which must be valid; no pointer to it is kept). */
    VTMediaFileContextMenu (VTMediaLibFile* file, int flags, float scale);
    ~VTMediaFileContextMenu() override;

    /** A new menu the caller owns: with the header, first "Add to new collection" (id 10); then the user's
        packs and collections, most recent first, id = the pack's key, group 8 for a pack and 9 otherwise. */
    static VTPopupMenu* getPacketsMenu (bool withHeader);

private:
    std::unique_ptr<VTPopupMenu> m_addToMenu;
    std::unique_ptr<VTPopupMenu> m_moveToMenu;
    float m_scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (VTMediaFileContextMenu)
};
