#include "ui/tags/VTSoundLibraryHeaderBar.h"

#include "core/FeatureManager.h"
#include "core/VTLogger.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/tags/VTTagsFiltersManager.h"

namespace
{
bool foldersFeatureEnabled()
{
    const juce::SharedResourcePointer<FeatureManager> features;
    return features->checkFeature (Feature::folderFilter, FeatureState::enabled);
}
} // namespace

VTSoundLibraryHeaderBar::VTSoundLibraryHeaderBar (juce::PropertiesFile* settings, VTSamplesTab* samplesTab, int barHeight)
    : m_searchBar (std::make_unique<VTSearchBar>())
    , m_sortByComboBox (std::make_unique<VTMulticheckedComboBox> ("sortByComboBox"))
    , m_tagsFiltersManager (std::make_unique<VTTagsFiltersManager> (settings))
    , m_samplesTab (samplesTab)
    , m_properties (settings)
    , m_barHeight (barHeight)
{
    setName ("VTSoundLibraryHeaderBar");
    m_searchBar->setName ("searchBar");
    addAndMakeVisible (*m_searchBar);

    auto& sort = *m_sortByComboBox;
    sort.addItem ("Local only", localOnly, 1);
    sort.addItem ("Cloud only", cloudOnly, 1);
    sort.addSeparator();
    sort.addItem ("Name", sortName, -1);
    sort.addItem ("Recent", sortRecent, -1);
    sort.addItem ("Size", sortSize, -1);
    sort.setTextWhenNothingSelected ("Recent");
    sort.toggleItemById (sortRecent);
    updateFoldersEntry();
    addAndMakeVisible (sort);
}

VTSoundLibraryHeaderBar::~VTSoundLibraryHeaderBar()
{
    // A borrower may still hold the search bar or the sort box as its child: take them from whatever parent
    // they have.
    if (auto* parent = m_searchBar->getParentComponent())
        parent->removeChildComponent (m_searchBar.get());

    if (auto* parent = m_sortByComboBox->getParentComponent())
        parent->removeChildComponent (m_sortByComboBox.get());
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

VTMulticheckedComboBox* VTSoundLibraryHeaderBar::lendSortByComboBox()
{
    if (m_sortByComboBox->getParentComponent() == this)
        removeChildComponent (m_sortByComboBox.get());

    m_sortByLent = true;
    return m_sortByComboBox.get();
}

void VTSoundLibraryHeaderBar::attachOwnedSortByComboBox()
{
    if (auto* parent = m_sortByComboBox->getParentComponent(); parent != nullptr && parent != this)
        parent->removeChildComponent (m_sortByComboBox.get());

    addAndMakeVisible (*m_sortByComboBox);
    m_sortByLent = false;
    resized();
}

void VTSoundLibraryHeaderBar::setMediaType (MediaType type)
{
    m_mediaType = type;
    updateFoldersEntry();
}

void VTSoundLibraryHeaderBar::updateFoldersEntry()
{
    auto& sort = *m_sortByComboBox;
    const bool offered = m_mediaType != MediaType::Factory && m_mediaType != MediaType::Sources && !m_foldersFilterHidden
        && foldersFeatureEnabled();

    if (offered)
        sort.addItem ("Folders", folders, 1, 2);
    else
        sort.removeItemById (folders);
}

void VTSoundLibraryHeaderBar::hideFoldersFilter (bool hide)
{
    if (hide == m_foldersFilterHidden)
        return;

    m_foldersFilterHidden = hide;
    auto& saved = m_savedSortIds[(int)m_mediaType];

    if (hide)
        saved = m_sortByComboBox->getSelectedIds();

    updateFoldersEntry();

    // The remembered checks come back (Name when none were remembered), silently.
    auto ids = saved;
    if (ids.isEmpty())
        ids.add (sortName);

    auto& sort = *m_sortByComboBox;
    for (int i = 0; i < sort.getNumItems(); ++i)
        if (auto* item = sort.getItemForIndex (i))
            item->isChecked = false;

    for (auto id : ids)
        if (auto* item = sort.getItemForId (id); item != nullptr && item->isEnabled)
        {
            item->isChecked = true;
            if (item->groupId == -1)
                sort.setTextWhenNothingSelected (item->text);
        }

    resized();
}

void VTSoundLibraryHeaderBar::resized()
{
    auto right = getWidth();

    // The search bar may be lent to the top bar: place it only while it is ours.
    if (m_searchBar->getParentComponent() == this)
    {
        m_searchBar->setBounds (getWidth() - juce::jmin (getWidth(), 238), (getHeight() - 34) / 2, juce::jmin (getWidth(), 218),
                                34);
        right = m_searchBar->getX();
    }

    if (!m_sortByLent && m_sortByComboBox->getParentComponent() == this)
    {
        const auto w = juce::jmin (right, 72);
        m_sortByComboBox->setBounds (juce::jmax (0, right - w - 10), (getHeight() - m_barHeight) / 2, w, m_barHeight);
    }
}
