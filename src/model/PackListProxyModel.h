#pragma once

#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "model/VTSortFilterProxyListModel.h"
#include "model/VTSoundPack.h"

/** The sort-and-filter proxy that the pack grids, the home-page sections and the add-to-pack menu show over
    a PackListModel, with the same search-typing debounce (500 ms) as the media lists.

    The views set the public fields directly on the message thread. The filter test and the order never read
    them there: each rebuild works on a copy taken on the message thread before it starts (with the source's
    lock held, so that a rebuild on the proxy's thread never sees it change). */
class PackListProxyModel : public VTSortFilterProxyListModel<std::shared_ptr<VTSoundPack>>, private juce::Timer
{
public:
    using Sorter = int (*) (VTSoundPack*, VTSoundPack*);

    PackListProxyModel() = default;
    ~PackListProxyModel() override;

    /** The source's loading flag; false without a source. */
    bool isLoading() override;

    /** Rebuilds now with the fields as they are. */
    void filterChanged() override;

    /** Rebuilds on the proxy's thread with the fields as they are. */
    void filterChangedAsync() override;

    /** A source row was appended: tested with the fields as they are. */
    void itemAdded (int index) override;

    /** Name (or description), options and content filter. */
    bool isAccept (std::shared_ptr<VTSoundPack>& pack) override;

    /** Offline packs after the others, which keep the service's order; with m_sortAll, m_sorter for all. */
    int compareData (std::shared_ptr<VTSoundPack>& a, std::shared_ptr<VTSoundPack>& b) const override;

    /** The filter (a new default one when there is none, kept only in the result) with its name, sort,
        page and category overwritten by the proxy's. */
    std::shared_ptr<PackFilterModel> getFilterModel() const;

    /** With restart, page 1; then, with a source, stops the debounce and asks for the page. The second
        argument is not read. */
    void loadItemsAsync (bool restart, int unused = 0);

    /** Stops a rebuild, takes the model as source and rebuilds now. */
    void setModel (std::shared_ptr<PackListModel> model);

    /** A new search text: with a source the list loads (page 1 after 500 ms without another change); then
        the rows already loaded are filtered again off the message thread. Nothing for the current text. */
    void setFilterName (const juce::String& name);

    //==============================================================================
    bool m_sortAll = false;
    int m_page = 1;
    juce::String m_name;
    int m_sortBy = 0;
    std::shared_ptr<PackListModel> m_packModel;
    MediaType m_mediaType = MediaType::All;
    std::shared_ptr<PackFilterModel> m_filterModel;
    Sorter m_sorter = &VTSoundPack::SorterByName::compareElements;

private:
    struct Criteria
    {
        juce::String name;
        bool hasFilter = false;
        int options = 0;
        int mainType = 0;
        bool sortAll = false;
        Sorter sorter = nullptr;
        /** The clock and the last library update for the recent order, read once with the criteria. */
        juce::int64 now = 0, lastUpdate = 0;
    };

    void takeCriteria();
    void timerCallback() override;

    /** What isAccept and compareData use; changed only with the source's lock held and no rebuild running. */
    Criteria m_criteria;

    JUCE_DECLARE_NON_COPYABLE (PackListProxyModel)
};
