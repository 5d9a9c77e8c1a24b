/*
 * Shows the items of a replaceable model as rows and turns keys, presses and drags into selecting,
 * playing, moving, dragging out and menu actions. Rows below modelSize() are items and the rows
 * after them are loading placeholders, which itemAt() and itemRowAt() refuse. A model change
 * recounts the placeholders first and then rebuilds the rows. A press arms either a range drag or
 * an item drag, mouseDrag() carries it on and mouseUp() ends it. A drag that leaves the window
 * waits for a numbered file search, so that a late answer can be told from the current one.
 */
#include "ui/packs/VTMediaItemsListBox.h"

#include "app/DragOutFiles.h"
#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "core/DetachedJob.h"
#include "core/FileSystemWatcher.h"
#include "core/UrlOpener.h"
#include "core/VTIcomoonIcons.h"
#include "core/VTLogger.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTUser.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/lookandfeel/Cursors.h"
#include "ui/packs/VTMediaItemPlaceHolder.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/MediaItemPlaceHolder.h"

#include <set>

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** JUCE's colour ids of the list background and the scroll bar's thumb. */
constexpr int listBackgroundColourId = 0x1002800;
constexpr int scrollbarThumbColourId = 0x1000400;
/** The empty screen's glyph. */
constexpr int emptyGlyph = 0xE943;

/** Whether a key types a character (and so may start a search by first letter). */
bool typesCharacter (const juce::KeyPress& key)
{
    // A key that types nothing has the text character 0 and fails the first test; 127 is the
    // delete control character. The space counts as white space, so it never starts a search.
    const auto character = key.getTextCharacter();
    return character >= ' ' && character != 127 && !juce::CharacterFunctions::isWhitespace (character);
}
} // namespace

const VTMediaItemsListBox::Alert VTMediaItemsListBox::busyAlert {
    juce::MessageBoxIconType::WarningIcon, "One moment",
    "We're working on your files right now, hold-on for a sec and they will be ready for you"
};

const juce::String VTMediaItemsListBox::EMPTY_MESSAGE { "There are no items to show in this view" };
const juce::String VTMediaItemsListBox::NO_ITEM_MESSAGE { "No result has been found for" };

VTMediaItemsListBox::VTMediaItemsListBox (VTSoundLibraryHeaderBar* headerBar)
    : VTListBox (juce::String()), m_headerBar (headerBar)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    // resized() uses the empty screen and updateEmptyScreen() uses the animator without a null
    // check, so the constructor makes both and they have to stay for the list's whole life.
    m_emptyScreen = std::make_unique<VTViewForEmptyScreenComponent>();
    m_emptyScreen->setAlwaysOnTop (true);
    m_emptyScreen->m_button->setVisible (false);
    // The screen lies above the rows, so it must let the mouse through, or it would take the
    // presses meant for the list.
    m_emptyScreen->setInterceptsMouseClicks (false, false);
    m_emptyScreen->m_loadingAnimation->setVisible (true);
    addAndMakeVisible (*m_emptyScreen);

    setRowHeight (rowHeight);
    setScrollStep (8);
    updateContent();

    m_placeholderAnimator = std::make_unique<PlaceHolderAnimatingController> (20);
    setModel (this);
    setMultipleSelectionEnabled (true);
    // JUCE asks a component's key listeners before its own key handling, so the keyPressed() below
    // comes before the keys of the base list box.
    addKeyListener (this);
    // The rows and the viewport cover the list: the pointer entering any of them counts as entering the list.
    m_enterListener.onEnter = [this] { takeKeysOnEnter(); };
    addMouseListener (&m_enterListener, true);
    applyColours();
    setOpaque (false);
    // Not buffered to an image as a whole: every scroll step moves every row, so a cached image of the list would
    // be cleared, painted again and copied out in full at each step, on top of the rows' own cached images.

    // A row shows its sound's tags by the names the tag list holds: a load that renames a tag (or a deletion)
    // has the rows shown read them again, once the change is told on the message thread.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating(); manager != nullptr && manager->m_tagsModel != nullptr)
    {
        m_tagListWatch.onChange = [safe = juce::Component::SafePointer<VTMediaItemsListBox> (this)]
        {
            // The safe pointer is tested when the message runs, not when it is posted: the list
            // may be deleted in between.
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe == nullptr)
                        return;

                    // A position without a row gives a negative number, which is raised to 0. The
                    // loop goes one row past the count to reach a row that is partly in view;
                    // placeholders and rows without a component fail the cast.
                    const auto first = juce::jmax (0, safe->getRowContainingPosition (0, 0));
                    for (int row = first; row <= first + safe->getNumRowsOnScreen() + 1; ++row)
                        if (auto* shown = dynamic_cast<VTMediaItemComponent*> (safe->getComponentForRowNumber (row)))
                            shown->tagListChanged();
                });
        };
        m_tagList = manager->m_tagsModel;
        m_tagList->addListener (&m_tagListWatch);
    }

    // The five actions set from here on are replaceable members. These are their defaults, and
    // each caller tests for null before the call.
    m_runMenu = [] (VTMediaFileContextMenu& menu, const VTPopupMenu::Options& options) { return menu.showMenu (options); };
    m_showAlert = [] (const Alert& alert) { juce::AlertWindow::showMessageBox (alert.icon, alert.title, alert.message); };
    m_dragFilesOut = [] (const juce::StringArray&, const juce::StringArray& uris)
    { FileSystemWatcher::performExternalDragDropOfUris (uris); };
    // The result tells whether a thread was started; on false findDragOutFiles() runs the job
    // itself.
    m_runDragOutJob = [] (std::function<void()> job) { return DetachedJob::start (std::move (job)); };
    // The file manager is asked over the session bus, which may take a moment: never on the message thread.
    m_revealFile = [] (const juce::File& file)
    {
        if (!DetachedJob::start ([file] { UrlOpener::revealFile (file); }))
            VTLogger::writeToLog ("VTMediaItemsListBox: no thread to show a file in its folder", LogLevel::Error);
    };
}

VTMediaItemsListBox::~VTMediaItemsListBox()
{
    // A model that outlives the list must never call it again.
    if (m_model != nullptr)
        m_model->removeListener (this);

    // The watch is a member of the list: left registered, it would be called by a later tag change
    // after it is gone.
    if (m_tagList != nullptr)
        m_tagList->removeListener (&m_tagListWatch);

    removeKeyListener (this);
    removeMouseListener (&m_enterListener);
    m_placeholderAnimator->stop();
    // The rows are still bound to this list as their model; the base must not call it once it is gone.
    setModel (nullptr);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

//==============================================================================
void VTMediaItemsListBox::setMediaItemsModel (const std::shared_ptr<ItemsModel>& model, VTMediaLibFile* folder)
{
    // A null model is ignored as a whole: the model and the folder set before both stay.
    if (model == nullptr)
        return;

    if (m_model != nullptr)
        m_model->removeListener (this);

    m_model = model;
    // This sets the number of placeholder rows that getNumRows() adds, so it has to come before
    // updateContent().
    updateEmptyScreen();
    m_model->addListener (this);
    updateContent();
    // With a null folder the list refuses file drops, since they would have no default target.
    m_folder = folder;
}

void VTMediaItemsListBox::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTMediaItemsListBox::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

// Calls the listeners from the last to the first and allows for listeners that leave during a
// call. With three listeners, if the call at index 2 removes two, the next index is cut from 1 to
// 0; if none is left it becomes -1 and the loop ends.
void VTMediaItemsListBox::callListeners (const std::function<void (Listener&)>& call)
{
    for (int i = m_listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        call (*m_listeners.getUnchecked (i));
    }
}

void VTMediaItemsListBox::notifyPlaySoundClicked (VTMediaLibFile* item, bool restart)
{
    callListeners ([&] (Listener& l) { l.playSoundClicked (item, this, restart); });
}

void VTMediaItemsListBox::notifyOpenPackClicked (const SoundPackId& pack)
{
    callListeners ([&] (Listener& l) { l.openPackClicked (pack); });
}

void VTMediaItemsListBox::notifyOpenFolderClicked (VTMediaLibFile* folder)
{
    callListeners ([&] (Listener& l) { l.openFolderClicked (folder); });
}

// Both tables are indexed by the category less one. Category 3 gives CloudState in a list and
// CollectionThumbnailPopularity in a pack view; a category outside 1 to 5, such as 0, takes the
// fallback and never reaches the tables.
VTMediaItemTypeView VTMediaItemsListBox::typeViewFor (int mediaCategory, bool isPackView) noexcept
{
    static constexpr VTMediaItemTypeView list[]
        = { ThumbnailPopularity, ThumbnailPopularity, CloudState, CloudState, PopularityCreator };
    static constexpr VTMediaItemTypeView pack[]
        = { PopularityOnly, PopularityOnly, CollectionThumbnailPopularity, CloudState, CloudState };

    if (mediaCategory < 1 || mediaCategory > 5)
        return isPackView ? PopularityOnly : CloudState;
    return isPackView ? pack[mediaCategory - 1] : list[mediaCategory - 1];
}

//==============================================================================
int VTMediaItemsListBox::modelSize()
{
    // The number of real items, without placeholders; no model or a negative size counts as 0, so
    // callers can use it as a loop bound.
    return m_model != nullptr ? juce::jmax (0, m_model->size()) : 0;
}

// Null for -1, for a placeholder row and without a model, so the result of itemRowAt() or
// firstSelectedRow() can be passed in unchecked. A row in range may still give null, which callers
// test for.
VTMediaLibFile* VTMediaItemsListBox::itemAt (int row)
{
    return m_model != nullptr && juce::isPositiveAndBelow (row, modelSize()) ? m_model->getDataPointer (row) : nullptr;
}

// The first row of the selection, or -1 when nothing is selected. It may be a placeholder row, so
// the key handling still compares it with the model's size.
int VTMediaItemsListBox::firstSelectedRow() const
{
    return getNumSelectedRows() > 0 ? getSelectedRow (0) : -1;
}

juce::Array<VTMediaLibFile*> VTMediaItemsListBox::getSelectedData()
{
    juce::Array<VTMediaLibFile*> items;
    const auto size = modelSize();
    const auto selected = getSelectedRows();

    for (int i = 0; i < selected.getNumRanges(); ++i)
    {
        const auto range = selected.getRange (i);
        // A selected range may reach into the placeholder rows, so its end is cut to the number of
        // items: rows 3 to 8 of a model with 5 items give items 3 and 4.
        for (auto row = range.getStart(); row < juce::jmin (range.getEnd(), size); ++row)
            if (auto* item = itemAt (row))
                items.add (item);
    }
    return items;
}

// The row itself and up to two neighbours on each side, nearest first, so that the items likeliest
// to be played next are cached first. For row 4 of 6 the neighbours are 3 and 5, then 2 alone, as
// 6 is out of range.
juce::Array<int> VTMediaItemsListBox::preloadRows (int row, int size)
{
    juce::Array<int> rows;
    for (int d = 0; d <= 2; ++d)
        for (const auto candidate : { row - d, row + d })
            if (juce::isPositiveAndBelow (candidate, size))
                rows.add (candidate);
    return rows;
}

void VTMediaItemsListBox::preloadItems (int row)
{
    for (const auto r : preloadRows (row, modelSize()))
        if (auto* item = itemAt (r))
            MediaLibHelper::addToCache (item);
}

void VTMediaItemsListBox::setKeyPressedOnRow (int row)
{
    // The cast yields null for a placeholder and for a row that has no component, and then nothing
    // is marked.
    if (auto* component = dynamic_cast<VTMediaItemComponent*> (getComponentForRowNumber (row)))
        component->setKeyPressed (true);
}

// Moves one row from the first selected row, selects the target and plays it; playNext() and
// playPrevious() come through here too. Without a selection, down starts at row 0, since -1 + 1 is
// 0, while up does nothing. At either end it returns false, which as a key result lets the key
// travel on.
bool VTMediaItemsListBox::handleRightLeftUpDownKey (bool down, bool)
{
    const auto first = firstSelectedRow();
    const auto target = down ? first + 1 : first - 1;

    if (first < 0 && !down)
        return false;
    if (target < 0 || target >= modelSize())
        return false;

    setKeyPressedOnRow (target);
    selectRowInternal (target, false, true, false);
    // The item is fetched after the selection has changed and tested again, as the selection
    // callbacks run in between. The false asks for no restart, unlike the space key.
    if (auto* item = itemAt (target))
        notifyPlaySoundClicked (item, false);
    preloadItems (target);
    return true;
}

bool VTMediaItemsListBox::playNext()
{
    return handleRightLeftUpDownKey (true, false);
}

bool VTMediaItemsListBox::playPrevious()
{
    return handleRightLeftUpDownKey (false, false);
}

//==============================================================================
void VTMediaItemsListBox::updateEmptyScreen()
{
    // A model that is still loading is not called empty: the empty screen needs both no items and
    // no load. Without a model the list counts as empty and not loading, so the screen shows.
    const auto loading = m_model != nullptr && m_model->isLoading();
    const auto size = modelSize();

    if (size < 1 && !loading)
    {
        juce::String filter;
        // Only a proxy model has a name filter; with another model the text stays empty and the
        // plain message is shown instead of the "no result" one.
        if (auto* proxy = dynamic_cast<MediaLibListProxyModel*> (m_model.get()))
            filter = proxy->m_name;

        auto& screen = *m_emptyScreen;
        screen.m_isLoading = false;
        screen.m_mainTextOnly = filter.isEmpty();
        screen.m_subLabel->setVisible (filter.isNotEmpty());
        screen.m_infoLabel->setVisible (filter.isNotEmpty());
        screen.resized();
        screen.m_mainLabel->setText (filter.isEmpty() ? EMPTY_MESSAGE : NO_ITEM_MESSAGE, juce::dontSendNotification);
        screen.setFilterText (filter);
        screen.setVisible (true);
        screen.m_loadingAnimation->setVisible (false);
        screen.setCentredIcon ((VTIcomoonIcons::ICON)emptyGlyph, false);
    }
    else
    {
        m_emptyScreen->setVisible (false);
    }

    if (loading)
    {
        // The placeholders come on top of the items already there, so a list that is filling keeps
        // them below its real rows until the load ends.
        m_placeholderRows = loadingRows;
        // The sweep starts from the left when loading begins; later notifications of the same load leave it
        // running, so that a list filling in keeps its band moving.
        if (!m_placeholderAnimator->isRunning())
            m_placeholderAnimator->start();
    }
    else
    {
        m_placeholderRows = 0;
        m_placeholderAnimator->stop();
    }

    // The same guarded backward walk as in callListeners(). The listeners are told on each call,
    // whether or not the loading state has changed.
    for (int i = m_listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        m_listeners.getUnchecked (i)->updateVisibilityForLoadingItems (loading);
    }
}

//==============================================================================
int VTMediaItemsListBox::getNumRows()
{
    // Items first, then placeholders: with 3 items, rows 0 to 2 are real and row 3 is the first
    // placeholder. Code that takes a row number from the base list box has to keep to this split.
    return m_model != nullptr ? modelSize() + m_placeholderRows : 0;
}

void VTMediaItemsListBox::paintListBoxItem (int row, juce::Graphics& g, int, int, bool rowIsSelected)
{
    const auto& colours = theme();
    // A placeholder inside a selected range keeps the plain background, since no item stands
    // behind it.
    const auto colour = rowIsSelected && row < modelSize() ? colours.getSoundItemHighlightedBackgroundColour()
                                                           : colours.getSoundItemBackgroundColour();
    if (!colour.isTransparent())
        g.fillAll (colour);
}

// Deletes a row component that is not returned to the list box. A placeholder leaves the animator
// first, so the animator is never left with a deleted one; null passes through both steps without
// effect.
void VTMediaItemsListBox::dropComponent (juce::Component* component)
{
    if (auto* placeholder = dynamic_cast<VTMediaItemPlaceHolder*> (component))
        placeholder->setController (nullptr);
    delete component;
}

// The list box hands over the old component and keeps what is returned, so each path either
// returns the old one or deletes it. While a list fills, a row number can change from placeholder
// to item, and then the component is replaced by one of the other kind.
juce::Component* VTMediaItemsListBox::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    if (m_model == nullptr || row >= getNumRows() || row < 0)
    {
        dropComponent (existing);
        return nullptr;
    }

    const auto parts = VTMediaItemParts::forTypeView (getTypeView());

    if (row >= modelSize())
    {
        auto* placeholder = dynamic_cast<VTMediaItemPlaceHolder*> (existing);
        if (placeholder == nullptr)
        {
            dropComponent (existing);
            placeholder = new VTMediaItemPlaceHolder();
            placeholder->setInterceptsMouseClicks (false, false);
        }
        // Registers once per animator, not on each refresh. The current frame is copied so that a
        // placeholder made in the middle of a sweep shows its band in step with the others.
        if (placeholder->getController() != m_placeholderAnimator.get())
        {
            placeholder->setController (m_placeholderAnimator.get());
            placeholder->m_currentFrame = m_placeholderAnimator->getCurrentFrame();
        }
        placeholder->m_showThumbnail = parts.thumbnail;
        placeholder->m_showPopularity = parts.popularity;
        placeholder->m_showCloudState = parts.cloudState;
        placeholder->m_showCreator = parts.creator;
        // Called by hand because the shapes are built in resized() alone, and the flags can change
        // while the size stays the same.
        placeholder->resized();
        return placeholder;
    }

    auto* item = m_model->getDataPointer (row);
    // Without an item there is nothing to bind, so the row keeps what it had; returning the old
    // component unchanged also keeps its ownership with the list box.
    if (item == nullptr)
        return existing;

    auto* component = dynamic_cast<VTMediaItemComponent*> (existing);
    if (component != nullptr)
    {
        component->setRowInfo (row, this);
    }
    else
    {
        dropComponent (existing);
        component = createMediaItemComponent (row, this);
        // Nested children too, so that a press on the artwork selects and drags like one on the row; the
        // row's own controls are left out by their names (isIgnoredMouseEvent).
        component->addMouseListener (this, true);
    }

    component->setData (item, isRowSelected);
    component->setMediaItemTypeView (getTypeView());
    // A reused component may still carry the playing state of its former item. The state is
    // therefore read again, and only after setData() has bound the new item.
    component->setPlaying (component->isSamplePlaying());
    return component;
}

void VTMediaItemsListBox::itemRemoved (int)
{
    // The selection is held as row numbers: after a removal they would point at other items, so it
    // is dropped rather than shifted. Files found for dragging out may include the removed item
    // and are marked stale.
    m_dragOutStale = true;
    if (getNumSelectedRows() > 0)
        deselectAllRows();
    modelChanged();
}

void VTMediaItemsListBox::itemAdded (int)
{
    modelChanged();
}

void VTMediaItemsListBox::modelChanged()
{
    m_dragOutStale = true;
    // The order matters: the placeholder count has to be current before updateContent() asks for
    // the number of rows.
    updateEmptyScreen();
    updateContent();
    repaint();
}

void VTMediaItemsListBox::listWasScrolled()
{
    for (int i = m_listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        m_listeners.getUnchecked (i)->itemsListWasScrolled();
    }
}

void VTMediaItemsListBox::applyColours()
{
    setColour (listBackgroundColourId, theme().getMainAreaBackgroundColour());
    setColour (scrollbarThumbColourId, theme().getScrollbarThumbColour());
}

void VTMediaItemsListBox::appColourThemeChanged()
{
    applyColours();
    repaint();
}

//==============================================================================
void VTMediaItemsListBox::typeToFind (const juce::KeyPress& key)
{
    const auto wanted = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
    const auto size = modelSize();

    for (int i = 0; i < size; ++i)
    {
        auto* item = m_model->getDataPointer (i);
        // An empty title gives the character 0 here, which no typed character equals, so untitled
        // items are passed over.
        if (item == nullptr || juce::CharacterFunctions::toLowerCase (item->m_title[0]) != wanted)
            continue;

        // The row is asked from the model and checked against the size taken before the loop, so
        // an answer of -1 selects nothing.
        const auto j = m_model->getIndexOf (item);
        if (juce::isPositiveAndBelow (j, size))
        {
            if (isRowSelected (j))
                deselectRow (j);
            selectRowInternal (j, false, true, false);
        }
        return;
    }
}

// True means that the key is used up; false passes it on to the list box and its parents. Nothing
// is handled while the list is hidden.
bool VTMediaItemsListBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (!isVisible())
        return false;

    const auto size = modelSize();
    const auto first = firstSelectedRow();
    const auto code = key.getKeyCode();

    if (key.getModifiers().isCommandDown())
    {
        // Select all is used up even when the list is empty. Other command combinations return
        // false at once, so command with a letter never starts a search and stays free for
        // shortcuts elsewhere.
        if (key.getTextDescription().endsWithIgnoreCase ("A"))
        {
            // Every item, never the placeholder rows after them.
            if (size > 0)
                selectRangeOfRows (0, size - 1);
            return true;
        }
        return false;
    }

    if (code == juce::KeyPress::returnKey)
    {
        // Rejects both no selection (-1) and a selected placeholder. With several rows selected,
        // Return downloads the first one alone.
        if (!juce::isPositiveAndBelow (first, size))
            return false;
        if (auto* component = dynamic_cast<VTMediaItemComponent*> (getComponentForRowNumber (first)))
            component->downloadRelatedMediaFile();
        return true;
    }

    if (code == juce::KeyPress::spaceKey)
    {
        if (!juce::isPositiveAndBelow (first, size))
            return false;
        setKeyPressedOnRow (first);
        // The true asks for a restart, so space plays the selected item from its beginning, while
        // the up and down keys pass false.
        if (auto* item = itemAt (first))
            notifyPlaySoundClicked (item, true);
        preloadItems (first);
        return true;
    }

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        // Placeholders are left out of the selected data, so with nothing but placeholders
        // selected the key is not used up.
        auto items = getSelectedData();
        if (items.isEmpty())
            return false;
        MediaLibHelper::deleteFiles (items);
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        return handleRightLeftUpDownKey (code == juce::KeyPress::downKey, false);

    if (code == juce::KeyPress::leftKey)
    {
        // Left and right move the selection without playing, unlike up and down. A first row equal
        // to the size is allowed: with 5 items and placeholder row 5 selected, left goes back to
        // row 4, the last item.
        if (first < 1 || first > size)
            return false;
        setKeyPressedOnRow (first - 1);
        selectRowInternal (first - 1, false, true, false);
        return true;
    }

    if (code == juce::KeyPress::rightKey)
    {
        // Without a selection right goes to row 0; in an empty list 0 >= 0 holds and the key is
        // passed on.
        const auto target = first < 0 ? 0 : first + 1;
        if (target >= size)
            return false;
        setKeyPressedOnRow (target);
        selectRowInternal (target, false, true, false);
        return true;
    }

    // Only keys that type a character search by first letter: Escape, Tab, the function keys and the paging
    // keys go on to the list and its parents.
    if (!typesCharacter (key))
        return false;

    typeToFind (key);
    return true;
}

//==============================================================================
bool VTMediaItemsListBox::isInterestedInFileDrag (const juce::StringArray& files)
{
    return getFeatureState (Feature::importDnd) == FeatureState::enabled && m_folder != nullptr
        && MediaLibHelper::hasFilesForDrop (files);
}

// Shows where dropped files would land by selecting the row under the pointer. It does nothing
// while the list's own items wait to leave the window, so that drag keeps its selection.
void VTMediaItemsListBox::fileDragEnter (const juce::StringArray&, int x, int y)
{
    if (m_externalDragActive || x < 0 || x >= getWidth())
        return;
    const auto row = itemRowAt ({ x, y });
    if (row >= 0)
        selectRowInternal (row, true, true, false);
}

void VTMediaItemsListBox::fileDragMove (const juce::StringArray& files, int x, int y)
{
    if (m_externalDragActive)
        return;
    // Scrolls before the row is looked up, so that the selected row is the one under the pointer
    // after the scroll.
    if (x >= 0 && x <= getWidth())
        autoScrollFor ({ x, y });
    fileDragEnter (files, x, y);
}

void VTMediaItemsListBox::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (m_externalDragActive || !isInterestedInFileDrag (files))
        return;

    // The files go into the folder on show unless they are dropped on a folder's row. A drop on a
    // sound, on a placeholder or below the last row keeps the default, as itemAt (-1) gives null.
    auto* target = m_folder;
    if (x >= 0 && x < getWidth())
        if (auto* item = itemAt (itemRowAt ({ x, y })); item != nullptr && item->m_isFolder)
            target = item;

    // The files that may not be imported are dropped from the list here; the interest test above
    // only asks whether there are suitable ones.
    if (const auto kept = MediaLibHelper::filesForDrop (files); !kept.isEmpty())
        MediaLibHelper::importFiles (kept, target, this);
}

//==============================================================================
void VTMediaItemsListBox::mouseEnter (const juce::MouseEvent&)
{
    takeKeysOnEnter();
}

void VTMediaItemsListBox::takeKeysOnEnter()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus that is already on the list or inside it stays where it is, so a child of a row does
    // not lose it when the pointer moves.
    if (focused == this || isParentOf (focused))
        return;
    // Typing in a text field goes on to that field while the pointer crosses the list.
    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return;
    grabKeyboardFocus();
}

// Walks from the component that was pressed up to the list and stops at the first name that starts
// with "ign". The list's own name is not tested, and naming a container this way covers the
// controls inside it.
bool VTMediaItemsListBox::isIgnoredMouseEvent (const juce::MouseEvent& e) const
{
    for (auto* c = e.originalComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (c->getName().startsWith ("ign"))
            return true;
    return false;
}

// The item row under a point of the list, or -1 for the space below the rows and for placeholders.
// The x test is left to the callers, which treat a pointer beside the list as no row.
int VTMediaItemsListBox::itemRowAt (juce::Point<int> position)
{
    const auto row = getRowContainingPosition (position.x, position.y);
    return juce::isPositiveAndBelow (row, modelSize()) ? row : -1;
}

void VTMediaItemsListBox::autoScrollFor (juce::Point<int> position)
{
    auto* viewport = getViewport();
    if (viewport == nullptr)
        return;
    // autoScroll() expects viewport coordinates, while the position is in the list's.
    const auto inViewport = viewport->getLocalPoint (this, position);
    viewport->autoScroll (inViewport.x, inViewport.y, 15, 20);
    // Drag events are repeated every 10 ms near the top and bottom edges, so scrolling goes on
    // while the pointer is held still. In a viewport 400 high this covers y below 16 and from 385
    // on.
    if (position.y < 16 || position.y >= viewport->getHeight() - 15)
        beginDragAutoRepeat (10);
}

void VTMediaItemsListBox::highlightDropTarget (juce::Point<int> position)
{
    // -1 when the pointer is beside the list or on no item. The loop then switches the highlight
    // off in the visible rows, which also clears the row that the pointer has just left.
    const auto target = position.x >= 0 && position.x < getWidth() ? itemRowAt (position) : -1;
    auto* viewport = getViewport();
    const auto first = viewport != nullptr ? viewport->getViewPositionY() / getRowHeight() : 0;
    // The division drops a row that is cut off at the bottom, and the added one brings it back.
    // Numbers past the last item are skipped in the loop.
    const auto last = first + (viewport != nullptr ? viewport->getHeight() / getRowHeight() : 0) + 1;

    for (int r = first; r <= last; ++r)
        if (juce::isPositiveAndBelow (r, modelSize()))
            if (auto* component = dynamic_cast<VTMediaItemComponent*> (getComponentForRowNumber (r)))
                component->setHighlight (r == target, true);
}

void VTMediaItemsListBox::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || isIgnoredMouseEvent (e))
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    // Presses in the last ten pixels at the right and outside the list's bounds neither select nor
    // arm a drag.
    if (position.x >= getWidth() - 10 || !getLocalBounds().contains (position))
        return;
    const auto row = itemRowAt (position);
    if (row < 0)
        return;

    // The former anchor is kept because a shift press needs it as the other end of its range,
    // while the anchor already moves to the new row.
    const auto previous = m_anchorRow;
    m_anchorRow = row;

    auto* component = dynamic_cast<VTMediaItemComponent*> (getComponentForRowNumber (row));
    // The press is split by its x: left of the title's right edge it arms an item drag, further
    // right it selects rows or starts a range. The point is converted because getTitleRightX() is
    // in the row's own coordinates.
    if (component != nullptr && component->getLocalPoint (this, position).x < component->getTitleRightX())
    {
        // The artwork and the start of the title grab the item: a selected row keeps the whole selection.
        if (!isRowSelected (row))
            selectRowInternal (row, false, true, false);
        m_itemDragArmed = true;
        return;
    }

    if (!e.mods.isShiftDown())
    {
        // A plain press clears the selection first, so the row is then always unselected and gets
        // selected. With command held the others stay, and the press toggles this row alone.
        if (!e.mods.isCommandDown() && getNumSelectedRows() > 0)
            deselectAllRows();
        if (isRowSelected (row))
            deselectRow (row);
        else
            selectRowInternal (row, false, false, true);
        m_rangeDragArmed = true;
        return;
    }

    // Without a former anchor, or on the anchor itself, a shift press changes nothing. With anchor
    // 2 and a press on 6, rows 2 to 6 are selected and the anchor goes back to 2.
    if (previous != -1 && previous != row)
    {
        deselectAllRows();
        selectRangeOfRows (previous, row, true);
        m_anchorRow = previous; // further shift-presses extend from the same row
    }
}

void VTMediaItemsListBox::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || isIgnoredMouseEvent (e))
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();

    // No scrolling once the pointer has left the window and the files are awaited, since the rows
    // are no longer the target.
    if (!m_externalDragActive && position.x >= 0 && position.x <= getWidth())
        autoScrollFor (position);

    if (m_internalDragActive || m_externalDragActive)
        highlightDropTarget (position);

    if (m_rangeDragArmed)
    {
        const auto row = position.x >= 0 && position.x < getWidth() ? itemRowAt (position) : -1;
        if (row < 0)
            return;
        // The range is rebuilt from the anchor on each move, so it can shrink too: from anchor 3
        // to row 6 and back to 5 leaves 3 to 5. With command held the earlier selection stays and
        // the range is added to it. Off the rows the last range is kept.
        if (!e.mods.isCommandDown() && getNumSelectedRows() > 0)
            deselectAllRows();
        selectRangeOfRows (m_anchorRow, row, false);
        return;
    }

    // More than 5 pixels up or down start the drag; a sideways move alone does not, and a shorter
    // one still counts as a click. The selection is copied at this moment, and mouseUp() moves
    // that copy.
    if (m_itemDragArmed && std::abs (e.getDistanceFromDragStartY()) > 5)
    {
        m_itemDragArmed = false;
        m_draggedItems = getSelectedData();
        m_internalDragActive = true;
        m_dragCursorOwner = e.eventComponent;
        e.eventComponent->setMouseCursor (Cursors::copying());
        // The files that may leave are looked for at once, so that they are known by the time the pointer
        // leaves the window: thousands of them take longer than a frame.
        findDragOutFiles (m_draggedItems);
        return;
    }

    if (!m_internalDragActive)
        return;

    const auto onScreen = localPointToGlobal (position);
    auto* top = getTopLevelComponent();

    if (top != nullptr && top->getScreenBounds().contains (onScreen))
    {
        // Back inside before the files were known: the drag stays inside.
        m_externalDragActive = false;
        if (position.x < 0 || position.x >= getWidth())
            return;
        const auto row = itemRowAt (position);
        auto* source = row >= 0 ? dynamic_cast<VTMediaItemComponent*> (getComponentForRowNumber (row)) : nullptr;
        auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
        // mouseDrag() runs many times during one drag, so the test for an active drag keeps it
        // from starting twice. The row has to hold an item and the list needs a drag container
        // among its parents.
        if (source != nullptr && source->getData() != nullptr && container != nullptr && !container->isDragAndDropActive())
            container->startDragging (juce::var ("VTSoundListItem"), source, juce::ScaledImage(), false);
        return;
    }

    // The pointer left the window: the selected items' files become a system drag (only files that may
    // leave: existing regular files inside the user's folder), as soon as they are known.
    if (m_externalDragActive)
        return;
    m_externalDragActive = true;
    // A change of the selection or the model since the drag began makes the first search useless,
    // so the files are looked for again from the present selection.
    if (m_dragOutStale)
        findDragOutFiles (getSelectedData());
    startDragOutWhenReady();
}

void VTMediaItemsListBox::selectedRowsChanged (int)
{
    m_dragOutStale = true;
}

// Starts a new search and drops the result of the one before. Raising the number is what
// invalidates an older search that still runs: its answer carries the old number and is refused by
// dragOutFilesFound().
void VTMediaItemsListBox::findDragOutFiles (const juce::Array<VTMediaLibFile*>& items)
{
    m_dragOutStale = false;
    m_dragOutReady = false;
    m_dragOutFiles.clear();
    m_dragOutUris.clear();
    const auto search = ++m_dragOutSearch;

    // The items are the message thread's: only copies of their places go to the search, which makes their paths
    // (thousands take longer than a frame) and asks the file system alone.
    auto job = [self = juce::Component::SafePointer<VTMediaItemsListBox> (this), search, places = DragOutFiles::placesOf (items)]
    {
        auto files = DragOutFiles::keptOf (places);
        auto uris = FileSystemWatcher::fileUrisOf (files);
        juce::MessageManager::callAsync (
            [self, search, files = std::move (files), uris = std::move (uris)]() mutable
            {
                if (auto* list = self.getComponent())
                    list->dragOutFilesFound (search, std::move (files), std::move (uris));
            });
    };
    // If no thread can be started the job runs right here. Its answer is still posted as a
    // message, so it arrives after the caller has finished in both cases.
    if (m_runDragOutJob == nullptr || !m_runDragOutJob (job))
        job();
}

void VTMediaItemsListBox::dragOutFilesFound (int search, juce::StringArray files, juce::StringArray uris)
{
    // An answer is refused when a newer search has begun or the drag has ended; otherwise files of
    // an earlier selection could be dragged out.
    if (search != m_dragOutSearch || !m_internalDragActive)
        return;
    m_dragOutFiles = std::move (files);
    m_dragOutUris = std::move (uris);
    m_dragOutReady = true;
    startDragOutWhenReady();
}

// Called both when the pointer leaves the window and when the files are found; whichever comes
// second finds both flags set and starts the system drag.
void VTMediaItemsListBox::startDragOutWhenReady()
{
    if (!m_externalDragActive || !m_dragOutReady)
        return;

    // The button is still down (a release ends the wait), so the system drag can take the pointer over.
    const auto files = std::move (m_dragOutFiles);
    const auto uris = std::move (m_dragOutUris);
    // The lists were moved into locals first because this call clears the members. If no file may
    // leave, the system drag is skipped, but the inner drag ends all the same and the cursor is
    // put back.
    forgetDragOut();
    if (!files.isEmpty() && m_dragFilesOut != nullptr)
        m_dragFilesOut (files, uris);
    m_internalDragActive = false;
    // The picture of the rows is a child of the window, which shows the part of it that lies inside: left to
    // follow a pointer that the system drag now shows, it would stay behind at the window's edge.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
        container != nullptr && container->getNumCurrentDrags() == 1)
        container->setCurrentDragImage (juce::ScaledImage());
    if (auto* owner = m_dragCursorOwner.getComponent())
        owner->setMouseCursor (juce::MouseCursor::NormalCursor);
}

// Raising the number cancels a search that is still under way, as its answer no longer matches.
// The inner drag's own flag is left to the callers, which clear it themselves.
void VTMediaItemsListBox::forgetDragOut()
{
    ++m_dragOutSearch;
    m_dragOutReady = false;
    m_externalDragActive = false;
    m_dragOutStale = false;
    m_dragOutFiles.clear();
    m_dragOutUris.clear();
}

void VTMediaItemsListBox::mouseUp (const juce::MouseEvent& e)
{
    // The list's own events on its background also reach the base list box.
    if (e.eventComponent == this)
        VTListBox::mouseUp (e);

    if (isIgnoredMouseEvent (e))
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto inside = position.x >= 0 && position.x < getWidth();

    // Handles releases without a drop inside the list: plain clicks, right clicks, range drags and
    // an item drag that still waits for its files outside. A finished inner drag goes on below
    // this block.
    if (!m_internalDragActive || m_externalDragActive)
    {
        // Released outside before the files were known: no drag starts.
        if (auto* owner = m_dragCursorOwner.getComponent(); owner != nullptr && m_externalDragActive)
            owner->setMouseCursor (juce::MouseCursor::NormalCursor);
        forgetDragOut();
        m_draggedItems.clear();
        m_internalDragActive = false;
        m_rangeDragArmed = false;
        m_itemDragArmed = false;

        const auto row = inside ? itemRowAt (position) : -1;
        if ((e.mods.isRightButtonDown() || e.mods.isPopupMenu()) && row >= 0)
        {
            // A right click on an unselected row selects it alone; on a selected row the menu
            // applies to the whole selection.
            if (!isRowSelected (row))
                selectRowInternal (row, false, true, false);

            VTPopupMenu::Options options;
            const auto point = e.getScreenPosition();
            options.targetArea = { point.x, point.y, 0, 0 };
            options.arrowTarget = point;
            // The list may be deleted while the menu is open, so nothing after this call touches a
            // member.
            showPopupMenuFor (getSelectedData(), row, options);
        }
        return;
    }

    e.eventComponent->setMouseCursor (juce::MouseCursor::NormalCursor);

    const auto row = inside ? itemRowAt (position) : -1;
    // Null when the release is beside the list or on no item, and the drop then only ends the
    // drag.
    auto* folder = itemAt (row);
    if (folder != nullptr && folder->m_isFolder && !m_draggedItems.contains (folder))
    {
        // A folder among the dragged items would be moved into itself: such a drop moves nothing.
        if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
            manager->moveMediaContentItems (m_draggedItems, folder);
        // Moving items can shift the rows, so the folder's row is looked up again instead of
        // reusing the one under the pointer.
        const auto j = m_model != nullptr ? m_model->getIndexOf (folder) : -1;
        if (juce::isPositiveAndBelow (j, modelSize()))
            selectRowInternal (j, false, true, false);
    }

    forgetDragOut();
    m_draggedItems.clear();
    m_itemDragArmed = false;
    m_internalDragActive = false;
}

//==============================================================================
int VTMediaItemsListBox::menuFlagsFor (const MenuContext& c) noexcept
{
    using Menu = VTMediaFileContextMenu;
    int flags = 0;

    if (!c.isPackView)
    {
        if (!c.mayEdit)
            return c.fileOnDisk ? Menu::deleteFlag : 0;

        flags = Menu::deleteFlag;
        // Moving to a folder is offered in category 4 alone and only with the feature on, while an
        // editable item gets delete whatever the other conditions say.
        if (c.mediaCategory == 4 && c.moveToEnabled)
            flags |= Menu::moveToFlag;
        if (c.isFolderView)
            flags |= Menu::removeFromFolderFlag;
        if (c.editTagsEnabled)
            flags |= Menu::editTagsFlag;
        return flags;
    }

    // The pack type decides which removal is offered: a Collection gives it to everyone, the other
    // two need permissions above 0. For example, a Pack with permissions 0 and a file on disk that
    // may not be edited gives deleteFlag alone.
    switch (c.packType)
    {
    case (int)PackType::Pack:
        flags = c.permissions > 0 ? Menu::removeFromPackFlag : 0;
        break;
    case (int)PackType::Collection:
        flags = Menu::removeFromCollectionFlag;
        break;
    case (int)PackType::FactoryCollection:
        flags = c.permissions > 0 ? Menu::removeFromCollectionFlag : 0;
        break;
    default:
        break;
    }
    if (c.fileOnDisk)
        flags |= Menu::deleteFlag;
    if (c.mayEdit)
        flags |= Menu::editTagsFlag;
    return flags;
}

VTMediaItemsListBox::MenuContext VTMediaItemsListBox::menuContextFor (VTMediaLibFile& first)
{
    MenuContext c;
    c.isPackView = m_isPackView;
    // -1 stands for no pack.
    c.packType = m_pack != nullptr ? (int)m_pack->type : -1;
    // The same profile as the edit rules read.
    if (auto user = MediaLibManager::currentProfile())
        c.permissions = user->permissions.load();
    c.mayEdit = MediaLibManager::checkCreatorFilePermissions (&first);
    const auto file = first.getItemAsFile();
    // An item without a local path gives an empty file, which counts as not on disk.
    c.fileOnDisk = file.getFullPathName().isNotEmpty() && file.exists();
    c.mediaCategory = m_mediaCategory;
    c.isFolderView = m_isFolderView;
    c.moveToEnabled = getFeatureState (Feature::moveToOption) == FeatureState::enabled;
    c.editTagsEnabled = getFeatureState (Feature::editTags) == FeatureState::enabled;
    return c;
}

bool VTMediaItemsListBox::isBeingProcessed (const VTMediaLibFile& item) noexcept
{
    // Loaded once, so both comparisons see the same value even if another thread changes the
    // state. Anything other than Local or Remote counts as being processed.
    const auto state = item.m_fileState.load();
    return state != MediaFileState::Local && state != MediaFileState::Remote;
}

// Keeps the order and drops null items and those the user may not edit. The menu's flags come from
// the first item alone, so a mixed selection has to be filtered before folder moves, tag edits and
// syncs.
juce::Array<VTMediaLibFile*> VTMediaItemsListBox::editableItems (const juce::Array<VTMediaLibFile*>& items)
{
    juce::Array<VTMediaLibFile*> kept;
    for (auto* item : items)
        if (item != nullptr && MediaLibManager::checkCreatorFilePermissions (item))
            kept.add (item);
    return kept;
}

// Run after the menu has closed, when chosen items may have been deleted. Only addresses are
// compared and no item is read, and the order of the choice is kept, so the first item left
// becomes the leading one.
juce::Array<VTMediaLibFile*> VTMediaItemsListBox::itemsStillShown (const juce::Array<VTMediaLibFile*>& items)
{
    juce::Array<VTMediaLibFile*> kept;
    if (m_model == nullptr)
        return kept;

    std::set<VTMediaLibFile*> shown;
    {
        // The lock covers the whole walk, so that the size and the items belong to the same state
        // of the model.
        const juce::ScopedLock lock (m_model->getLock());
        for (int i = 0; i < m_model->size(); ++i)
            shown.insert (m_model->getDataPointer (i));
    }
    for (auto* item : items)
        if (item != nullptr && shown.count (item) > 0)
            kept.add (item);
    return kept;
}

void VTMediaItemsListBox::showPopupMenuFor (const juce::Array<VTMediaLibFile*>& items, int row, VTPopupMenu::Options options)
{
    // The menu runs a nested loop in which the model may change or the list go: work on a copy.
    const auto chosenItems = items;
    auto* first = chosenItems.isEmpty() ? nullptr : chosenItems.getFirst();
    if (first == nullptr || getComponentForRowNumber (row) == nullptr)
        return;

    // Only the first item is tested; while it is being processed an alert takes the place of the
    // menu.
    if (isBeingProcessed (*first))
    {
        if (m_showAlert != nullptr)
            m_showAlert (busyAlert);
        return;
    }

    // The first item stands for the whole selection: its permissions and its file decide the
    // entries.
    VTMediaFileContextMenu menu (first, menuFlagsFor (menuContextFor (*first)), 1.0f);
    options.minWidth = 200;
    options.maxHeight = 400;
    options.maxColumns = 1;
    options.standardItemHeight = 35;
    options.withArrow = true;
    options.shadowInset = true;
    options.resultReceiver = &menu;

    juce::Component::SafePointer<VTMediaItemsListBox> self (this);
    // With no menu action set the id is 0. The group is read from the menu object only after it
    // has closed, as the choice is written there.
    const auto id = m_runMenu != nullptr ? m_runMenu (menu, options) : 0;
    const auto group = menu.groupId;

    // Tested before any member is used, since the nested loop may have deleted the list.
    if (self == nullptr)
        return;
    const auto stillShown = itemsStillShown (chosenItems);
    if (!stillShown.isEmpty())
        performMenuChoice (stillShown, id, group);
}

void VTMediaItemsListBox::performMenuChoice (const juce::Array<VTMediaLibFile*>& chosen, int id, int group)
{
    auto items = chosen;
    auto* first = items.isEmpty() ? nullptr : items.getFirst();
    if (first == nullptr)
        return;

    // With a group the id is that of the chosen pack, collection or folder and not a menu command,
    // so it must not reach the switch below, where the same number could mean something else.
    if (group != 0)
    {
        VTLogger::writeToLog ("VTPopupMenu GROUP selected: " + juce::String (group), LogLevel::Info);
        switch (group)
        {
        case VTMediaFileContextMenu::packGroup:
            MediaLibHelper::addToPack (items, SoundPackId { id, PackType::Pack });
            break;
        case VTMediaFileContextMenu::collectionGroup:
            MediaLibHelper::addToPack (items, SoundPackId { id, PackType::Collection });
            break;
        case VTMediaFileContextMenu::folderGroup:
            if (auto mine = editableItems (items); !mine.isEmpty())
                MediaLibHelper::moveToFolder (mine, id);
            break;
        default:
            break;
        }
        return;
    }

    auto* manager = MediaLibManager::getInstanceWithoutCreating();

    switch (id)
    {
    case VTMediaFileContextMenu::editId:
        // Only the folder's owner gets "Edit"; the choice is checked again here.
        if (first->m_isFolder && MediaLibManager::checkCreatorFilePermissions (first))
        {
            auto* dialog = new VTCreateFolderDialog();
            dialog->setInfo (first, nullptr, nullptr, nullptr);
            MediaLibHelper::showDialog (dialog, this);
        }
        break;
    case VTMediaFileContextMenu::downloadId:
        MediaLibHelper::downloadFiles (items);
        break;
    case VTMediaFileContextMenu::likeId:
        MediaLibHelper::performFavourite (items);
        break;
    case VTMediaFileContextMenu::deleteId:
        MediaLibHelper::deleteFiles (items);
        break;
    case VTMediaFileContextMenu::editTagsId:
        // The first item has to be local or have a positive id; the panel then gets only the items
        // that the user may edit.
        if ((first->m_local || first->m_id > 0) && m_headerBar != nullptr)
            if (auto mine = editableItems (items); !mine.isEmpty())
                m_headerBar->showTagsPanelDialog (mine);
        break;
    case VTMediaFileContextMenu::addToNewCollectionId:
        MediaLibHelper::addToNewPack (items, this);
        break;
    case VTMediaFileContextMenu::showInFolderId:
        if (const auto file = first->getItemAsFile(); file.getFullPathName().isNotEmpty() && m_revealFile != nullptr)
            m_revealFile (file);
        break;
    case VTMediaFileContextMenu::removeFromPackId:
        MediaLibHelper::removeFromPack (items, m_pack);
        break;
    case VTMediaFileContextMenu::removeFromFolderId:
        // The items go one level up, to the folder that holds the first item's folder: an item in
        // B, where B lies in A, moves to A. When the first item's folder has no parent, nothing
        // happens.
        if (auto* parent = first->getParent(); parent != nullptr && parent->getParent() != nullptr && manager != nullptr)
            if (auto mine = editableItems (items); !mine.isEmpty())
                manager->moveMediaContentItems (mine, parent->getParent());
        break;
    case VTMediaFileContextMenu::syncId:
        if (manager != nullptr)
            if (auto mine = editableItems (items); !mine.isEmpty())
                manager->syncFolders (mine, !first->m_synced);
        break;
    case VTMediaFileContextMenu::uploadId:
        MediaLibHelper::uploadFiles (items);
        break;
    default:
        break;
    }
}

void VTMediaItemsListBox::paint (juce::Graphics& g)
{
    g.fillAll (theme().getDefaultGridViewBackgroundColour());
}

void VTMediaItemsListBox::resized()
{
    VTListBox::resized();
    // The inset is kept free at the bottom; a list lower than the inset gives a height of 0
    // instead of a negative one.
    m_emptyScreen->setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - m_emptyScreenBottomInset));
}
