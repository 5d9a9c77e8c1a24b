#pragma once

#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSortFilterProxyListModel.h"

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

/** The sort-and-filter proxy that views show over a MediaLibListModel: applies the filter to the items
    already loaded, orders every row alike (folders first, then the sort), debounces search typing (500 ms)
    before it asks the service for a new first page, and collects the tags, keys and main types of the local
    items it shows.

    The views set the public fields directly on the message thread. A rebuild never reads them: it works on
    a copy taken on the message thread when the rebuild is asked for, so a view may change a field (or drop
    its filter) while a rebuild runs.

    Rebuilds off the message thread: filterChangedAsync, and a change of a source with at least
    m_asyncRebuildThreshold rows. Such a rebuild holds the source's lock only to copy the row pointers and,
    at the end, to check that the rows are still the same and put the new map in place; filtering and
    sorting run without it, so views and loaders are never held up for long. Until the new map is in place
    the views keep the old one, adjusted for removed rows; rows appended meanwhile are taken up by the
    rebuild; one posted modelChanged follows.

    A filtered pass over all rows also notes, per tag object, the rows that carry it. While the rows and
    every item's tags stay the same (VTMediaLibFile::tagsRevision), the next filter with tags starts from
    those lists (the rows that carry every tag asked for) and tests only them, instead of every row. */
class MediaLibListProxyModel : public VTSortFilterProxyListModel<VTMediaLibFile*>, private juce::Timer
{
public:
    using Sorter = int (*) (VTMediaLibFile*, VTMediaLibFile*);

    MediaLibListProxyModel();
    ~MediaLibListProxyModel() override;

    /** The source's loading flag; false without a source. */
    bool isLoading() override;

    /** Rebuilds the map now on the calling thread (stopping a rebuild that runs) and posts modelChanged. */
    void filterChanged() override;

    /** Empties the collected tags and main types and rebuilds off the message thread, interrupting a
        rebuild that runs; the new map comes with one posted modelChanged. */
    void filterChangedAsync() override;

    /** The source changed as a whole: a rebuild now, or off the message thread for a large source. */
    void modelChanged() override;

    /** A source row was appended: shown at its sorted place when accepted (unless a rebuild that will
        include it is under way, or the map already holds it). */
    void itemAdded (int index) override;

    /** The filter with the fields as they are now; collects into the used tags, keys and main types. */
    bool isAccept (VTMediaLibFile*& item) override;

    /** The order with the fields as they are now: folders first, then m_sorter. */
    int compareData (VTMediaLibFile*& a, VTMediaLibFile*& b) const override;

    /** The filter (a new default one when there is none and create is true), with its name, sort, page,
        category and owner overwritten by the proxy's; the proxy's own filter is changed in place. */
    std::shared_ptr<MediaLibFilterModel> getFilterModel (bool create) const;

    /** For a list loaded from the service: with restart, page 1; then, with a source, stops the debounce
        and asks for the page. */
    void loadItemsAsync (bool restart);
    /** A view scrolled near the end of its rows: whether it is to ask for the next page now, with m_page made
        that page. The source's page is the last one that brought rows, m_page the one asked for last. Equal:
        the next one is due. One short: the page asked for last is loading, found the end of the listing, or
        failed; only a failed one is asked for again, once it has ended. */
    bool takeNextPage();
    /** A copy of getFilterModel (true) for one load, which no later change of the proxy reaches. */
    std::shared_ptr<MediaLibFilterModel> loadFilter() const;

    /** A new search text: the list loads (page 1 after 500 ms without another change) and the rows already
        loaded are filtered again as the notification type says. Nothing for the current text. The last
        argument is not read. */
    void setFilterName (const juce::String& name, juce::NotificationType notification, bool unused = false);

    /** Stops a rebuild, takes the model as source (none for an empty pointer), empties the collected tags
        and main types and rebuilds. */
    void setModel (std::shared_ptr<MediaLibListModel> model);

    /** The tags of the result: those collected here, with the source's (unless every row is sorted). */
    std::set<int> getUsedTags() const;

    //==============================================================================
    int m_page = 1;
    int m_ownerId = 0;
    /** 0 none, 1 folder, 2 pack, 3 collection. */
    int m_ownerType = 0;
    juce::String m_name;
    bool m_favouritesOnly = false;
    MediaType m_mediaType = MediaType::All;
    int m_sortBy = 0;
    /** Collected from the tested rows; guarded by the source's lock. */
    std::set<int> m_usedTags;
    juce::Array<int> m_usedMediaMainTypes;
    juce::StringArray m_usedKeys;
    std::shared_ptr<MediaLibListModel> m_mediaModel;
    std::shared_ptr<MediaLibFilterModel> m_filterModel;
    /** The list holds only what is on this computer: the tags and main types of every row are collected
        here (otherwise those of the service's rows come with its answer). */
    bool m_sortAll = false;
    /** The list is loaded from the service page by page. */
    bool m_serverBacked = true;
    Sorter m_sorter = &VTMediaLibFile::SorterByName::compareElements;

    /** A source change with at least this many rows rebuilds off the message thread. */
    int m_asyncRebuildThreshold = 2000;

private:
    struct TagIndex;

    /** A source row was removed: its entry goes when the map names the rows as they were just before that
        removal; a notice that a rebuild has already taken into account (posted before it ran) or one that comes
        out of order has the map rebuilt instead, so that it never takes away a row still in the source. */
    void itemRemoved (int index) override;

    /** A removed source row below the considered ones moves that bound down by one. */
    void sourceRowRemoved (int index) override;

    /** The source's rows are the mapped ones without row `index`. Called with the source's lock held. */
    bool followsRemoval (SourceModel& source, int index) const;

    /** What a rebuild tests and sorts by: a copy of the fields and of the filter. */
    struct Criteria
    {
        juce::String name;
        bool favouritesOnly = false;
        MediaType mediaType = MediaType::All;
        int ownerType = 0;
        bool sortAll = false;
        Sorter sorter = nullptr;
        bool hasFilter = false;
        int options = 0;
        int mainType = 0;
        int soundSourceType = 0;
        int minRating = 0;
        bool showOnly = false;
        int tempoMin = 40;
        int tempoMax = 300;
        std::vector<int> tagIds;
        std::vector<int> withoutTypesIds;
        /** withoutTypesIds holds the same ids as tagIds, so that one test answers both. */
        bool withoutTypesAreTags = false;
        /** The search text lower-cased, when it is plain ASCII (else empty). */
        std::string asciiName;
    };

    /** What the filter collects from the rows it tests. */
    struct Found
    {
        std::set<int> tags;
        /** The tags met whose lookup ids count as used when they are instrument types (told apart in keep). */
        std::unordered_map<int, std::shared_ptr<VTMediaLibTag>> typeCandidates;
        juce::StringArray keys;
        juce::Array<int> mainTypes;
    };

    Criteria currentCriteria() const;
    static bool accept (VTMediaLibFile* item, const Criteria& criteria, Found& found);
    static bool passes (VTMediaLibFile* item, const Criteria& criteria, int& carriesFilterTags);
    static bool nameMatches (const VTMediaLibFile& item, const Criteria& criteria);
    static int compare (VTMediaLibFile* a, VTMediaLibFile* b, Sorter sorter);
    static int sortedPlace (const juce::Array<int>& map, int index, SourceModel& source, const Criteria& criteria);

    void timerCallback() override;
    void run() override;
    void startRebuildOffThread (bool emptyCollections);
    static void copyRows (SourceModel& source, std::vector<VTMediaLibFile*>& rows);
    static bool sameRows (SourceModel& source, const std::vector<VTMediaLibFile*>& rows);
    bool filterAndSort (const std::vector<VTMediaLibFile*>& rows, const Criteria& criteria, Found& found,
                        std::vector<int>& accepted, bool interruptible);
    bool filterAll (const std::vector<VTMediaLibFile*>& rows, const Criteria& criteria, Found& found, std::vector<int>& accepted,
                    bool interruptible, TagIndex* index);
    bool sortAccepted (const std::vector<VTMediaLibFile*>& rows, const Criteria& criteria, std::vector<int>& accepted,
                       bool interruptible);
    bool rebuildFromCopy (SourceModel& source, const Criteria& criteria);
    void rebuildLocked (SourceModel& source, const Criteria& criteria);
    void publish (juce::Array<int>& map, Found& found, std::vector<VTMediaLibFile*> mappedRows);
    void keep (Found& found);

    /** Per tag object, the rows that carry it, in row order; made by a full filtered pass. */
    struct TagIndex
    {
        /** Notes the item's tags as carried by the row (rows are added in order). */
        void addRow (int row, const VTMediaLibFile& item);

        /** Brings the lists up to the current tags revision by noting again the rows of the items whose tags
            changed since; false when that is not known or not worth it (the index must be made afresh). */
        bool catchUp();

        std::vector<VTMediaLibFile*> rows;
        std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, std::vector<int>>> postings;
        juce::uint64 tagsRevision = 0;
        /** Each tag object's place in postings. */
        size_t slotOf (const std::shared_ptr<VTMediaLibTag>& tag);
        std::vector<std::pair<const VTMediaLibTag*, size_t>> table;

        /** Empties the index for a new pass, keeping its lists' memory for the tags that pass notes. */
        void clearForReuse();
        std::vector<std::vector<int>> spareLists;
    };

    /** The rows that may pass the criteria's tag tests (a superset: each is still tested), in row order; false
        when the index cannot answer for these rows and criteria. */
    bool candidatesFromIndex (const std::vector<VTMediaLibFile*>& rows, const Criteria& criteria, std::vector<int>& out);
    static std::vector<int> rowsCarryingAll (const TagIndex& index, const std::vector<int>& lookupIds);

    /** Guards m_tagIndex (rebuilds on the message thread and on the proxy's thread never overlap, but either
        may run). */
    std::mutex m_tagIndexLock;
    std::unique_ptr<TagIndex> m_tagIndex;
    /** An index that could no longer answer, emptied: the next full pass notes its rows in its memory rather than in
        a megabyte or two of new memory. Guarded by m_tagIndexLock. */
    std::unique_ptr<TagIndex> m_spareTagIndex;

    /** Handed to the rebuild thread before it starts; the thread only reads it. */
    Criteria m_workCriteria;

    /** A rebuild has been asked for and its map is not in place yet. Guarded by the source's lock. */
    bool m_rebuildPending = false;

    /** Source rows 0 to m_coveredRows - 1 have been considered for the map. Guarded by the source's lock. */
    int m_coveredRows = 0;

    /** The source's rows 0 to m_coveredRows - 1 as the map names them, so that a removal's notice can be told
        from one the map already follows. Guarded by the source's lock. */
    std::vector<VTMediaLibFile*> m_mappedRows;

    /** The row list that the last new map replaced, which the next rebuild copies the rows into: for a large list
        that is most of a megabyte, which would otherwise be new memory at every rebuild. Guarded by the source's
        lock. */
    std::vector<VTMediaLibFile*> m_spareRows;

    JUCE_DECLARE_NON_COPYABLE (MediaLibListProxyModel)
};
