/*
 * Runs the side menu's sound library entry: one samples tab shared by a row of category buttons,
 * plus a panel with the favourites and a create menu. The buttons are built from the stored order
 * and the feature flags, and a click switches the samples tab's view before the base class and the
 * tabbed panel are told. Favourites and menu choices arrive through listener calls and end in the
 * samples tab or in a dialog. The top bar gets plain pointers to the tab and its parts, so the
 * destructor clears the search bar owner, the reduced filters' header bar and the opener before it
 * deletes the tab.
 */
#include "ui/mainwindow/VTSoundLibraryItem.h"

#include "app/MediaLibHelper.h"
#include "app/VTDialogs.h"
#include "core/VTXml.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "model/VTUser.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTEditTagDialog.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTTypeFilters.h"

namespace
{
constexpr auto browseGlyph = static_cast<VTIcomoonIcons::ICON> (0xE995);
/** The category buttons form one radio group. */
constexpr int categoryRadioGroup = 1;
} // namespace

//==============================================================================
SoundLibraryPacksViewport::SoundLibraryPacksViewport() : VTAutoShowHideScrollbarViewport ("packsViewport")
{
    setBackgroundColour (juce::Colours::transparentWhite);
}

void SoundLibraryPacksViewport::resized()
{
    updateVisibleArea();
    // Only the width follows the viewport. The height stays what the list has set for itself,
    // which is what gives the viewport something to scroll.
    if (auto* viewed = getViewedComponent())
        viewed->setSize (getWidth(), viewed->getHeight());
}

void SoundLibraryPacksViewport::viewedComponentChanged (juce::Component* component)
{
    // JUCE also makes this call with null when the content is taken out, as the panel's destructor
    // does.
    if (component != nullptr)
        component->setSize (getWidth(), component->getHeight());
    updateVisibleArea();
}

void SoundLibraryPacksViewport::appColourThemeChanged()
{
    setBackgroundColour (juce::Colours::transparentWhite);
    repaint();
}

//==============================================================================
SoundLibraryAdditionalPanel::SoundLibraryAdditionalPanel (juce::PropertiesFile* properties)
    : VTAdditionalPanel ("soundLibraryAdditionalPanel")
{
    m_list = std::make_unique<PersonalPacksListView> (properties);
    m_viewport = std::make_unique<SoundLibraryPacksViewport>();
    // Vertical scrolling works with or without its bar (first and third argument); horizontal
    // scrolling is off in both forms.
    m_viewport->setScrollBarsShown (true, false, true, false);
    // The false leaves the list owned by m_list rather than by the viewport.
    m_viewport->setViewedComponent (m_list.get(), false);
    addAndMakeVisible (*m_viewport);
}

SoundLibraryAdditionalPanel::~SoundLibraryAdditionalPanel()
{
    // The viewport does not own the list, so it has to let go of it before the list is deleted.
    m_viewport->setViewedComponent (nullptr, false);
    m_list.reset();
    m_viewport.reset();
}

void SoundLibraryAdditionalPanel::resized()
{
    // Must run first, since the create button's bounds are read right after it.
    VTAdditionalPanel::resized();
    const auto button = getCreateButton().getBounds();
    // With the button's bottom at 40 and a height of 300, the list starts at 50 and is 250 high.
    // At a height of 45 the top is held at 45, so the list's height is 0 and not negative.
    const int top = juce::jmin (button.getBottom() + 10, getHeight());
    m_viewport->setBounds (0, top, getWidth(), getHeight() - top);
}

//==============================================================================
VTSoundLibraryItem::VTSoundLibraryItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar,
                                        juce::PropertiesFile* properties)
    : VTLaunchWindowTabbedPanelItem (tabbedPanel), m_topBar (topBar), m_properties (properties)
{
    m_rootCategory = std::make_unique<NavigationCategory> ("Browse",
                                                           [this]
                                                           {
                                                               if (m_topBar != nullptr)
                                                                   m_topBar->firstCategoryClicked();
                                                           });

    // The listeners go on while the pointer still has its own type. Later access goes through
    // getAdditionalPanel(), whose cast gives null for another kind of panel, so its callers test
    // the result.
    auto additional = std::make_unique<SoundLibraryAdditionalPanel> (properties);
    additional->getList().addListener (this);
    additional->addListener (this);
    m_additionalPanel = std::move (additional);

    m_samplesTab = std::make_unique<VTSamplesTab> (properties, false);
    m_samplesTab->setName ("soundLibraryTab");
    m_samplesTab->m_tabbedPanelInterface = tabbedPanel;
    m_samplesTab->m_itemIndex = 0;
    m_samplesTab->m_tabIndex = 0;

    m_tabBar = std::make_unique<VTLWTabButtonsBar> ("Browse", browseGlyph, this);
    m_tabBar->enableItemsDragging();
    m_tabBar->addListener (this);

    if (m_topBar != nullptr)
    {
        m_topBar->associateTypeFilters (m_samplesTab.get(), m_samplesTab.get());
        m_samplesTab->setTopBar (m_topBar);
        m_topBar->setSearchBarOwner (m_samplesTab->getHeaderBar());
        if (auto* reduced = m_topBar->getReducedTypeFilters())
            reduced->setHeaderBar (m_samplesTab->getHeaderBar());
        m_topBar->setSoundLibraryOpener (m_samplesTab.get());
        if (auto* panel = m_samplesTab->getLibraryPanel())
            panel->setTopBar (m_topBar);
    }

    // Comes last because it uses the bar, the samples tab and the top bar set up above.
    updateTabs();
}

VTSoundLibraryItem::~VTSoundLibraryItem()
{
    // No flag update may reach a half-taken-apart item (the base unregisters the updater afterwards).
    m_updater->cancelPendingUpdate();

    // The additional panel is held by a base class and so outlives this destructor; it must stop
    // calling this object first.
    if (auto* additional = getAdditionalPanel())
    {
        additional->removeListener (this);
        additional->getList().removeListener (this);
    }
    if (m_tabBar != nullptr)
        m_tabBar->removeListener (this);

    if (m_topBar != nullptr)
    {
        // A search field the top bar borrowed goes back to the header bar while both exist.
        if (m_topBar->getBorrowedSearchBar() != nullptr)
            m_topBar->setTitle (m_topBar->getTitleLabel()->getText());
        // Cleared only while it is still this tab's header bar, so an owner set by someone else in
        // the meantime is kept.
        if (m_topBar->getSearchBarOwner() == m_samplesTab->getHeaderBar())
            m_topBar->setSearchBarOwner (nullptr);
        if (auto* reduced = m_topBar->getReducedTypeFilters())
            reduced->setHeaderBar (nullptr);
        m_topBar->setSoundLibraryOpener (nullptr);
        m_samplesTab->setTopBar (nullptr);
    }
    // Points into the bar, so it is cleared before the bar goes. The samples tab was given the
    // bar's buttons and is therefore deleted while they still exist.
    m_homeButton = nullptr;
    m_samplesTab.reset();
    m_tabBar.reset();
}

VTLaunchWindowTabContentComponent* VTSoundLibraryItem::getContent()
{
    return m_samplesTab.get();
}

VTLaunchWindowTabContentComponent* VTSoundLibraryItem::getContent (int tab)
{
    // Each valid index gives the same samples tab, since the categories differ only in the view it
    // shows.
    return juce::isPositiveAndBelow (tab, m_tabBar->getNumTabButtons()) ? m_samplesTab.get() : nullptr;
}

PersonalPacksListView* VTSoundLibraryItem::getPersonalPacksList() const
{
    auto* additional = getAdditionalPanel();
    return additional != nullptr ? &additional->getList() : nullptr;
}

//==============================================================================
juce::StringArray VTSoundLibraryItem::readCategoryOrder (const juce::String& storedText)
{
    // With the known names A, B, C and a stored order of C, X, A, the result is C, A, B: X is
    // dropped as unknown and B is appended. Names must match exactly. A name stored twice stays
    // twice, and updateTabs() then skips the second because its button exists.
    juce::StringArray order;
    auto xml = storedText.isNotEmpty() ? VTXml::parse (storedText) : nullptr;
    if (xml == nullptr)
    {
        for (const auto& name : DEFAULT_BUTTONS_BAR_ORDER)
            order.add (name);
        return order;
    }

    for (auto* child : xml->getChildIterator())
    {
        const auto text = child->getAllSubText();
        for (const auto& name : DEFAULT_BUTTONS_BAR_ORDER)
            if (text == name)
            {
                order.add (text);
                break;
            }
    }
    // Lets a category that the stored text does not mention, such as one newly added to the
    // default list, still appear, at the end.
    for (const auto& name : DEFAULT_BUTTONS_BAR_ORDER)
        if (!order.contains (name))
            order.add (name);
    return order;
}

void VTSoundLibraryItem::updateTabs()
{
    const auto stored = m_properties != nullptr ? m_properties->getValue (CATEGORY_ORDER_KEY) : juce::String();
    const auto order = readCategoryOrder (stored);

    // This loop only adds buttons and leaves those already in the bar alone, so it can run again
    // whenever the feature flags change without losing the selection or an order set by dragging.
    for (int i = 0; i < order.size(); ++i)
    {
        const auto& name = order[i];
        if (m_tabBar->getTabButton (name) != nullptr)
            continue;
        // Blocked counts like disabled here: a category behind a flag gets a button only in the
        // enabled state.
        if (name == "Shared" && getFeatureState (Feature::sharing) != FeatureState::enabled)
            continue;
        if (name.equalsIgnoreCase ("Sources") && getFeatureState (Feature::soundSourcesBrowser) != FeatureState::enabled)
            continue;

        // The index is the place in the full order, counting the names skipped above. On a first
        // run with A, Shared, B and sharing off, B is inserted with index 2 while the bar holds
        // one button.
        auto* button = m_tabBar->myInsertButton (name, m_samplesTab.get(), i);
        // In a radio group JUCE turns the other buttons off when one goes on, which keeps at most
        // one category selected.
        button->setRadioGroupId (categoryRadioGroup);
        button->setClickingTogglesState (true);
        button->addListener (this);
        if (m_topBar != nullptr)
            m_topBar->registerSideButton (button);
        m_samplesTab->registerSoundLibraryButton (button);
        if (name == "Home")
            m_homeButton = button;
    }

    // Gives the parent a chance to lay the bar out with its new buttons. It can also run during
    // construction, since the constructor calls updateTabs().
    if (m_tabbedPanel != nullptr)
        if (auto* parent = m_tabbedPanel->getParentComponent())
            parent->resized();
}

void VTSoundLibraryItem::saveButtonsBarOrder()
{
    if (m_properties == nullptr)
        return;
    juce::XmlElement order (ORDER_TAG);
    // Only buttons in the bar are written. A category hidden by its flag is therefore missing from
    // the text, and readCategoryOrder() puts it after the stored ones next time. The button's name
    // is the key that links the two.
    for (int i = 0; i < m_tabBar->getNumTabButtons(); ++i)
        order.createNewChildElement (CATEGORY_TAG)->addTextElement (m_tabBar->getTabButton (i)->getName());
    // JUCE stores the element as text, so the local object may go out of scope afterwards.
    m_properties->setValue (CATEGORY_ORDER_KEY, &order);
    m_properties->save();
}

void VTSoundLibraryItem::buttonsOrderChanged()
{
    saveButtonsBarOrder();
}

void VTSoundLibraryItem::updateFeaturesState()
{
    updateTabs();
}

//==============================================================================
int VTSoundLibraryItem::getActiveTab() const
{
    for (int i = 0; i < m_tabBar->getNumTabButtons(); ++i)
        if (m_tabBar->getTabButton (i)->getToggleState())
            return i;
    // No button being on reads the same as the first one being on.
    return 0;
}

void VTSoundLibraryItem::setActiveTab (int tab)
{
    if (juce::isPositiveAndBelow (tab, m_tabBar->getNumTabButtons()))
    {
        auto* button = m_tabBar->getTabButton (tab);
        // JUCE sends no click for a state that does not change, so for a button already on the
        // handler is called directly to bring its view up again.
        if (button->getToggleState())
            buttonClicked (button);
        else
            button->setToggleState (true, juce::dontSendNotification);
    }
    else if (m_homeButton != nullptr)
    {
        m_homeButton->setToggleState (true, juce::dontSendNotification);
    }
}

void VTSoundLibraryItem::setNumEventsForTab (int tab, int count)
{
    if (!juce::isPositiveAndBelow (tab, m_tabBar->getNumTabButtons()))
        return;
    auto* button = m_tabBar->getTabButton (tab);
    button->m_numEvents = count;
    button->repaint();
}

int VTSoundLibraryItem::getNumEventsForTab (int tab) const
{
    auto* button = m_tabBar->getTabButton (tab);
    return button != nullptr ? button->m_numEvents : 0;
}

void VTSoundLibraryItem::buttonClicked (juce::Button* button)
{
    // A click on a radio button also sends a click for the one it turns off. Without this test the
    // old category would be handled too.
    if (button == nullptr || !button->getToggleState())
        return;

    if (button == m_homeButton)
    {
        m_samplesTab->openHomePage();
        // The top bar stays hidden on the home page only while a landing page is set and visible.
        // The test follows openHomePage(), so it sees the state that call left.
        if (m_tabbedPanel != nullptr && m_tabbedPanel->m_currentLandingPage != nullptr
            && m_tabbedPanel->m_currentLandingPage->isVisible() && m_topBar != nullptr)
            m_topBar->setVisible (false);
    }
    else
    {
        m_samplesTab->setView (VTSamplesTab::LibraryView);
        // The button's name doubles as the category's key, so renaming a button changes what is
        // looked up here.
        m_samplesTab->getLibraryPanel()->showCategory (button->getName());
        if (auto* offline = m_samplesTab->getOfflineScreen())
            offline->setVisible (false);
    }

    // Told only after the view has been switched, so whoever reacts finds the new content in
    // place.
    notifyActiveTabChanged (getActiveTab());
    if (m_tabbedPanel != nullptr)
        m_tabbedPanel->activeTabContentChanged();
}

//==============================================================================
void VTSoundLibraryItem::soundPackClicked (const SoundPackId& id)
{
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    auto pack = packs != nullptr ? packs->getPackById (id) : nullptr;
    // A favourite the service no longer has opens nothing: the view stays as it is.
    if (pack == nullptr)
        return;
    // Done only once the pack is found, so a missing favourite leaves the navigation trail as it
    // was.
    if (m_topBar != nullptr)
        m_topBar->clearNavigationCategories();
    m_samplesTab->openSoundPack (pack);
}

void VTSoundLibraryItem::folderClicked (long long id)
{
    // A favourite folder deleted meanwhile opens nothing.
    auto* folder = MediaLibHelper::getFileById (id);
    if (folder == nullptr)
        return;
    if (m_topBar != nullptr)
        m_topBar->clearNavigationCategories();
    m_samplesTab->getLibraryPanel()->openSoundFolder (folder);
    m_samplesTab->openSoundLibraryTabForSoundPackView();
}

//==============================================================================
void VTSoundLibraryItem::fillCreateMenu (VTPopupMenu& menu, FeatureState folderCreate, FeatureState editTags, int permissions)
{
    // A blocked folder flag shows the entry greyed out and a disabled one leaves it out, whereas
    // tags need the enabled state to appear at all. With folders blocked, tags enabled and
    // permissions of 2, the menu holds a grey "New folder", then "New pack", "New collection" and
    // "New tags".
    if (folderCreate != FeatureState::disabled)
        menu.addItem (newFolder, "New folder", folderCreate != FeatureState::blocked);
    menu.addSeparator();
    if (permissions == 2)
    {
        menu.addItem (newPack, "New pack");
        menu.addSeparator();
    }
    menu.addItem (newCollection, "New collection");
    menu.addSeparator();
    if (editTags == FeatureState::enabled)
    {
        menu.addItem (newTags, "New tags");
        menu.addSeparator();
    }
}

juce::Rectangle<int> VTSoundLibraryItem::getCreateMenuTargetArea() const
{
    auto* additional = getAdditionalPanel();
    if (additional == nullptr)
        return {};
    auto& button = additional->getCreateButton();
    // The box is 26 px square and starts 34 px from the right edge, which leaves 8 px beside it.
    // Adding 0.5 before the cast rounds the top to the nearest pixel: a 200 x 40 button gives x
    // 166 and y 7, and a height of 41 gives y 8.
    const auto area = additional->getCreateButtonLookAndFeel().m_reduced
        ? button.getLocalBounds()
        : juce::Rectangle<int> (button.getWidth() - 34, (int)((button.getHeight() - 26) * 0.5 + 0.5), 26, 26);
    return button.localAreaToGlobal (area);
}

std::pair<VTMediaLibFile*, std::shared_ptr<VTSoundPack>> VTSoundLibraryItem::getNewFolderTarget() const
{
    auto* manager = MediaLibManager::getInstanceWithoutCreating();
    VTMediaLibFile* userFolder = manager != nullptr ? manager->m_userFolder : nullptr;
    auto* panel = m_samplesTab->getLibraryPanel();
    if (panel == nullptr)
        return { userFolder, nullptr };

    auto& view = panel->getSoundPackView();
    // A view that is hidden may still hold a folder or pack, so it counts only while visible. An
    // open folder wins and is returned without a pack; a pack comes with the user's folder as
    // parent. In other cases the user's folder stands alone, and it is null without a manager.
    if (view.isVisible())
    {
        if (auto* folder = view.getFolder())
            return { folder, nullptr };
        if (auto pack = view.getPack())
            return { userFolder, pack };
    }
    return { userFolder, nullptr };
}

void VTSoundLibraryItem::showDialog (IVTDialog* dialog)
{
    // The tabbed panel may be null, in which case the samples tab serves as the dialog's origin.
    juce::Component* origin = m_tabbedPanel;
    if (origin == nullptr)
        origin = m_samplesTab.get();
    MediaLibHelper::showDialog (dialog, origin);
}

void VTSoundLibraryItem::performCreateMenuChoice (int choice)
{
    switch (choice)
    {
    case newFolder:
    {
        auto [parent, pack] = getNewFolderTarget();
        // Without a parent folder there is nowhere to create in, so no dialog opens.
        if (parent == nullptr)
            return;
        auto* dialog = new VTCreateFolderDialog();
        dialog->setInfo (nullptr, parent, pack, nullptr);
        showDialog (dialog);
        return;
    }
    case newPack:
    case newCollection:
        showDialog (new VTCreateSoundPackDialog (choice == newPack ? PackType::Pack : PackType::Collection, nullptr));
        return;
    case newTags:
        showDialog (new VTEditTagDialog());
        return;
    default:
        return;
    }
}

void VTSoundLibraryItem::createButtonClicked()
{
    auto* additional = getAdditionalPanel();
    if (additional == nullptr)
        return;

    // With nobody signed in the permissions count as 0, which leaves "New pack" out of the menu.
    const auto user = MediaLibManager::currentProfile();
    VTPopupMenu menu;
    fillCreateMenu (menu, getFeatureState (Feature::folderCreate), getFeatureState (Feature::editTags),
                    user != nullptr ? user->permissions.load() : 0);

    // Made on first use and kept for later menus; the menu gets only a plain pointer to it.
    if (m_createMenuLookAndFeel == nullptr)
    {
        m_createMenuLookAndFeel = std::make_unique<VTPopupMenu::SubMenuLookAndFeel>();
        m_createMenuLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    }
    menu.setLookAndFeel (m_createMenuLookAndFeel.get());

    VTPopupMenu::Options options;
    // The look draws the panel 7 px inside the window, with its shadow around it.
    options.shadowInset = true;
    options.parentComponent = additional->getTopLevelComponent();
    options.targetArea = getCreateMenuTargetArea();

    // The menu runs modally: the item may be gone when it returns (the window closed meanwhile).
    juce::WeakReference<VTLaunchWindowTabbedPanelItem> self (this);
    const int choice = menu.showMenu (options);
    if (self != nullptr)
        performCreateMenuChoice (choice);
}
