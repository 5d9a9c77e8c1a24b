/*
 * Shows the samples tab beneath a row of category buttons and keeps it attached to one top bar at
 * a time: the page's own, or that of the TemporaryViewsHost around it. parentHierarchyChanged
 * picks the bar, useTopBar makes the links, and visibilityChanged gives the host's bar up when the
 * page hides and takes it back when it shows. A category button that turns on becomes a change of
 * view in buttonClicked.
 */
#include "ui/mainwindow/SoundLibraryPage.h"

#include "app/VTUIModel.h"
#include "ui/mainwindow/TemporaryViewsHost.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/widgets/VTMainTopBar.h"

SoundLibraryPage::SoundLibraryPage (juce::PropertiesFile* settings)
{
    m_topBar = std::make_unique<VTMainTopBar>();
    addAndMakeVisible (*m_topBar);

    m_samplesTab = std::make_unique<VTSamplesTab> (settings, false);
    m_samplesTab->setName ("soundLibraryTab");
    addAndMakeVisible (*m_samplesTab);
    // Needs both the bar and the tab, so it comes after the two are made.
    useTopBar (m_topBar.get());

    for (auto* name : { "Home", "Factory", "Sources", "Saved", "Liked" })
    {
        auto* button = m_categoryButtons.add (new juce::TextButton (name, name));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (4711);
        // Listening starts before Factory is switched on below, so that switch reaches
        // buttonClicked and opens the category.
        button->addListener (this);
        addAndMakeVisible (button);
        if (juce::String (name) != "Home")
            m_samplesTab->registerSoundLibraryButton (button);
    }

    // The library opens on the Factory category.
    if (auto* factory = getCategoryButton ("Factory"))
        factory->setToggleState (true, juce::sendNotification);
}

// The bar must not be null. The page's own bar is visible only while it is the one in use.
void SoundLibraryPage::useTopBar (VTMainTopBar* topBar)
{
    m_samplesTab->setTopBar (topBar);
    topBar->setSoundLibraryOpener (m_samplesTab.get());
    topBar->associateTypeFilters (m_samplesTab.get(), m_samplesTab.get());
    topBar->activeTabContentChanged (m_samplesTab.get());
    m_topBar->setVisible (topBar == m_topBar.get());
}

void SoundLibraryPage::parentHierarchyChanged()
{
    // In the views host the tab lives under the host's top bar.
    auto* host = findParentComponentOfClass<TemporaryViewsHost>();
    auto* hostTopBar = host != nullptr ? &host->getMainTopBar() : nullptr;
    // This callback comes for any change among the ancestors, so an unchanged bar ends it here.
    // Without a host both sides are null and the links made in the constructor stand.
    if (hostTopBar == m_hostTopBar.getComponent())
        return;
    m_hostTopBar = hostTopBar;
    useTopBar (hostTopBar != nullptr ? hostTopBar : m_topBar.get());
    resized();
}

void SoundLibraryPage::visibilityChanged()
{
    // The host's other pages keep their top bar.
    if (!isVisible() && m_hostTopBar != nullptr)
    {
        m_hostTopBar->setVisible (true);
        m_hostTopBar->setSearchBarOwner (nullptr);
        m_hostTopBar->setSoundLibraryOpener (nullptr);
    }
    else if (isVisible() && m_hostTopBar != nullptr)
    {
        useTopBar (m_hostTopBar.getComponent());
        // Passing the current mode back in returns the page in the view it was left in.
        m_samplesTab->setView (m_samplesTab->getViewMode());
    }
}

SoundLibraryPage::~SoundLibraryPage()
{
    for (auto* button : m_categoryButtons)
        button->removeListener (this);
    if (m_hostTopBar != nullptr)
    {
        m_hostTopBar->setVisible (true);
        m_hostTopBar->setSearchBarOwner (nullptr);
        m_hostTopBar->setSoundLibraryOpener (nullptr);
    }
    // The tab lets go of its bar and is deleted first, while the page's own bar and the category
    // buttons it was given still exist.
    m_samplesTab->setTopBar (nullptr);
    m_samplesTab.reset();
    m_topBar.reset();
}

juce::Button* SoundLibraryPage::getCategoryButton (const juce::String& name) const
{
    for (auto* button : m_categoryButtons)
        if (button->getName() == name)
            return button;
    return nullptr;
}

void SoundLibraryPage::buttonClicked (juce::Button* button)
{
    // Turning one button of the radio group on turns the previous one off, and that one reports a
    // click too. Only the button now on may choose the view.
    if (!button->getToggleState())
        return;

    // As the sound library item does with its tab buttons.
    if (button->getName() == "Home")
    {
        m_samplesTab->openHomePage();
    }
    else
    {
        m_samplesTab->setView (VTSamplesTab::LibraryView);
        m_samplesTab->getLibraryPanel()->showCategory (button->getName());
    }
    resized();
}

void SoundLibraryPage::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}

void SoundLibraryPage::resized()
{
    auto area = getLocalBounds();
    // The row's 30 pixels less 3 above and below leave buttons 24 high. Each takes 90 and a gap of
    // 4, so they start at x = 4, 98, 192, 286 and 380; in a page narrower than 474 the last ones
    // are cut short.
    auto row = area.removeFromTop (categoryRowHeight).reduced (4, 3);
    for (auto* button : m_categoryButtons)
    {
        button->setBounds (row.removeFromLeft (90));
        row.removeFromLeft (4);
    }
    if (m_hostTopBar == nullptr && m_topBar->isVisible())
        m_topBar->setBounds (area.removeFromTop (topBarHeight));
    m_samplesTab->setBounds (area);
}
