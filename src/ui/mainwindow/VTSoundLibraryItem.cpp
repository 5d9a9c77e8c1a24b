#include "ui/mainwindow/VTSoundLibraryItem.h"

#include "app/MediaLibHelper.h"
#include "model/VTSoundPack.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

juce::StringArray VTSoundLibraryItem::getTabNames()
{
    // "Shared" waits for its feature flag: its button is not offered yet.
    juce::StringArray names;
    for (const auto& name : DEFAULT_BUTTONS_BAR_ORDER)
        if (name != "Shared")
            names.add (name);
    return names;
}

VTSoundLibraryItem::VTSoundLibraryItem (VTLaunchWindowTabbedPanel* tabbedPanel, VTMainTopBar* topBar,
                                        juce::PropertiesFile* settings)
    : VTLaunchWindowTabbedPanelItem (tabbedPanel), m_topBar (topBar)
{
    m_samplesTab = std::make_unique<VTSamplesTab> (settings, false);
    m_samplesTab->setName ("soundLibraryTab");

    m_tabBar = std::make_unique<VTLWTabButtonsBar> ("Browse", static_cast<VTIcomoonIcons::ICON> (0xE964), this);
    for (const auto& name : getTabNames())
    {
        auto* button = m_tabBar->addTabButton (name);
        if (name != "Home")
            m_samplesTab->registerSoundLibraryButton (button);
        m_numEvents.add (0);
    }

    if (m_topBar != nullptr)
    {
        m_samplesTab->setTopBar (m_topBar);
        m_topBar->setSoundLibraryOpener (m_samplesTab.get());
        m_topBar->associateTypeFilters (m_samplesTab.get(), m_samplesTab.get());
        m_topBar->setSearchBarOwner (m_samplesTab->getHeaderBar());
    }

    m_rootCategory = std::make_unique<NavigationCategory> ("Browse",
                                                           [this]
                                                           {
                                                               if (m_samplesTab != nullptr)
                                                                   m_samplesTab->setView (VTSamplesTab::LibraryView);
                                                           });

    auto additional = std::make_unique<VTAdditionalPanel> ("soundLibraryAdditionalPanel");
    additional->addListener (this);
    m_additionalPanel = std::move (additional);
}

VTSoundLibraryItem::~VTSoundLibraryItem()
{
    if (auto* additional = getAdditionalPanel())
        additional->removeListener (this);
    if (m_topBar != nullptr)
    {
        // A search field the top bar borrowed goes back to the header bar while both exist.
        if (m_topBar->getBorrowedSearchBar() != nullptr)
            m_topBar->setTitle (m_topBar->getTitleLabel()->getText());
        if (m_topBar->getSearchBarOwner() == m_samplesTab->getHeaderBar())
            m_topBar->setSearchBarOwner (nullptr);
        m_topBar->setSoundLibraryOpener (nullptr);
        m_samplesTab->setTopBar (nullptr);
    }
    m_tabBar.reset();
    m_samplesTab.reset();
}

VTLaunchWindowTabContentComponent* VTSoundLibraryItem::getContent()
{
    return m_samplesTab.get();
}

VTLaunchWindowTabContentComponent* VTSoundLibraryItem::getContent (int tab)
{
    return tab >= 0 && tab < getTabsCount() ? m_samplesTab.get() : nullptr;
}

int VTSoundLibraryItem::getTabsCount() const
{
    return m_tabBar->getNumTabButtons();
}

void VTSoundLibraryItem::setActiveTab (int tab)
{
    // A tab the item does not have (a stale stored value) opens Home.
    if (tab < 0 || tab >= getTabsCount())
        tab = 0;

    m_activeTab = tab;
    m_tabBar->setActiveTabButton (tab);

    const auto name = m_tabBar->getTabButton (tab)->getName();
    if (name == "Home")
    {
        m_samplesTab->openHomePage();
    }
    else
    {
        m_samplesTab->setView (VTSamplesTab::LibraryView);
        m_samplesTab->getLibraryPanel()->showCategory (name);
    }

    if (m_tabbedPanel != nullptr)
        m_tabbedPanel->showContentOf (this);
    m_samplesTab->resized();
}

void VTSoundLibraryItem::setNumEventsForTab (int tab, int count)
{
    if (juce::isPositiveAndBelow (tab, m_numEvents.size()))
        m_numEvents.set (tab, count);
}

int VTSoundLibraryItem::getNumEventsForTab (int tab) const
{
    return m_numEvents[tab];
}

void VTSoundLibraryItem::buttonClicked (juce::Button* button)
{
    const int tab = m_tabBar->indexOf (button);
    if (tab < 0 || !button->getToggleState())
        return;

    setActiveTab (tab);
    notifyActiveTabChanged (tab);
}

void VTSoundLibraryItem::createButtonClicked()
{
    MediaLibHelper::showDialog (new VTCreateSoundPackDialog (PackType::Collection, nullptr), m_samplesTab.get());
}
