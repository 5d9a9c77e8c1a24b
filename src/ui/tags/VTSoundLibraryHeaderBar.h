#pragma once

#include "model/MediaType.h"
#include "model/VTMediaLibFile.h"
#include "ui/widgets/VTSearchBar.h"

#include <functional>
#include <map>
#include <memory>

class VTMulticheckedComboBox;
class VTSamplesTab;
class VTTagsFiltersManager;

/** The samples tab's header bar, in the form the top bar, the type filters and the opened pack page use: it
    owns the library's search bar (which the home page borrows), the tag filter state, the sort box (which an
    opened pack page borrows) and holds the main-type filter. */
class VTSoundLibraryHeaderBar : public juce::Component
{
public:
    /** The sort box's ids of the entries the pages switch. */
    enum SortIds : int
    {
        sortName = 1,
        sortRecent = 2,
        localOnly = 4,
        cloudOnly = 8,
        sortSize = 256,
        folders = 4096
    };

    /** The settings (may be null: nothing is read or saved), the owning samples tab (may be null) and the bar's
        nominal height, which the sort box takes. */
    explicit VTSoundLibraryHeaderBar (juce::PropertiesFile* settings = nullptr, VTSamplesTab* samplesTab = nullptr,
                                      int barHeight = 46);
    ~VTSoundLibraryHeaderBar() override;

    /** The header bar's own search bar; it owns it for its whole life, also while the top bar shows it. */
    VTSearchBar* getSearchBar() const { return m_searchBar.get(); }

    /** Sets the main-type filter; the current type again resets it to none. */
    void setMainType (MediaMainType type);
    MediaMainType getMainType() const { return m_mainType; }

    /** Opens the tag editor for the items; until that editor exists it only notes the request in the log. */
    void showTagsPanelDialog (const juce::Array<VTMediaLibFile*>& items);

    /** Told of every change of the main-type filter (the samples tab keeps the filters in step). */
    std::function<void (MediaMainType)> onMainTypeChanged;

    VTSamplesTab* getSamplesTab() const { return m_samplesTab; }
    VTTagsFiltersManager* getTagsFiltersManager() const { return m_tagsFiltersManager.get(); }

    /** The sort box, whether it is the bar's child or lent. */
    VTMulticheckedComboBox* getSortByComboBox() const { return m_sortByComboBox.get(); }
    /** True while another parent holds the sort box (the bar then saves no sorting option). */
    bool isSortByLent() const { return m_sortByLent; }
    /** Takes the sort box out of the bar's children and marks it lent; the borrower adds it to itself. */
    VTMulticheckedComboBox* lendSortByComboBox();
    /** Takes the sort box back: the bar's visible child again, no longer lent. */
    void attachOwnedSortByComboBox();

    /** Removes ("Folders" hidden) or re-adds the sort entry "Folders"; the checked entries are remembered per
        category across the change. No notification. */
    void hideFoldersFilter (bool hide);
    bool isFoldersFilterHidden() const { return m_foldersFilterHidden; }

    /** The category shown: "Folders" is offered except for Factory (2) and Sources (7). */
    void setMediaType (MediaType type);
    MediaType getMediaType() const { return m_mediaType; }
    juce::PropertiesFile* getProperties() const { return m_properties; }

    void resized() override;

private:
    void updateFoldersEntry();

    std::unique_ptr<VTSearchBar> m_searchBar;
    MediaMainType m_mainType = MediaMainType::None;

    std::unique_ptr<VTMulticheckedComboBox> m_sortByComboBox;
    std::unique_ptr<VTTagsFiltersManager> m_tagsFiltersManager;
    VTSamplesTab* m_samplesTab;
    juce::PropertiesFile* m_properties;
    MediaType m_mediaType = MediaType::Factory;
    std::map<int, juce::Array<int>> m_savedSortIds;
    int m_barHeight;
    bool m_sortByLent = false;
    bool m_foldersFilterHidden = false;
};
