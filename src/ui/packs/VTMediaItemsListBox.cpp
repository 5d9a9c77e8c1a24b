#include "ui/packs/VTMediaItemsListBox.h"

#include "app/MediaLibHelper.h"
#include "core/VTIcomoonIcons.h"
#include "model/MediaLibListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/packs/VTMediaItemPlaceHolder.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/widgets/MediaItemPlaceHolder.h"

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
    const auto character = key.getTextCharacter();
    return character >= ' ' && character != 127 && !juce::CharacterFunctions::isWhitespace (character);
}
} // namespace

const juce::String VTMediaItemsListBox::EMPTY_MESSAGE { "There are no items to show in this view" };
const juce::String VTMediaItemsListBox::NO_ITEM_MESSAGE { "No result has been found for" };

VTMediaItemsListBox::VTMediaItemsListBox (VTSoundLibraryHeaderBar* headerBar)
    : VTListBox (juce::String()), m_headerBar (headerBar)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_emptyScreen = std::make_unique<VTViewForEmptyScreenComponent>();
    m_emptyScreen->setAlwaysOnTop (true);
    m_emptyScreen->m_button->setVisible (false);
    m_emptyScreen->setInterceptsMouseClicks (false, false);
    m_emptyScreen->m_loadingAnimation->setVisible (true);
    addAndMakeVisible (*m_emptyScreen);

    setRowHeight (rowHeight);
    setScrollStep (8);
    updateContent();

    m_placeholderAnimator = std::make_unique<PlaceHolderAnimatingController> (20);
    setModel (this);
    setMultipleSelectionEnabled (true);
    addKeyListener (this);
    // The rows and the viewport cover the list: the pointer entering any of them counts as entering the list.
    m_enterListener.onEnter = [this] { takeKeysOnEnter(); };
    addMouseListener (&m_enterListener, true);
    applyColours();
    setOpaque (false);
    setBufferedToImage (true); // the framework's standard cached image
}

VTMediaItemsListBox::~VTMediaItemsListBox()
{
    // A model that outlives the list must never call it again.
    if (m_model != nullptr)
        m_model->removeListener (this);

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
    if (model == nullptr)
        return;

    if (m_model != nullptr)
        m_model->removeListener (this);

    m_model = model;
    updateEmptyScreen();
    m_model->addListener (this);
    updateContent();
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

void VTMediaItemsListBox::notifyPlaySoundClicked (VTMediaLibFile* item, bool restart)
{
    for (int i = m_listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        m_listeners.getUnchecked (i)->playSoundClicked (item, this, restart);
    }
}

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
    return m_model != nullptr ? juce::jmax (0, m_model->size()) : 0;
}

VTMediaLibFile* VTMediaItemsListBox::itemAt (int row)
{
    return m_model != nullptr && juce::isPositiveAndBelow (row, modelSize()) ? m_model->getDataPointer (row) : nullptr;
}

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
        for (auto row = range.getStart(); row < juce::jmin (range.getEnd(), size); ++row)
            if (auto* item = itemAt (row))
                items.add (item);
    }
    return items;
}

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
    if (auto* component = dynamic_cast<VTMediaItemComponent*> (getComponentForRowNumber (row)))
        component->setKeyPressed (true);
}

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
    const auto loading = m_model != nullptr && m_model->isLoading();
    const auto size = modelSize();

    if (size < 1 && !loading)
    {
        juce::String filter;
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
    return m_model != nullptr ? modelSize() + m_placeholderRows : 0;
}

void VTMediaItemsListBox::paintListBoxItem (int row, juce::Graphics& g, int, int, bool rowIsSelected)
{
    const auto& colours = theme();
    const auto colour = rowIsSelected && row < modelSize() ? colours.getSoundItemHighlightedBackgroundColour()
                                                           : colours.getSoundItemBackgroundColour();
    if (!colour.isTransparent())
        g.fillAll (colour);
}

void VTMediaItemsListBox::dropComponent (juce::Component* component)
{
    if (auto* placeholder = dynamic_cast<VTMediaItemPlaceHolder*> (component))
        placeholder->setController (nullptr);
    delete component;
}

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
        if (placeholder->getController() != m_placeholderAnimator.get())
        {
            placeholder->setController (m_placeholderAnimator.get());
            placeholder->m_currentFrame = m_placeholderAnimator->getCurrentFrame();
        }
        placeholder->m_showThumbnail = parts.thumbnail;
        placeholder->m_showPopularity = parts.popularity;
        placeholder->m_showCloudState = parts.cloudState;
        placeholder->m_showCreator = parts.creator;
        placeholder->resized();
        return placeholder;
    }

    auto* item = m_model->getDataPointer (row);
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
        component->addMouseListener (this, false);
    }

    component->setData (item, isRowSelected);
    component->setMediaItemTypeView (getTypeView());
    component->setPlaying (component->isSamplePlaying());
    return component;
}

void VTMediaItemsListBox::itemRemoved (int)
{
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
        if (item == nullptr || juce::CharacterFunctions::toLowerCase (item->m_title[0]) != wanted)
            continue;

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

bool VTMediaItemsListBox::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (!isVisible())
        return false;

    const auto size = modelSize();
    const auto first = firstSelectedRow();
    const auto code = key.getKeyCode();

    if (key.getModifiers().isCommandDown())
    {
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
        if (auto* item = itemAt (first))
            notifyPlaySoundClicked (item, true);
        preloadItems (first);
        return true;
    }

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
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
        if (first < 1 || first > size)
            return false;
        setKeyPressedOnRow (first - 1);
        selectRowInternal (first - 1, false, true, false);
        return true;
    }

    if (code == juce::KeyPress::rightKey)
    {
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
bool VTMediaItemsListBox::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void VTMediaItemsListBox::filesDropped (const juce::StringArray&, int, int)
{
}
void VTMediaItemsListBox::fileDragEnter (const juce::StringArray&, int, int)
{
}
void VTMediaItemsListBox::fileDragMove (const juce::StringArray&, int, int)
{
}

//==============================================================================
void VTMediaItemsListBox::mouseEnter (const juce::MouseEvent&)
{
    takeKeysOnEnter();
}

void VTMediaItemsListBox::takeKeysOnEnter()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == this || isParentOf (focused))
        return;
    // Typing in a text field goes on to that field while the pointer crosses the list.
    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
        return;
    grabKeyboardFocus();
}

void VTMediaItemsListBox::mouseDown (const juce::MouseEvent&)
{
}

void VTMediaItemsListBox::mouseDrag (const juce::MouseEvent&)
{
}

void VTMediaItemsListBox::mouseUp (const juce::MouseEvent& e)
{
    // The rows report their own events here too (the list listens to them); only the list's own are a click on
    // its background.
    if (e.eventComponent == this)
        VTListBox::mouseUp (e);
}

void VTMediaItemsListBox::showPopupMenuFor (const juce::Array<VTMediaLibFile*>& items, int row, VTPopupMenu::Options options)
{
    if (items.isEmpty() || items.getFirst() == nullptr || getComponentForRowNumber (row) == nullptr)
        return;

    VTMediaFileContextMenu menu (items.getFirst(), 0, 1.0f);
    options.resultReceiver = &menu;
    menu.showMenu (options);
}

void VTMediaItemsListBox::paint (juce::Graphics& g)
{
    g.fillAll (theme().getDefaultGridViewBackgroundColour());
}

void VTMediaItemsListBox::resized()
{
    VTListBox::resized();
    m_emptyScreen->setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - m_emptyScreenBottomInset));
}
