/*
 * Assembles a library item's context menu in one pass. The constructor reads the item's state
 * (folder, synced, local, favourite, shared, present on disk), the creator permission and the flag
 * bits, and appends the matching entries in display order, each with its result id. Nothing here
 * carries out a choice. The "Add to" and "Move to" sub-menus are filled before the entries that
 * open them and are kept in members, because those entries receive plain pointers. The pack list
 * is built by a static method, so it can also be had without an item.
 */
#include "ui/tags/VTMediaFileContextMenu.h"

#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/PackListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/tags/VTMediaFileContextMenuTagsItem.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

namespace
{
VTIcomoonIcons::ICON menuGlyph (int codePoint)
{
    return static_cast<VTIcomoonIcons::ICON> (codePoint);
}

VTIcomoonIcons::ICON menuMainTypeGlyph (MediaMainType type)
{
    switch (type)
    {
    case MediaMainType::Loops:
        return menuGlyph (0xE9CD);
    case MediaMainType::OneShots:
        return menuGlyph (0xE9BC);
    case MediaMainType::Instruments:
        return menuGlyph (0xE9C8);
    case MediaMainType::None:
    case MediaMainType::SoundSource:
    default:
        return VTIcomoonIcons::NONE;
    }
}

/** Whether the item's own file is on disk: it has a place and the file system knows an entry there. */
bool fileIsOnDisk (const VTMediaLibFile& file)
{
    const auto path = file.getItemAsFile();
    return path.getFullPathName().isNotEmpty() && path.exists();
}
} // namespace

VTMediaFileContextMenu::VTMediaFileContextMenu (VTMediaLibFile* file, int flags, float scale) : m_scale (scale)
{
    // The assertion stops debug builds only; in a release build a null item leaves the menu empty,
    // without sub-menus.
    jassert (file != nullptr);
    if (file == nullptr)
        return;

    // Appends one entry in group 0. A non-null sub-menu also tells the entry component that it
    // opens one, so both facts come from the same argument, and the scale is applied before the
    // entry joins the menu.
    const auto add = [this] (int id, const juce::String& text, int codePoint, const VTPopupMenu* subMenu = nullptr)
    {
        auto* entry = new VTPopupContextMenuItem (text, menuGlyph (codePoint), this, subMenu != nullptr);
        entry->setUISizeFactor (m_scale);
        addCustomItem (id, entry, subMenu);
    };

    // Asked once and used three times below: it admits "Edit" for a folder, "Upload" for a file
    // that is not local, and it chooses the wording of the delete entry.
    const auto mayEdit = MediaLibManager::checkCreatorFilePermissions (file);
    const auto exists = fileIsOnDisk (*file);

    auto* header = new VTPopupContextMenuHeader (file->m_title, menuMainTypeGlyph (file->m_mainType), this, false);
    header->setUISizeFactor (m_scale);
    addCustomItem (headerId, header);

    // The tags as the tag list holds them now; one it does not hold yet is not shown.
    if (const auto shown = file->getCurrentTags(); !shown.isEmpty())
    {
        auto* tags = new VTMediaFileContextMenuTagsItem (shown, this);
        tags->setUISizeFactor (m_scale);
        addCustomItem (tagsId, tags);
    }

    if (file->m_isFolder)
        add (syncId, file->m_synced ? "Unsync" : "Sync", file->m_synced ? 0xE949 : 0xE948);
    if (file->m_isFolder && mayEdit)
        add (editId, "Edit", 0xE9B4);
    if (!exists)
        add (downloadId, "Download", 0xE92A);
    // Either condition is enough: a local file may be uploaded without the edit permission, and a
    // file that is not local needs it. Folders get the sync entry instead.
    if (!file->m_isFolder && (file->m_local || mayEdit))
        add (uploadId, "Upload", 0xE948);
    add (likeId, file->m_favourite ? "Unlike" : "Like", 0xE929);
    if (file->m_shared)
    {
        add (unshareAllId, "Unshare from ALL", 0);
        add (unshareUsersId, "Unshare from Users", 0);
    }
    if ((flags & editTagsFlag) != 0)
        add (editTagsId, "Edit tags", 0xEA00);

    // getPacketsMenu hands over ownership, so the result goes straight into the member and lives
    // as long as this menu.
    m_addToMenu.reset (getPacketsMenu (true));
    add (addToId, "Add to", 0xE9BF, m_addToMenu.get());

    if ((flags & removeFromPackFlag) != 0)
        add (removeFromPackId, "Remove from Pack", 0xE90F);
    // Shares its id with the pack entry above, so the receiver cannot tell the two apart by the
    // result; it has to remember which flag it passed.
    if ((flags & removeFromCollectionFlag) != 0)
        add (removeFromPackId, "Remove from Collection", 0xE90F);
    if ((flags & removeFromFolderFlag) != 0)
        add (removeFromFolderId, "Remove from Folder", 0xE90F);

    if ((flags & moveToFlag) != 0)
    {
        m_moveToMenu = std::make_unique<VTPopupMenu>();
        auto* manager = MediaLibManager::getInstanceWithoutCreating();
        if (auto model = manager != nullptr ? manager->m_moveToFoldersModel : nullptr)
        {
            // Held for the whole loop, as the folder pointers read from the model are used until
            // the entry is added.
            const juce::ScopedLock lock (model->getLock());
            for (int i = 0; i < model->size(); ++i)
            {
                auto* folder = model->getDataPointer (i);
                // A file that is not local is not offered local folders; a local file is offered
                // both kinds.
                if (folder == nullptr || (!file->m_local && folder->m_local))
                    continue;
                // The group keeps folder ids apart from the action ids: a folder whose lookup id
                // is 5 arrives as id 5 in group 11, while "Delete" is id 5 in group 0.
                m_moveToMenu->addCustomItem (
                    (int)folder->getLookupId(),
                    new VTPopupContextMenuItem (folder->m_title, VTIcomoonIcons::NONE, m_moveToMenu.get(), false), nullptr,
                    folderGroup);
            }
        }
        add (moveToId, "Move to", 0xE9D0, m_moveToMenu.get());
    }

    if (exists)
        add (showInFolderId, "Show in folder", 0xE9B8);

    // With the permission, the wording says where the item is deleted from, by its local flag;
    // without it, the neutral text is used. The id is the same in all three cases.
    if ((flags & deleteFlag) != 0)
        add (deleteId, mayEdit ? (file->m_local ? "Delete from library" : "Delete from cloud") : "Delete file", 0xE98F);
}

VTMediaFileContextMenu::~VTMediaFileContextMenu() = default;

VTPopupMenu* VTMediaFileContextMenu::getPacketsMenu (bool withHeader)
{
    auto* menu = new VTPopupMenu();

    if (withHeader)
        menu->addCustomItem (addToNewCollectionId,
                             new VTPopupContextMenuHeader ("Add to new collection", menuGlyph (0xE9BF), menu, true));

    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    // Without the manager or its model the menu is still valid: it holds the header entry if that
    // was asked for, and otherwise nothing.
    if (packs == nullptr || packs->m_addToCollectionsModel == nullptr)
        return menu;

    // The proxy filters and sorts the shared model for this call alone and is gone when the method
    // returns, so the entries are given the name and key, not a row number.
    PackListProxyModel proxy;
    proxy.m_filterModel = std::make_shared<PackFilterModel>();
    proxy.m_filterModel->options = 4;
    proxy.m_sortAll = true;
    proxy.m_sorter = &VTSoundPack::SorterByRecent::compareElements;
    proxy.setModel (packs->m_addToCollectionsModel);

    for (int i = 0; i < proxy.size(); ++i)
    {
        auto pack = proxy.getDataPointer (i);
        if (pack == nullptr)
            continue;
        // The key is made from the id together with the offline flag and narrowed to int, so a
        // receiver that looks up the chosen pack must narrow its key in the same way.
        menu->addCustomItem ((int)SoundPackId::keyOf (pack->id, pack->offline),
                             new VTPopupContextMenuItem (pack->name, VTIcomoonIcons::NONE, menu, false), nullptr,
                             pack->type == PackType::Pack ? packGroup : collectionGroup);
    }
    return menu;
}
