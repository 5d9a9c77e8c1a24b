#include "ui/tags/VTSoundLibraryHeaderBar.h"

#include "core/VTLogger.h"

VTSoundLibraryHeaderBar::VTSoundLibraryHeaderBar()
    : m_searchBar (std::make_unique<VTSearchBar>())
{
    m_searchBar->setName ("searchBar");
    addAndMakeVisible (*m_searchBar);
}

VTSoundLibraryHeaderBar::~VTSoundLibraryHeaderBar()
{
    // A borrower may still hold the search bar as its child: take it from whatever parent it has.
    if (auto* parent = m_searchBar->getParentComponent())
        parent->removeChildComponent (m_searchBar.get());
}

void VTSoundLibraryHeaderBar::setMainType (MediaMainType type)
{
    m_mainType = (type == m_mainType) ? MediaMainType::None : type;

    if (onMainTypeChanged)
        onMainTypeChanged (m_mainType);
}

void VTSoundLibraryHeaderBar::showTagsPanelDialog (const juce::Array<VTMediaLibFile*>& items)
{
    VTLogger::writeToLog ("Tag editor asked for " + juce::String (items.size()) + " item(s)", LogLevel::Info);
}

void VTSoundLibraryHeaderBar::resized()
{
    // The search bar may be lent to the top bar: place it only while it is ours.
    if (m_searchBar->getParentComponent() == this)
        m_searchBar->setBounds (getWidth() - juce::jmin (getWidth(), 238), (getHeight() - 34) / 2,
                                juce::jmin (getWidth(), 218), 34);
}
