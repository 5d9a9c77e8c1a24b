#pragma once

#include "app/VTUIModel.h"
#include "audio/VTPrelistenEntity.h"
#include "core/FeatureFlaggable.h"
#include "model/VTAbstractListModelBase.h"
#include "model/VTSoundPack.h"
#include "ui/collections/VTListBox.h"
#include "ui/collections/VTPopupMenu.h"
#include "ui/packs/VTMediaItemComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PlaceHolderAnimatingController;
class VTMediaFileContextMenu;
class VTMediaLibFile;
class VTSoundLibraryHeaderBar;
class VTViewForEmptyScreenComponent;

/** The list of library items (sounds, instruments, sound sources, folders) of the samples tab, the library
    panel and an opened pack, collection or folder: one 47-pixel sound row per item of its model, five animated
    placeholder rows while the model loads, and the empty screen when there is nothing to show. It selects with
    the mouse and the keys, previews with Space and the arrows, answers the preview player's next and previous,
    fetches the neighbours' previews ahead, and tells its listeners. Message thread. */
class VTMediaItemsListBox : public VTListBox,
                            public VTListBoxModel,
                            public ListModelListener,
                            public juce::KeyListener,
                            public juce::FileDragAndDropTarget,
                            public UIModel::VTUIModelDefaultListener,
                            public AudioPlayList,
                            public FeatureFlaggable
{
public:
    /** Hears what the user asks of the list's items. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemsListWasScrolled() { }
        /** Preview the item; `restart` (Space) plays it again from the start when it plays already. */
        virtual void playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart)
        {
            juce::ignoreUnused (item, playList, restart);
        }
        virtual void openFolderClicked (VTMediaLibFile* folder) { juce::ignoreUnused (folder); }
        virtual void openPackClicked (const SoundPackId& pack) { juce::ignoreUnused (pack); }
        virtual void updateVisibilityForLoadingItems (bool isLoading) { juce::ignoreUnused (isLoading); }
    };

    using ItemsModel = VTAbstractListModel<VTMediaLibFile*>;

    static const juce::String EMPTY_MESSAGE;
    static const juce::String NO_ITEM_MESSAGE;
    /** Placeholder rows after the items while the model loads. */
    static constexpr int loadingRows = 5;
    static constexpr int rowHeight = 47;

    explicit VTMediaItemsListBox (VTSoundLibraryHeaderBar* headerBar);
    /** Leaves its model's listeners, so that a model that outlives the list never calls it. */
    ~VTMediaItemsListBox() override;

    /** Takes the items' model (a null model changes nothing) and the folder it shows (null for none). */
    void setMediaItemsModel (const std::shared_ptr<ItemsModel>& model, VTMediaLibFile* folder);
    const std::shared_ptr<ItemsModel>& getMediaItemsModel() const noexcept { return m_model; }

    /** Adds a listener once; null is ignored. */
    void addListener (Listener* listener);
    /** Removes a listener (an unknown one changes nothing). */
    void removeListener (Listener* listener);

    /** The items of the selected rows below the model's size, in row order. */
    juce::Array<VTMediaLibFile*> getSelectedData();
    /** Opens the item menu for the items (built for the first) beside the row, and carries out the choice. */
    void showPopupMenuFor (const juce::Array<VTMediaLibFile*>& items, int row, VTPopupMenu::Options options);

    /** What the item menu's entries depend on besides the item's own state. */
    struct MenuContext
    {
        bool isPackView = false;
        int packType = -1; ///< the shown pack's PackType, -1 without a pack
        int permissions = 0; ///< the signed-in user's permissions value
        bool mayEdit = false; ///< the user may edit the first item
        bool fileOnDisk = false; ///< the first item's own file exists
        int mediaCategory = 4;
        bool isFolderView = false;
        bool moveToEnabled = false; ///< the move-to feature
        bool editTagsEnabled = false; ///< the edit-tags feature
    };
    /** The flag bits of the item menu (VTMediaFileContextMenu::Flags) for that context. */
    static int menuFlagsFor (const MenuContext& context) noexcept;
    /** The context of this list for its first item. */
    MenuContext menuContextFor (VTMediaLibFile& first);

    /** A message box: its icon, title and text. */
    struct Alert
    {
        juce::MessageBoxIconType icon;
        juce::String title, message;
    };
    /** Shown in place of the menu while the first item is being added, synced or moved. */
    static const Alert busyAlert;
    /** Whether the item is being added, synced or moved (neither local nor in the cloud only). */
    static bool isBeingProcessed (const VTMediaLibFile& item) noexcept;

    /** Carries out the menu's choice (item id, and group id of a sub-menu entry) on the items. */
    void performMenuChoice (const juce::Array<VTMediaLibFile*>& items, int id, int group);

    /** The items the signed-in user may change (MediaLibManager::checkCreatorFilePermissions). */
    static juce::Array<VTMediaLibFile*> editableItems (const juce::Array<VTMediaLibFile*>& items);

    /** The row under a point of the list, or -1 when none of the model's rows is there. */
    int itemRowAt (juce::Point<int> position);

    // What the list hands to the system; replaceable so that tests stay off modal loops and the desktop.
    /** Shows the menu and returns the chosen id (default: the menu's showMenu). */
    std::function<int (VTMediaFileContextMenu& menu, const VTPopupMenu::Options& options)> m_runMenu;
    /** Shows a message box (default: a modal alert window). */
    std::function<void (const Alert& alert)> m_showAlert;
    /** Starts a system drag of files, given with their URIs (default:
        FileSystemWatcher::performExternalDragDropOfUris). */
    std::function<void (const juce::StringArray& files, const juce::StringArray& uris)> m_dragFilesOut;
    /** Runs the search for a drag's files on a thread of its own (default: DetachedJob::start); false when it
        could not, and the job is then run in place. */
    std::function<bool (std::function<void()> job)> m_runDragOutJob;
    /** Shows a file in its folder (default: UrlOpener::revealFile, off the message thread). */
    std::function<void (const juce::File& file)> m_revealFile;
    /** Fetches the previews of the rows r, r +- 1 and r +- 2 into the preview cache. */
    void preloadItems (int row);
    /** The rows whose previews preloadItems fetches, in its order: r, r - 1, r + 1, r - 2, r + 2 (r twice), each
        only when below the size. */
    static juce::Array<int> preloadRows (int row, int size);
    /** Selects the next (down) or previous row alone and previews it; false when there is none. */
    bool handleRightLeftUpDownKey (bool down, bool unused);
    /** Shows or hides the empty screen and the placeholder rows for the model's state. */
    void updateEmptyScreen();
    /** The type view of the rows and placeholders for the category and the pack-view flag. */
    static VTMediaItemTypeView typeViewFor (int mediaCategory, bool isPackView) noexcept;
    VTMediaItemTypeView getTypeView() const noexcept { return typeViewFor (m_mediaCategory, m_isPackView); }
    /** Every listener, last registered first, gets playSoundClicked (item, this list, restart). */
    void notifyPlaySoundClicked (VTMediaLibFile* item, bool restart);
    /** Every listener, last registered first, gets openPackClicked (pack). */
    void notifyOpenPackClicked (const SoundPackId& pack);
    /** Every listener, last registered first, gets openFolderClicked (folder). */
    void notifyOpenFolderClicked (VTMediaLibFile* folder);

    VTViewForEmptyScreenComponent& getEmptyScreen() noexcept { return *m_emptyScreen; }
    PlaceHolderAnimatingController& getPlaceholderAnimator() noexcept { return *m_placeholderAnimator; }
    int getPlaceholderRows() const noexcept { return m_placeholderRows; }

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existingComponentToUpdate) override;
    void itemRemoved (int index) override;
    void itemAdded (int index) override;
    void modelChanged() override;
    void backgroundClicked (const juce::MouseEvent&) override { }
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using VTListBox::keyPressed;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    bool playNext() override;
    bool playPrevious() override;
    void listWasScrolled() override;
    void appColourThemeChanged() override;

    void mouseMove (const juce::MouseEvent&) override { }
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // Written by the list's owner.
    int m_mediaCategory = 4; ///< the MediaType shown (4 Saved until the owner says otherwise)
    juce::Array<VTMediaLibFile*> m_draggedItems; ///< items being dragged inside the list
    VTMediaLibFile* m_folder = nullptr; ///< the folder shown, target of file drops; not owned
    VTSoundLibraryHeaderBar* m_headerBar; ///< not owned
    std::shared_ptr<VTSoundPack> m_pack; ///< the pack or collection whose page shows the list
    bool m_rangeDragArmed = false;
    bool m_itemDragArmed = false;
    bool m_isPackView = false;
    bool m_isFolderView = false;
    bool m_internalDragActive = false;
    bool m_externalDragActive = false; ///< the pointer left the window: the files' drag starts once they are known
    int m_anchorRow = -1; ///< row of the last mouse press
    int m_emptyScreenBottomInset = 0; ///< pixels at the bottom the empty screen leaves uncovered

private:
    /** Hears the pointer entering the list or any component inside it. */
    struct EnterListener : juce::MouseListener
    {
        void mouseEnter (const juce::MouseEvent&) override
        {
            if (onEnter)
                onEnter();
        }
        std::function<void()> onEnter;
    };

    /** Hears the library's tag list change: the rows shown read their tags' names anew. */
    struct TagListWatch : ListModelListener
    {
        void modelChanged() override
        {
            if (onChange)
                onChange();
        }
        std::function<void()> onChange;
    };

    /** Calls every listener, last registered first; a listener may remove itself or others meanwhile. */
    void callListeners (const std::function<void (Listener&)>& call);
    /** Whether a mouse event started on a control that the list leaves to the row (a name beginning "ign"). */
    bool isIgnoredMouseEvent (const juce::MouseEvent& e) const;
    /** Starts finding, off the message thread, which of the items' files may leave in a drag, and their URIs. */
    void findDragOutFiles (const juce::Array<VTMediaLibFile*>& items);
    /** Takes the files found for a gesture; those of an earlier gesture, or a search already replaced, are dropped. */
    void dragOutFilesFound (int search, juce::StringArray files, juce::StringArray uris);
    void selectedRowsChanged (int lastRowSelected) override;
    /** Hands the files to the system drag once the pointer has left the window and they are known. */
    void startDragOutWhenReady();
    /** Ends the wait for a drag's files: a search still running is forgotten. */
    void forgetDragOut();
    void autoScrollFor (juce::Point<int> position);
    void highlightDropTarget (juce::Point<int> position);
    /** Keeps the items that the model still holds, in their order. */
    juce::Array<VTMediaLibFile*> itemsStillShown (const juce::Array<VTMediaLibFile*>& items);

    /** The keyboard focus comes to the list unless it is inside already or a text field holds it. */
    void takeKeysOnEnter();
    void applyColours();
    VTMediaLibFile* itemAt (int row);
    int modelSize();
    int firstSelectedRow() const;
    void setKeyPressedOnRow (int row);
    void typeToFind (const juce::KeyPress& key);
    void dropComponent (juce::Component* component);

    std::shared_ptr<ItemsModel> m_model;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyScreen;
    int m_placeholderRows = 0;
    std::unique_ptr<PlaceHolderAnimatingController> m_placeholderAnimator;
    juce::Array<Listener*> m_listeners;
    EnterListener m_enterListener;
    /** The library's tag list while the list lives (when there is a library), and what hears it. */
    std::shared_ptr<VTAbstractListModelBase> m_tagList;
    TagListWatch m_tagListWatch;

    // The files of a drag out, found off the message thread while the pointer is still down.
    int m_dragOutSearch = 0; ///< counts the searches; a result for an earlier one is dropped
    bool m_dragOutReady = false;
    bool m_dragOutStale = false; ///< the selection or the rows changed since the search started
    juce::StringArray m_dragOutFiles, m_dragOutUris;
    juce::Component::SafePointer<juce::Component> m_dragCursorOwner; ///< shows the copying pointer meanwhile

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTMediaItemsListBox)
};
