/*
 * Runs the bar above the sound library: title and logo, search fields, list and grid buttons, a
 * box of sort orders and filters, and buttons that open tag panels in a call-out. The checked
 * items of the sort box are the central state: the reported filter and sort are computed from
 * them, and the Local and Cloud buttons mirror two of them through m_localCloudState. Code that
 * changes items silently must therefore bring the buttons back in step afterwards. Changes reach
 * the owner through the search listeners and the separately set filter, sort and view-mode
 * listeners. The sort box and the search fields can sit in another parent for a while, so layout
 * and destruction look at the parent first.
 */
#include "ui/tags/VTSoundLibraryHeaderBar.h"

#include "BinaryData.h"
#include "app/MediaLibHelper.h"
#include "app/VantrelleClientApplication.h"
#include "core/FeatureManager.h"
#include "core/VTLogger.h"
#include "core/VTXml.h"
#include "library/MediaLibManager.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/lookandfeel/VTButtonRow.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTagsPanelDialog.h"
#include "ui/tags/VTTagsPanelEditor.h"
#include "ui/tags/VTTempoAndKeyPanel.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <set>

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

VTIcomoonIcons::ICON glyph (int codePoint)
{
    return static_cast<VTIcomoonIcons::ICON> (codePoint);
}

bool featureEnabled (Feature feature)
{
    // JUCE shares one FeatureManager among such pointers, creating it when none exists and
    // deleting it with the last of them.
    const juce::SharedResourcePointer<FeatureManager> features;
    return features->checkFeature (feature, FeatureState::enabled);
}

/** The connectivity checker's state; a process without a checker counts as online. */
bool isOnlineNow()
{
    auto* checker = OnlineChecker::getInstanceWithoutCreating();
    return checker == nullptr || checker->isOnline();
}

/** The maker's mark: white paths at night, black by day. */
std::unique_ptr<juce::Drawable> readLogoImage()
{
    auto xml = VTXml::parse (juce::String::fromUTF8 (BinaryData::VantrelleLogo_svg, BinaryData::VantrelleLogo_svgSize));
    if (xml == nullptr)
        return nullptr;

    // The iterator covers direct children of the root, so a path nested in a group would keep its
    // own colour.
    if (theme().getKind() != UIModel::VTAppColourTheme::Night)
        for (auto* path : xml->getChildWithTagNameIterator ("path"))
            path->setAttribute ("fill", "#000000");

    return juce::Drawable::createFromSVG (*xml);
}

std::unique_ptr<VTIconWithTextToggleButton> filterButton (const juce::String& name, const juce::String& text)
{
    auto button
        = std::make_unique<VTIconWithTextToggleButton> (name, glyph (0xE98B), 16.0f, text, VTIconWithTextLookAndFeel::TEXT_LEFT);
    // Shows while the button is toggled on, which displayPanel does for as long as the button's
    // panel is open.
    button->getIconWithTextLookAndFeel().m_toggledIcon = glyph (0xE98A);
    return button;
}

/** The button's nominal width, or the least width in which its glyph and text sit apart, when that is more. */
int widthFor (VTIconWithTextButtonBase<juce::ToggleButton>& button, int nominal)
{
    return juce::jmax (nominal, button.getIconWithTextLookAndFeel().getWidthHolding (button.getButtonText(), 4));
}

/** Places a slot of width w at the right end of the free span of width f starting at x0. */
int slotX (int x0, int f, int w)
{
    const auto taken = juce::jmin (f, w);
    return x0 + f - taken - (w - taken) / 2;
}
} // namespace

VTSoundLibraryHeaderBar::VTSoundLibraryHeaderBar (juce::PropertiesFile* settings, VTSamplesTab* samplesTab, int barHeight)
    : m_samplesTab (samplesTab), m_properties (settings), m_barHeight (barHeight)
{
    setName ("VTSoundLibraryHeaderBar");
    UIModel::VTUIModel::getInstance()->addListener (this);
    setLookAndFeel (&m_lookAndFeel);

    m_titleLabel = std::make_unique<juce::Label> ("titleLabel", "Factory");
    m_titleLabel->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (32.0f));
    m_titleLabel->setJustificationType (juce::Justification::centredLeft);
    m_titleLabel->setBorderSize ({});
    addAndMakeVisible (*m_titleLabel);

    m_logoButton = std::make_unique<juce::DrawableButton> ("btnVantrelleLogo", juce::DrawableButton::ImageFitted);
    m_logoButton->setButtonText ("Logo");
    m_logoButton->addListener (this);
    addChildComponent (*m_logoButton);

    m_loadingAnimation = std::make_unique<LoadingAnimating> (25, 25);
    m_loadingAnimation->setUseLogoColour (true);
    addChildComponent (*m_loadingAnimation);

    m_listSearchBar = std::make_unique<VTSearchBar>();
    m_listSearchBar->setName ("activeSearchListView");
    m_gridSearchBar = std::make_unique<VTSearchBar>();
    m_gridSearchBar->setName ("activeSearchGridView");
    m_listSearchBar->getTextEditor()->addListener (this);
    m_gridSearchBar->getTextEditor()->addListener (this);
    addChildComponent (*m_listSearchBar);
    addAndMakeVisible (*m_gridSearchBar);
    m_activeSearchBar = m_gridSearchBar.get();

    m_listViewButton = std::make_unique<VTIconWithTextToggleButton> ("listViewButton", glyph (0xE91C), 24.0f, juce::String(),
                                                                     VTIconWithTextLookAndFeel::TEXT_RIGHT);
    m_gridViewButton = std::make_unique<VTIconWithTextToggleButton> ("gridViewButton", glyph (0xE922), 24.0f, juce::String(),
                                                                     VTIconWithTextLookAndFeel::TEXT_RIGHT);
    for (auto* b : { m_listViewButton.get(), m_gridViewButton.get() })
    {
        b->addListener (this);
        b->setRadioGroupId (1);
        addAndMakeVisible (*b);
    }
    m_listViewButton->setToggleState (true, juce::dontSendNotification);

    m_localButton = std::make_unique<VTIconWithTextToggleButton> ("localImageButton", glyph (0xE9CB), 24.0f, "Local",
                                                                  VTIconWithTextLookAndFeel::TEXT_RIGHT);
    m_cloudButton = std::make_unique<VTIconWithTextToggleButton> ("cloudImageButton", glyph (0xE948), 21.0f, "Cloud",
                                                                  VTIconWithTextLookAndFeel::TEXT_RIGHT);
    for (auto* b : { m_localButton.get(), m_cloudButton.get() })
    {
        b->addListener (this);
        // A JUCE radio button stays on when it is clicked again. buttonClicked relies on
        // m_localCloudState to notice the second click and switch the filter off.
        b->setRadioGroupId (1234);
        addChildComponent (*b);
    }

    m_sortButton = std::make_unique<VTIconWithTextButton> ("sortButton", glyph (0xE9F9), 20.0f, "Sort",
                                                           VTIconWithTextLookAndFeel::TEXT_RIGHT);
    m_sortButton->addListener (this);
    addChildComponent (*m_sortButton);

    m_sortByComboBox = std::make_unique<VTMulticheckedComboBox> ("sortByComboBox");
    auto& sort = *m_sortByComboBox;
    // The third argument is the group. Group -1 holds the sort orders, of which
    // ensureOneSortChecked leaves one checked; the other groups are filters. getSelectedListItem
    // joins the ids with a bitwise or, so a new id must not share bits with another.
    sort.addItem ("Local only", localOnly, 1);
    sort.addItem ("Cloud only", cloudOnly, 1);
    sort.addSeparator();
    sort.addItem ("Name", sortName, -1);
    sort.addItem ("Recent", sortRecent, -1);
    sort.setTextWhenNothingSelected ("Recent");
    if (auto* recent = sort.getItemForId (sortRecent))
        recent->isChecked = true;
    sort.addItem ("Size", sortSize, -1);
    sort.addListener (this);
    addAndMakeVisible (sort);

    // Has to come after the Local and Cloud buttons are made, because restoring ends in
    // updateLocalCloudFilters, which sets their toggle states.
    if (m_properties != nullptr)
        restoreSortingOption();

    // Made before the panels, which take their list models from it.
    m_tagsFiltersManager = std::make_unique<VTTagsFiltersManager> (m_properties);
    m_typePanel = std::make_unique<VTSplittedTagsPanel> (VTTagsFiltersManager::getCategoryTitle (VTTagsFiltersManager::Type),
                                                         m_tagsFiltersManager->getTagsListboxModel (VTTagsFiltersManager::Type),
                                                         true, m_properties);
    m_moodPanel = std::make_unique<VTSplittedTagsPanel> (VTTagsFiltersManager::getCategoryTitle (VTTagsFiltersManager::Mood),
                                                         m_tagsFiltersManager->getTagsListboxModel (VTTagsFiltersManager::Mood),
                                                         false, m_properties);
    m_genrePanel = std::make_unique<VTSplittedTagsPanel> (VTTagsFiltersManager::getCategoryTitle (VTTagsFiltersManager::Genre),
                                                          m_tagsFiltersManager->getTagsListboxModel (VTTagsFiltersManager::Genre),
                                                          true, m_properties);

    m_typeTagsButton = filterButton ("typeTagsButton", "Type");
    m_moodTagsButton = filterButton ("moodTagsButton", "Mood");
    m_genreTagsButton = filterButton ("genreTagsButton", "Genre");
    m_tempoKeyButton = filterButton ("tempoKeyButton", "Tempo & Key");
    for (auto* b : { m_typeTagsButton.get(), m_moodTagsButton.get(), m_genreTagsButton.get(), m_tempoKeyButton.get() })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    // A nominal width can be too narrow for a text at its full size: each group of buttons shares the smallest font
    // that any of its texts needed to sit beside its glyph in its button's width, so that every place stays.
    const auto fitGroup = [] (std::initializer_list<std::pair<juce::Button*, int>> group)
    {
        // Starts as the upper limit and drops to the smallest height found. If the four texts fit
        // at 16.5, 15, 16.5 and 14, all four get 14; this takes a second loop, as the smallest is
        // known only after the first.
        float shared = 16.5f;
        for (const auto& [button, width] : group)
        {
            // The cast to a reference throws std::bad_cast when a button has another
            // look-and-feel, so only icon-with-text buttons may join a group.
            auto& look = dynamic_cast<VTIconWithTextLookAndFeel&> (button->getLookAndFeel());
            look.fitFontToWidth ({ button->getButtonText() }, width);
            shared = juce::jmin (shared, look.m_font.getHeight());
        }
        for (const auto& [button, width] : group)
        {
            auto& look = dynamic_cast<VTIconWithTextLookAndFeel&> (button->getLookAndFeel());
            look.m_font = look.m_font.withHeight (shared);
        }
    };
    fitGroup ({ { m_typeTagsButton.get(), 51 }, { m_moodTagsButton.get(), 55 }, { m_genreTagsButton.get(), 59 },
                { m_tempoKeyButton.get(), 102 } });
    fitGroup ({ { m_localButton.get(), 60 }, { m_cloudButton.get(), 66 } });
    fitGroup ({ { m_sortButton.get(), 48 } });
    // Remembers the fitted heights because the layout without logo can shrink the texts further;
    // resized starts from these values again. The sort button is not part of that row and needs no
    // entry.
    for (auto* b : { m_typeTagsButton.get(), m_moodTagsButton.get(), m_genreTagsButton.get(), m_tempoKeyButton.get(),
                     m_localButton.get(), m_cloudButton.get() })
        m_nominalFontHeights[b] = b->getIconWithTextLookAndFeel().m_font.getHeight();

    updateColours();
    // No filters listener is set yet, so this first call brings the items and buttons in line with
    // the connection without telling an owner.
    onlineStateChanged (isOnlineNow());
    if (auto* checker = OnlineChecker::getInstanceWithoutCreating())
        checker->addListener (this);

    if (m_properties != nullptr)
    {
        // Read straight into the field: setMainType would toggle the value, save it again and
        // start the timer. The strings must match those of mainTypeName, including the singular
        // "Instrument"; anything else means no main type.
        const auto stored = m_properties->getValue ("MainTypeFilter");
        m_mainType = stored == "Loops" ? MediaMainType::Loops
            : stored == "OneShots"     ? MediaMainType::OneShots
            : stored == "Instrument"   ? MediaMainType::Instruments
                                       : MediaMainType::None;
    }

    // Comes last because it runs setMediaType and resized, which touch nearly all the children
    // made above.
    updateFeaturesState();
}

VTSoundLibraryHeaderBar::~VTSoundLibraryHeaderBar()
{
    // The call-out's panel shows the filters manager's models: it goes first.
    m_callOutBox.reset();
    // Prevents a pending main type change from being reported to the filters listener during
    // teardown.
    stopTimer();

    // The variants that do not create are used so that a bar closed late in shutdown does not
    // bring these singletons back to life.
    OnlineChecker::removeListenerWithoutCreating (this);
    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);

    if (m_sortByListener != nullptr)
        m_sortByComboBox->removeListener (m_sortByListener);
    m_sortByComboBox->removeListener (this);
    if (m_filtersListener != nullptr)
        m_tagsFiltersManager->removeListener (m_filtersListener);

    for (juce::Button* b :
         { (juce::Button*)m_logoButton.get(), (juce::Button*)m_listViewButton.get(), (juce::Button*)m_gridViewButton.get(),
           (juce::Button*)m_localButton.get(), (juce::Button*)m_cloudButton.get(), (juce::Button*)m_sortButton.get(),
           (juce::Button*)m_typeTagsButton.get(), (juce::Button*)m_moodTagsButton.get(), (juce::Button*)m_genreTagsButton.get(),
           (juce::Button*)m_tempoKeyButton.get() })
        b->removeListener (this);
    if (m_viewModeListener != nullptr)
    {
        m_listViewButton->removeListener (m_viewModeListener);
        m_gridViewButton->removeListener (m_viewModeListener);
    }

    m_listSearchBar->getTextEditor()->removeListener (this);
    m_gridSearchBar->getTextEditor()->removeListener (this);

    // A borrower may still hold a search field or the sort box as its child: take them from whatever parent
    // they have.
    for (juce::Component* c : { (juce::Component*)m_listSearchBar.get(), (juce::Component*)m_gridSearchBar.get(),
                                (juce::Component*)m_sortByComboBox.get() })
        if (auto* parent = c->getParentComponent())
            parent->removeChildComponent (c);

    // JUCE requires a look-and-feel to be let go before it is destroyed, and m_lookAndFeel is a
    // member that dies ahead of the Component base.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VTSoundLibraryHeaderBar::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.add (listener);
}

void VTSoundLibraryHeaderBar::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

// There is one slot: a new listener replaces the old, and null clears it. The bar also calls this
// listener directly, from timerCallback and onlineStateChanged, so the owner must clear it before
// the listener is destroyed.
void VTSoundLibraryHeaderBar::setFiltersListener (VTTagsFiltersManager::Listener* listener)
{
    if (m_filtersListener != nullptr)
        m_tagsFiltersManager->removeListener (m_filtersListener);
    m_filtersListener = listener;
    if (m_filtersListener != nullptr)
        m_tagsFiltersManager->addListener (m_filtersListener);
}

void VTSoundLibraryHeaderBar::setSortByListener (VTMulticheckedComboBox::Listener* listener)
{
    if (m_sortByListener != nullptr)
        m_sortByComboBox->removeListener (m_sortByListener);
    m_sortByListener = listener;
    if (m_sortByListener != nullptr)
        m_sortByComboBox->addListener (m_sortByListener);
}

// The same listener goes on both view buttons and replaces the previous one. The bar takes no
// action of its own on those clicks, so switching the view is left to this listener, which then
// calls back into setGridView.
void VTSoundLibraryHeaderBar::setViewModeListener (juce::Button::Listener* listener)
{
    if (m_viewModeListener != nullptr)
    {
        m_listViewButton->removeListener (m_viewModeListener);
        m_gridViewButton->removeListener (m_viewModeListener);
    }
    m_viewModeListener = listener;
    if (m_viewModeListener != nullptr)
    {
        m_listViewButton->addListener (m_viewModeListener);
        m_gridViewButton->addListener (m_viewModeListener);
    }
}

void VTSoundLibraryHeaderBar::setShowLogoAndTitle (bool show)
{
    // Also selects which of the two layouts resized uses and which separators paint draws.
    m_showLogoAndTitle = show;
    m_logoButton->setVisible (show);
    m_titleLabel->setVisible (show);
    // setLoading does nothing while the title is hidden, so an animation left running here could
    // not be switched off by it.
    if (!show)
        m_loadingAnimation->setVisible (false);
    resized();
}

// Sets the toggles without notification, so the view-mode listener can call this from its own
// click handler without being called again. Text typed in one search field is not copied to the
// other; getActiveSearchText reads the field chosen here.
void VTSoundLibraryHeaderBar::setGridView (bool grid)
{
    m_gridSearchBar->setVisible (grid);
    m_listSearchBar->setVisible (!grid);
    m_activeSearchBar = grid ? m_gridSearchBar.get() : m_listSearchBar.get();
    m_gridViewButton->setToggleState (grid, juce::dontSendNotification);
    m_listViewButton->setToggleState (!grid, juce::dontSendNotification);
}

void VTSoundLibraryHeaderBar::setLoading (bool loading)
{
    // Without this, the end of a load would make the logo visible in a bar that is meant to have
    // none.
    if (!m_titleLabel->isVisible())
        return;
    m_loadingAnimation->setVisible (loading);
    m_logoButton->setVisible (!loading);
}

void VTSoundLibraryHeaderBar::setTitle (const juce::String& title)
{
    m_titleLabel->setText (title, juce::dontSendNotification);
    // In the layout with logo, the filter buttons and the search field get the room the title
    // leaves, so a new text moves them.
    resized();
}

juce::String VTSoundLibraryHeaderBar::getActiveSearchText() const
{
    return m_activeSearchBar != nullptr ? m_activeSearchBar->getTextEditor()->getText() : juce::String();
}

//==============================================================================
void VTSoundLibraryHeaderBar::uncheckAll()
{
    auto& sort = *m_sortByComboBox;
    for (int i = 0; i < sort.getNumItems(); ++i)
        if (auto* item = sort.getItemForIndex (i))
            item->isChecked = false;
}

// Writes to the item directly, so comboBoxChanged does not run and nothing is saved. It flips the
// item rather than setting it, which is why callers run uncheckAll first: the same id given twice
// would end up unchecked. An id of 0, an id the box does not hold, or a disabled item with
// onlyEnabled gives false.
bool VTSoundLibraryHeaderBar::toggleSilently (int id, bool onlyEnabled)
{
    auto* item = id != 0 ? m_sortByComboBox->getItemForId (id) : nullptr;
    if (item == nullptr || (onlyEnabled && !item->isEnabled))
        return false;

    item->isChecked = !item->isChecked;
    // For a sort order the label follows the item, and ensureOneSortChecked later takes the label
    // as the order to keep.
    if (item->groupId == -1)
        m_sortByComboBox->setTextWhenNothingSelected (item->text);
    return true;
}

// Brings the sort orders back to exactly one checked item. With Name and Size both checked and the
// label reading "Size", Size stays and Name goes. With none checked, Recent is taken, provided the
// box holds it. Items of other groups are not touched.
void VTSoundLibraryHeaderBar::ensureOneSortChecked (const juce::String& preferred)
{
    auto& sort = *m_sortByComboBox;
    juce::Array<VTMulticheckedComboBox::ItemInfo*> checked;
    for (int i = 0; i < sort.getNumItems(); ++i)
        if (auto* item = sort.getItemForIndex (i); item != nullptr && item->groupId == -1 && item->isChecked)
            checked.add (item);

    if (checked.size() == 1)
        return;

    // Several sorts checked by toggles: the one the label names stays, the others go.
    if (checked.size() > 1)
    {
        // The last checked item is the fallback for when no checked item has the wanted text, for
        // example because that order was removed from the box.
        auto* kept = checked.getLast();
        const auto wanted = preferred.isNotEmpty() ? preferred : sort.getTextWhenNothingSelected();
        for (auto* item : checked)
            if (item->text == wanted)
                kept = item;
        for (auto* item : checked)
            item->isChecked = item == kept;
        sort.setTextWhenNothingSelected (kept->text);
        return;
    }

    if (auto* recent = sort.getItemForId (sortRecent))
    {
        recent->isChecked = true;
        sort.setTextWhenNothingSelected (recent->text);
    }
}

void VTSoundLibraryHeaderBar::restoreSortingOption()
{
    auto& sort = *m_sortByComboBox;
    uncheckAll();
    // With all items unchecked, saveSortingOption returns before it writes, so this notification
    // cannot overwrite the stored options that are read next.
    sort.notifyChangeNow();

    if (auto xml = m_properties->getXmlValue ("SortingOptions"))
    {
        for (auto* child : xml->getChildIterator())
        {
            // Text that is not a number gives 0 and is handled like an id the box does not hold:
            // Recent is toggled in its place.
            const auto id = child->getAllSubText().trimStart().getIntValue();
            auto* item = id != 0 ? sort.getItemForId (id) : nullptr;
            if (item != nullptr && item->isEnabled)
                sort.toggleItemById (id);
            else
                sort.toggleItemById (sortRecent);
        }
    }

    updateLocalCloudFilters();
}

// While the box is lent out, choices made in it are not stored. An empty selection is not stored
// either, so the last saved one stays in the settings.
void VTSoundLibraryHeaderBar::saveSortingOption()
{
    if (m_sortByLent || m_properties == nullptr)
        return;

    auto ids = m_sortByComboBox->getSelectedIds();
    // Offline, Local only is checked by the connectivity and Cloud only cannot be had: neither is the user's
    // choice, and a start made offline must not keep the library filtered once the service is back.
    if (m_offline)
    {
        ids.removeAllInstancesOf (localOnly);
        ids.removeAllInstancesOf (cloudOnly);
    }
    if (ids.isEmpty())
        return;

    // One SelectedId child is written for each checked id, which is the form restoreSortingOption
    // reads back.
    juce::XmlElement sorting ("Sorting");
    for (auto id : ids)
        sorting.createNewChildElement ("SelectedId")->addTextElement (juce::String (id));
    m_properties->setValue ("SortingOptions", &sorting);
    // Writes the settings file at once instead of waiting for a later save.
    m_properties->save();
}

// Copies the two checked items to the buttons without notification. m_localCloudState becomes 0
// for neither, 2 for Local and 3 for Cloud. If both items are checked, Cloud is applied last and
// wins, both in the radio group and in the state.
void VTSoundLibraryHeaderBar::updateLocalCloudFilters()
{
    const auto ids = m_sortByComboBox->getSelectedIds();
    m_localCloudState = 0;
    const bool local = ids.contains (localOnly);
    const bool cloud = ids.contains (cloudOnly);
    m_localButton->setToggleState (local, juce::dontSendNotification);
    m_cloudButton->setToggleState (cloud, juce::dontSendNotification);
    if (local)
        m_localCloudState = 2;
    if (cloud)
        m_localCloudState = 3;
}

void VTSoundLibraryHeaderBar::setMediaType (MediaType type)
{
    auto& sort = *m_sortByComboBox;
    // Taken before items are removed, since a removed item can no longer be reported as selected.
    // The label is read early as well, because toggleSilently rewrites it for each sort order it
    // touches.
    const auto remembered = sort.getSelectedIds();
    const auto label = sort.getTextWhenNothingSelected();
    m_mediaType = type;

    if (type == MediaType::Sources)
    {
        for (auto id : { folders, collection, freeOnly, sortPopular })
            sort.removeItemById (id);
        sort.addItem ("Liked", liked, 2, 2);
    }
    else
    {
        // "Liked" belongs to the sound sources only.
        sort.removeItemById (liked);

        if (type == MediaType::Factory)
        {
            sort.removeItemById (folders);
            if (featureEnabled (Feature::freeOnlyFilter))
                sort.addItem ("Free only", freeOnly, 2, 2);
            else
                sort.removeItemById (freeOnly);
            if (featureEnabled (Feature::collectionFilter))
                sort.addItem ("Collection", collection, 2, 3);
            else
                sort.removeItemById (collection);
            sort.addItem ("Popular", sortPopular, -1, 8);
        }
        else
        {
            for (auto id : { collection, freeOnly, sortPopular })
                sort.removeItemById (id);
            if (featureEnabled (Feature::folderFilter) && !m_foldersFilterHidden)
                sort.addItem ("Folders", folders, 1, 2);
            else
                sort.removeItemById (folders);
        }
    }

    uncheckAll();
    auto ids = remembered;
    // A box with nothing checked falls back to Recent.
    if (ids.isEmpty())
        ids.add (sortRecent);
    // Ids whose item was removed for the new type drop out here: Free only, checked for Factory,
    // is gone after a switch to Sources. Disabled items are accepted on purpose, as Local only is
    // disabled but checked while offline and has to stay so.
    for (auto id : ids)
        toggleSilently (id, false);
    // Passes the label from before the switch, so that among several checked orders the one the
    // user saw is kept.
    ensureOneSortChecked (label);

    resized();
    updateLocalCloudFilters();
}

void VTSoundLibraryHeaderBar::hideFoldersFilter (bool hide)
{
    // A repeated call must stop here: hiding twice would save the selection again, this time
    // without Folders.
    if (hide == m_foldersFilterHidden)
        return;

    m_foldersFilterHidden = hide;
    auto& sort = *m_sortByComboBox;

    if (hide)
    {
        // Saved before the item is removed, so that Folders is checked again when the filter comes
        // back. There is one saved selection per media type.
        m_savedSortIds[(int)m_mediaType] = sort.getSelectedIds();
        sort.removeItemById (folders);
    }
    else if (featureEnabled (Feature::folderFilter))
    {
        sort.addItem ("Folders", folders, 1, 2);
    }

    // On showing, the selection saved at hiding time replaces whatever was chosen in between. On
    // hiding, the selection just saved is applied again, minus the removed Folders.
    auto ids = m_savedSortIds[(int)m_mediaType];
    uncheckAll();
    // A media type without a saved selection starts with Name, unlike setMediaType, which starts
    // with Recent.
    if (ids.isEmpty())
        ids.add (sortName);
    for (auto id : ids)
        toggleSilently (id, true);
    ensureOneSortChecked();

    resized();
    updateLocalCloudFilters();
}

// Replaces the whole selection, filters included, and does it silently, so the caller has to
// trigger any reload. An unknown option sorts by Name, and "Collection/Name" checks Name plus the
// Collection filter. "Popular" ends up as Recent when the box does not hold that order.
void VTSoundLibraryHeaderBar::setSortingOption (const juce::String& option)
{
    uncheckAll();
    const int sortId = option == "Recent" ? sortRecent : option == "Popular" ? sortPopular : sortName;
    toggleSilently (sortId, true);
    if (option == "Collection/Name")
        toggleSilently (collection, true);
    ensureOneSortChecked();
    updateLocalCloudFilters();
}

// The bar keeps ownership; the borrower only adds the box to its own component. Until
// attachOwnedSortByComboBox is called, the bar neither saves the box's choices nor places it.
VTMulticheckedComboBox* VTSoundLibraryHeaderBar::lendSortByComboBox()
{
    if (m_sortByComboBox->getParentComponent() == this)
        removeChildComponent (m_sortByComboBox.get());

    m_sortByLent = true;
    return m_sortByComboBox.get();
}

void VTSoundLibraryHeaderBar::attachOwnedSortByComboBox()
{
    // A JUCE component has one parent at a time, so the box is taken from the borrower before it
    // becomes a child here again.
    if (auto* parent = m_sortByComboBox->getParentComponent(); parent != nullptr && parent != this)
        parent->removeChildComponent (m_sortByComboBox.get());

    addAndMakeVisible (*m_sortByComboBox);
    m_sortByLent = false;
    resized();
}

//==============================================================================
juce::String VTSoundLibraryHeaderBar::mainTypeName (MediaMainType type)
{
    // These strings go into the settings and are compared in the constructor, so both places have
    // to change together. SoundSource is stored as "None".
    switch (type)
    {
    case MediaMainType::Loops:
        return "Loops";
    case MediaMainType::OneShots:
        return "OneShots";
    case MediaMainType::Instruments:
        return "Instrument";
    case MediaMainType::None:
    case MediaMainType::SoundSource:
    default:
        return "None";
    }
}

// Works as a toggle: choosing Loops while Loops is set clears the main type. The setting is saved
// at once, but the filters listener hears of it after the delay.
void VTSoundLibraryHeaderBar::setMainType (MediaMainType type)
{
    m_mainType = (type == m_mainType) ? MediaMainType::None : type;

    if (m_properties != nullptr)
    {
        m_properties->setValue ("MainTypeFilter", mainTypeName (m_mainType));
        m_properties->save();
    }

    // Each further choice moves the start time and restarts the timer, so quick clicks lead to a
    // single reload with the last value.
    m_mainTypeChangedAt = juce::Time::getMillisecondCounterHiRes();
    startTimer (mainTypeDelayMs);
}

void VTSoundLibraryHeaderBar::timerCallback()
{
    // The timer thread may fire a newly started timer early: the full delay is kept.
    const auto left = mainTypeDelayMs - (juce::Time::getMillisecondCounterHiRes() - m_mainTypeChangedAt);
    // A call that comes 30.4 ms early restarts the timer with 31 ms. A remainder of up to 1 ms
    // counts as elapsed.
    if (left > 1.0)
    {
        startTimer (juce::jmax (1, (int)std::ceil (left)));
        return;
    }
    stopTimer();
    if (m_filtersListener != nullptr)
        m_filtersListener->tagsAndOptionsChanged();
}

// Joins the checked ids into one bit mask. Offline, the Local only bit is added even if its item
// is not checked, so the panel never asks for cloud items without a connection.
int VTSoundLibraryHeaderBar::getSelectedListItem() const
{
    int result = 0;
    for (auto id : m_sortByComboBox->getSelectedIds())
        result |= id;
    if (!isOnlineNow())
        result |= localOnly;
    return result;
}

// Translates the checked order into 0 for Name, 1 for Size, 2 for Recent and 3 for Popular. A
// selection without any of the last three also gives 0.
int VTSoundLibraryHeaderBar::getSelectedSort() const
{
    const auto ids = m_sortByComboBox->getSelectedIds();
    if (ids.contains (sortRecent))
        return 2;
    if (ids.contains (sortSize))
        return 1;
    if (ids.contains (sortPopular))
        return 3;
    return 0;
}

// Holds at most one tag: "loop" for Loops or "one-shot" for OneShots. A name the filters manager
// does not know adds nothing.
juce::Array<std::shared_ptr<VTMediaLibTag>> VTSoundLibraryHeaderBar::getSelectedSubTags() const
{
    const juce::String name = m_mainType == MediaMainType::Loops ? "loop"
        : m_mainType == MediaMainType::OneShots                  ? "one-shot"
                                                                 : juce::String();
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    if (auto tag = m_tagsFiltersManager->getTagByName (name))
        tags.add (tag);
    return tags;
}

//==============================================================================
void VTSoundLibraryHeaderBar::showTagsPanelDialog (const juce::Array<VTMediaLibFile*>& files)
{
    VTLogger::writeToLog ("Tag editor asked for " + juce::String (files.size()) + " item(s)", LogLevel::Info);

    // The editor starts from what the files share, its tempo knob from the filter's lower tempo.
    auto* interval = m_tagsFiltersManager->getIntervalPanel();
    // Stays -1 when the filters manager has no interval panel.
    const auto lowerTempo = interval != nullptr ? interval->getIntervalBar()->getLeftValue() : -1;
    auto* editor = getTagsPanelEditor();
    editor->prepareForFiles (files, lowerTempo);
    // The editor belongs to the bar and is reused for later dialogs, which is why prepareForFiles
    // has to run before each showing.
    MediaLibHelper::showDialog (new VTTagsPanelDialog (editor), this);
}

VTTagsPanelEditor* VTSoundLibraryHeaderBar::getTagsPanelEditor()
{
    // Its lists sort every tag of the library: built when the user first edits tags, not with the bar.
    if (m_tagsPanelEditor == nullptr)
        m_tagsPanelEditor = std::make_unique<VTTagsPanelEditor>();
    return m_tagsPanelEditor.get();
}

//==============================================================================
void VTSoundLibraryHeaderBar::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    // A listener may delete the bar while it handles the text. The checker then stops the
    // remaining calls and the code below, which uses members.
    juce::Component::BailOutChecker checker (this);
    m_listeners.callChecked (checker, [&text] (Listener& l) { l.searchTextChanged (text); });
    if (checker.shouldBailOut())
        return;

    for (auto* bar : { m_listSearchBar.get(), m_gridSearchBar.get() })
        if (bar->isVisible())
            if (auto* clear = bar->getClearButton())
                clear->setVisible (text.isNotEmpty());
}

void VTSoundLibraryHeaderBar::buttonClicked (juce::Button* button)
{
    if (button == m_localButton.get() || button == m_cloudButton.get())
    {
        // The radio group has already acted on the click. With Local on (state 2), clicking Local
        // leaves its toggle on, so it is switched off here and the state becomes 0, which shows
        // the whole library. Clicking Cloud instead has turned Local off; state 2 does not match
        // Cloud, so Cloud stays on and the state becomes 3.
        const auto local = m_localButton->getToggleState();
        const auto cloud = m_cloudButton->getToggleState();
        if (local && m_localCloudState == 2)
            m_localButton->setToggleState (false, juce::dontSendNotification);
        if (cloud && m_localCloudState == 3)
            m_cloudButton->setToggleState (false, juce::dontSendNotification);

        const auto localOn = m_localButton->getToggleState();
        const auto cloudOn = m_cloudButton->getToggleState();
        m_localCloudState = localOn == cloudOn ? 0 : localOn ? 2 : 3;

        auto& sort = *m_sortByComboBox;
        // Both items are cleared before one is checked, so that the box cannot hold Local only and
        // Cloud only together.
        for (auto id : { (int)localOnly, (int)cloudOnly })
            if (auto* item = sort.getItemForId (id))
                item->isChecked = false;
        if (m_localCloudState != 0)
            if (auto* item = sort.getItemForId (m_localCloudState == 2 ? localOnly : cloudOnly);
                item != nullptr && item->isEnabled)
                item->isChecked = true;

        // Announced once, after the items and buttons agree; comboBoxChanged then saves the
        // choice.
        sort.notifyChangeNow();
    }
    else if (button == m_typeTagsButton.get())
    {
        showSplittedTagsPanel (VTTagsFiltersManager::Type, button, true);
    }
    else if (button == m_moodTagsButton.get())
    {
        showSplittedTagsPanel (VTTagsFiltersManager::Mood, button, false);
    }
    else if (button == m_genreTagsButton.get())
    {
        showSplittedTagsPanel (VTTagsFiltersManager::Genre, button, true);
    }
    else if (button == m_tempoKeyButton.get())
    {
        displayPanel (std::make_unique<VTTempoAndKeyPanel> (m_tagsFiltersManager.get(), m_properties), button);
    }
    else if (button == m_sortButton.get())
    {
        // The sort button stands in for the box in narrow bars, so the hidden box opens its popup
        // at the button.
        m_sortByComboBox->showPopup (m_sortButton.get(), false);
    }
    // The logo does nothing; the view buttons are the owner's.
}

// A new panel is built each time and goes to the call-out box. The tag selection survives it,
// because the list models belong to the filters manager.
void VTSoundLibraryHeaderBar::showSplittedTagsPanel (VTTagsFiltersManager::Category category, juce::Button* button,
                                                     bool closeOnPick)
{
    displayPanel (std::make_unique<VTSplittedTagsPanel> (VTTagsFiltersManager::getCategoryTitle (category),
                                                         m_tagsFiltersManager->getTagsListboxModel (category), closeOnPick,
                                                         m_properties),
                  button);
}

void VTSoundLibraryHeaderBar::displayPanel (std::unique_ptr<juce::Component> content, juce::Button* button)
{
    // One box at a time: the previous one (and its panel) goes first.
    m_callOutBox.reset();

    // Held by the bar because components do not own their look-and-feel; it is made once and
    // shared by later boxes.
    if (m_callOutLookAndFeel == nullptr)
        m_callOutLookAndFeel = std::make_unique<VTDarkCallOutBoxLookAndFeel>();

    juce::Component* parent = nullptr;
    if (auto* app = VantrelleClientApplication::getApp())
        parent = app->getMainWindow();
    // The main window serves as parent only if it contains the button. Otherwise the box goes into
    // the button's own top-level component, so that the target area can be expressed in its
    // coordinates.
    if (parent == nullptr || !parent->isParentOf (button))
        parent = button->getTopLevelComponent();

    button->setToggleState (true, juce::dontSendNotification);
    const auto target = parent->getLocalArea (button, button->getLocalBounds());
    m_callOutBox = std::make_unique<VTCallOutBox> (std::move (content), target, parent, VTCallOutBox::BELOW);
    m_callOutBox->setLookAndFeel (m_callOutLookAndFeel.get());
    m_callOutBox->setAlpha (0.0f);

    // A box dismissed after its button has gone leaves it alone.
    juce::Component::SafePointer<juce::Button> safeButton (button);
    // The final false tells JUCE not to delete the box on dismissal: m_callOutBox owns it, and a
    // second deletion would follow. A dismissed box therefore stays allocated until the next panel
    // opens or the bar is destroyed.
    m_callOutBox->enterModalState (true,
                                   juce::ModalCallbackFunction::create (
                                       [safeButton] (int)
                                       {
                                           if (safeButton != nullptr)
                                               safeButton->setToggleState (false, juce::dontSendNotification);
                                       }),
                                   false);
    m_callOutBox->setVisible (true);
    // Fades the box in from the alpha of 0 set above to 1 within 150 ms, leaving its bounds as
    // they are.
    juce::Desktop::getInstance().getAnimator().animateComponent (m_callOutBox.get(), m_callOutBox->getBounds(), 1.0f, 150, false,
                                                                 1.0, 1.0);
}

void VTSoundLibraryHeaderBar::comboBoxChanged (VTMulticheckedComboBox* box)
{
    if (box != m_sortByComboBox.get())
        return;
    // Runs for the user's picks and for the Local and Cloud buttons, which report through the same
    // box.
    updateLocalCloudFilters();
    saveSortingOption();
}

void VTSoundLibraryHeaderBar::onlineStateChanged (bool online)
{
    // Taken before the items change, for the comparison at the end that decides whether the list
    // must load again.
    const auto reportedBefore = getSelectedListItem();
    // Read by saveSortingOption, which leaves the forced Local only out of the settings while this
    // is set.
    m_offline = !online;
    m_cloudButton->setToggleState (false, juce::dontSendNotification);
    m_localButton->setToggleState (!online, juce::dontSendNotification);
    m_localCloudState = online ? 0 : 2;

    auto& sort = *m_sortByComboBox;
    auto* local = sort.getItemForId (localOnly);
    auto* cloud = sort.getItemForId (cloudOnly);
    // Both items are cleared first; offline, Local only is then checked and both are disabled, so
    // the user cannot leave the local view until the connection is back.
    for (auto* item : { local, cloud })
        if (item != nullptr)
        {
            item->isChecked = false;
            item->isEnabled = true;
        }
    if (!online && local != nullptr)
        local->isChecked = true;
    for (auto* item : { local, cloud })
        if (item != nullptr)
            item->isEnabled = online;

    m_localButton->setEnabled (online);
    m_cloudButton->setEnabled (online);
    sort.repaint();

    // Nothing is saved and the box tells nobody, but the library panel shows what the bar reported when it last
    // loaded: going online drops the Local only that offline forced, and the list must show the whole library.
    if (m_filtersListener != nullptr && getSelectedListItem() != reportedBefore)
        m_filtersListener->tagsAndOptionsChanged();
}

void VTSoundLibraryHeaderBar::updateFeaturesState()
{
    // Runs again with the same type because the items it adds or removes depend on the feature
    // states.
    setMediaType (m_mediaType);

    const auto genreKey = getFeatureState (Feature::genreKeyFilter);
    for (auto* b : { m_genreTagsButton.get(), m_tempoKeyButton.get() })
    {
        // A disabled feature hides the genre and tempo buttons, while a blocked one leaves them in
        // place greyed out.
        b->setVisible (genreKey != FeatureState::disabled);
        b->setEnabled (genreKey != FeatureState::blocked);
    }
    resized();
}

void VTSoundLibraryHeaderBar::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTSoundLibraryHeaderBar::updateColours()
{
    const auto logo = readLogoImage();
    // JUCE makes its own copies of the drawable, so the local one may be deleted on return. The
    // logo is read again on each theme change because its fill depends on the theme.
    m_logoButton->setImages (logo.get());
    m_logoButton->repaint();

    const auto& colours = theme();
    m_titleLabel->setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_sortByComboBox->setColour (juce::ComboBox::textColourId, colours.getFilterFontColourOff());

    for (juce::Button* b :
         { (juce::Button*)m_listViewButton.get(), (juce::Button*)m_gridViewButton.get(), (juce::Button*)m_localButton.get(),
           (juce::Button*)m_cloudButton.get(), (juce::Button*)m_sortButton.get(), (juce::Button*)m_typeTagsButton.get(),
           (juce::Button*)m_moodTagsButton.get(), (juce::Button*)m_genreTagsButton.get(), (juce::Button*)m_tempoKeyButton.get() })
    {
        b->setColour (juce::TextButton::textColourOnId, colours.getFilterFontColourOn());
        b->setColour (juce::TextButton::textColourOffId, colours.getFilterFontColourOff());
    }
}

//==============================================================================
void VTSoundLibraryHeaderBar::paint (juce::Graphics& g)
{
    const auto& colours = theme();
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (colours.getDefaultHeaderBarBackground());
    g.setColour (colours.getDefaultHeaderBarOrItemLineSeparatorColour());
    g.drawRect (juce::Rectangle<int> (0, h - 1, w, 1), 1);

    // The bottom line is drawn in all themes, the vertical separators below in the Night theme
    // only.
    if (colours.getKind() != UIModel::VTAppColourTheme::Night || h <= 0)
        return;

    // Uses positions that resized stored or set, so the lines are right only after a layout with
    // the current width.
    if (m_showLogoAndTitle)
    {
        g.fillRect (m_logoArea.getX(), 0, 1, h);
        g.fillRect (m_typeTagsButton->getX() - m_sectionGap, 0, 1, h);
    }
    if (m_localButton->isVisible() && m_cloudButton->isVisible())
    {
        g.fillRect (m_localButton->getX() - m_sectionGap, 0, 1, h);
        g.fillRect (m_cloudButton->getRight() + m_sectionGap, 0, 1, h);
    }
}

void VTSoundLibraryHeaderBar::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    const auto B = m_barHeight;

    // The top bar may hold a search field for the home page; only the fields that are ours are placed.
    if (m_activeSearchBar != nullptr && m_activeSearchBar->getParentComponent() == this && !m_activeSearchBar->isVisible())
        m_activeSearchBar->setVisible (true);

    // Here x0 is the left edge of the free span and f its width. Controls are taken off the right
    // end one after the other, e being what is left after the view buttons and l the width of the
    // sort control. The minimum keeps f at 0 in a bar narrower than 23.
    auto x0 = juce::jmin (W, 23);
    auto f = W - x0;
    bool narrow1 = false, narrow2 = false;

    if (m_showLogoAndTitle)
    {
        // The first limit hides Local and Cloud, the second swaps the sort box for the sort
        // button. A bar 900 wide with the logo has lost Local and Cloud but still shows the box.
        narrow1 = W < 950;
        narrow2 = W < 825;
        const auto a = juce::jmin (f, 70);
        m_logoArea = { W - a, 0, a, H };
        // At W = 1000 the logo area starts at 930 and the 30-pixel logo sits in its middle, at
        // 950. The loading animation shares these bounds because setLoading shows one in place of
        // the other.
        const juce::Rectangle<int> logo (W - a + (a - 30) / 2, (H - 30) / 2, 30, 30);
        m_logoButton->setBounds (logo);
        m_loadingAnimation->setBounds (logo);
        f -= a;

        const auto font = m_titleLabel->getFont();
        const auto tw = (int)std::ceil (font.getStringWidthFloat (m_titleLabel->getText()));
        const auto th = (int)font.getHeight();
        // With enough room t equals tw and the title starts at x0. With less, the label keeps its
        // full size and is centred on the room there is.
        const auto t = juce::jmin (f, tw);
        m_titleLabel->setBounds (x0 + (t - tw) / 2, (H - th) / 2, tw, th);
        f -= t;
        const auto g = juce::jmin (f, 40);
        x0 += t + g;
        f -= g;
    }
    else
    {
        narrow1 = W < 821;
        narrow2 = W < 716;
    }

    auto e = juce::jmax (0, f - 22);

    if (m_listViewButton->isVisible() && m_gridViewButton->isVisible())
    {
        m_gridViewButton->setBounds (slotX (x0, e, 24), (H - 20) / 2, 24, 20);
        // Starting from e = 600, the grid button lies at x0 + 576 and e drops to 571; the list
        // button then lies at x0 + 547 and e drops to 537.
        e = juce::jmax (0, e - juce::jmin (e, 24) - 5);
        m_listViewButton->setBounds (slotX (x0, e, 24), (H - 20) / 2, 24, 20);
        e = juce::jmax (0, e - juce::jmin (e, 24) - 10);
    }

    int l = 0;
    if (narrow2)
    {
        const auto sortWidth
            = juce::jmax (48, m_sortButton->getIconWithTextLookAndFeel().getWidthHolding (m_sortButton->getButtonText(), 4));
        m_sortButton->setBounds (slotX (x0, e, sortWidth), (H - 20) / 2, sortWidth, 20);
        l = juce::jmin (e, sortWidth);
    }
    else if (!m_sortByLent)
    {
        m_sortByComboBox->setBounds (slotX (x0, e, 72), (H - B) / 2, 72, B);
        l = juce::jmin (e, 72);
    }
    else
    {
        // The room of the lent box stays reserved, so the other controls do not move when it is
        // lent or returned.
        l = juce::jmin (e, 72);
    }

    // Visibility of these buttons is decided here from the width, so a value set elsewhere lasts
    // until the next layout.
    m_localButton->setVisible (!narrow1);
    m_cloudButton->setVisible (!narrow1);
    // A lent box is shown or hidden by its borrower, so it is left alone.
    if (!m_sortByLent && m_sortByComboBox->getParentComponent() == this)
        m_sortByComboBox->setVisible (!narrow2);
    m_sortButton->setVisible (narrow2);

    const bool lc = m_localButton->isVisible() && m_cloudButton->isVisible();

    if (m_showLogoAndTitle)
    {
        // The layout without logo may have shrunk these fonts; they go back to their fitted
        // heights before widthFor measures the texts.
        for (auto& [button, height] : m_nominalFontHeights)
            if (auto* look = dynamic_cast<VTIconWithTextLookAndFeel*> (&button->getLookAndFeel());
                look != nullptr && look->m_font.getHeight() != height)
            {
                look->m_font = look->m_font.withHeight (height);
                button->repaint();
            }

        // From here v is the right end of the remaining room, counted from x0. At v = 500 and
        // nominal widths, Cloud starts at x0 + 419 and Local at x0 + 344, leaving v = 329; Tempo &
        // Key then starts at x0 + 212. When the room runs out, widths shrink down to 0 instead of
        // overlapping.
        auto v = juce::jmax (0, e - l - 15);
        const auto place = [&] (juce::Component& c, int wanted)
        {
            v = juce::jmax (0, v - 15);
            const auto width = juce::jmin (v, wanted);
            c.setBounds (x0 + v - width, 0, width, H);
            v -= width;
        };

        if (lc)
        {
            v = juce::jmax (0, v - 15);
            auto width = juce::jmin (v, widthFor (*m_cloudButton, 66));
            m_cloudButton->setBounds (x0 + v - width, 0, width, H);
            v = juce::jmax (0, v - width - 15);
            width = juce::jmin (v, widthFor (*m_localButton, 60));
            m_localButton->setBounds (x0 + v - width, 0, width, H);
            v = juce::jmax (0, v - width - 15);
        }
        if (m_tempoKeyButton->isVisible())
            place (*m_tempoKeyButton, widthFor (*m_tempoKeyButton, 102));
        if (m_genreTagsButton->isVisible())
            place (*m_genreTagsButton, widthFor (*m_genreTagsButton, 59));
        if (m_moodTagsButton->isVisible())
        {
            place (*m_moodTagsButton, widthFor (*m_moodTagsButton, 55));
            place (*m_typeTagsButton, widthFor (*m_typeTagsButton, 51));
        }

        // The search field takes what the buttons leave, less 27 pixels, up to 212: v = 300 gives
        // 212, v = 200 gives 173. A field held by another parent is not placed.
        for (auto* bar : { m_listSearchBar.get(), m_gridSearchBar.get() })
            if (bar->getParentComponent() == this)
                bar->setBounds (x0, (H - 34) / 2, juce::jmin (juce::jmax (0, v - 27), 212), 34);
    }
    else
    {
        for (auto* bar : { m_listSearchBar.get(), m_gridSearchBar.get() })
            if (bar->getParentComponent() == this)
                bar->setBounds (x0, (H - 34) / 2, 118, 34);

        const auto sortBoxVisible = !narrow2;
        // Centres a 600-pixel row and shifts it by what is hidden. At W = 900 with Local and Cloud
        // shown, c = 150 + 27 = 177; at W = 800 they are hidden and c = 100 + 105 = 205. The swap
        // to the sort button adds another 30.
        const auto c = (W - 600) / 2 + (lc ? 27 : 105) + (sortBoxVisible ? 0 : 30);
        const auto y = (B - 24) / 2;
        // Each button keeps its place; a text that needs more room than the nominal width widens its button. The
        // row stays between the search field and the sort control: a narrow bar moves it in, and one narrower than
        // the row shares its room out among the buttons, whose texts step down together.
        std::vector<VTButtonRowSlot> row;
        const auto add = [this, &row, c, y] (VTIconWithTextToggleButton& button, int x, int width)
        {
            // Hidden buttons get bounds too but do not join the row, so they take no share of the
            // room when it is divided.
            button.setBounds (c + x, y, widthFor (button, width), 24);
            if (button.isVisible())
                row.push_back ({ &button, &button.getIconWithTextLookAndFeel(), { button.getButtonText() }, x, width,
                                 m_nominalFontHeights[&button] });
        };
        add (*m_typeTagsButton, 15, 51);
        add (*m_moodTagsButton, 81, 55);
        add (*m_genreTagsButton, 151, 59);
        add (*m_tempoKeyButton, 225, 102);
        if (lc)
        {
            add (*m_localButton, 357, 60);
            add (*m_cloudButton, 432, 66);
        }

        // The row may start 8 pixels after a search field that is visible and belongs to this bar,
        // or at x0 if there is none.
        auto left = x0;
        for (auto* bar : { m_listSearchBar.get(), m_gridSearchBar.get() })
            if (bar->getParentComponent() == this && bar->isVisible())
                left = juce::jmax (left, bar->getRight() + 8);
        // The right limit is the left edge of the sort control. For a lent box it is the edge of
        // its reserved room, since the box's own position then refers to another parent.
        auto right = x0 + e - l;
        if (narrow2)
            right = juce::jmin (right, m_sortButton->getX());
        else if (!m_sortByLent && m_sortByComboBox->getParentComponent() == this)
            right = juce::jmin (right, m_sortByComboBox->getX());
        layOutButtonRow (row, c, left, right - 8, y, 24, 4);
    }
}
