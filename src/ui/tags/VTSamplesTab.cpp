#include "ui/tags/VTSamplesTab.h"

#include "ui/tags/VTSoundLibraryHeaderBar.h"

VTSamplesTab::VTSamplesTab (juce::PropertiesFile* settings, bool withoutHomePage)
    : VTLaunchWindowTabContentComponent ("VTSamplesTab"), m_withoutHomePage (withoutHomePage)
{
    m_headerBar = std::make_unique<VTSoundLibraryHeaderBar> (settings, this, 46);
    addAndMakeVisible (*m_headerBar);
    setView (LibraryView);
}

VTSamplesTab::~VTSamplesTab() = default;

void VTSamplesTab::setContentComponent (juce::Component* content)
{
    m_content = content;
    resized();
}

void VTSamplesTab::setView (ViewMode mode)
{
    m_viewMode = mode;

    if (mode == LibraryView)
        m_headerBar->setVisible (true);
    else if (mode == OpenedPackView || mode == HomePageView)
        m_headerBar->setVisible (false);

    resized();
}

void VTSamplesTab::resized()
{
    auto area = getLocalBounds();

    if (m_viewMode == LibraryView)
        m_headerBar->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), getHeaderHeight())));

    if (m_content != nullptr && m_content->getParentComponent() == this)
        m_content->setBounds (area);
}
