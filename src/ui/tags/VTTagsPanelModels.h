#pragma once

#include "app/VTUIModel.h"
#include "model/TagsListModel.h"
#include "model/VTSortFilterProxyListModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

/** The models behind every list of tags the user picks from: a sorted, filtered view of the library's tags,
    and the list-box model that shows one such view with a selected flag per row. */
namespace VTTagsPanelModels
{
/** The tags of some kinds of a tag list, in natural order of their names (case ignored), optionally only those
    whose name contains a search text and only those whose key (id, negated for an offline tag) is in a set.

    The proxy keeps the tags of its kinds in that order together with the rows of the list as it last read them.
    A change of the list is found by comparing its rows with those (pointers only), and only the rows that changed
    are placed again, each by a binary search; the search text and the keys filter the kept order without sorting.
    A change reported by the list is found, placed and filtered on the proxy's own thread, off the list's lock but for
    the comparison, and the new rows swapped in (the rows shown until then are those of the last complete order); the
    thread that delivers the report reads no row. A filter asked for places up to mostRowsPlacedAtOnce changed rows on
    its own thread, more on the proxy's. */
class SortFilterTagsListModel : public VTSortFilterProxyListModel<std::shared_ptr<VTMediaLibTag>>
{
public:
    /** The rows the proxy shows as one whole that never changes: each row's tag, the text of its name when shown,
        and the row of each tag (the first when one shows twice), made at its first use. A proxy hands out the
        same whole again while its rows are the same tags with the same names. */
    struct ShownRows
    {
        std::vector<std::shared_ptr<VTMediaLibTag>> tags;
        std::vector<const void*> names;

        int rowOf (const VTMediaLibTag* tag) const;
        bool sameAs (const ShownRows& other) const { return tags == other.tags && names == other.names; }

    private:
        mutable std::once_flag m_rowsMade;
        mutable std::unordered_map<const VTMediaLibTag*, int> m_rowOfTag;
        friend class SortFilterTagsListModel;
    };

    /** Most changed rows a filter asked for places on the calling thread. */
    static constexpr int mostRowsPlacedAtOnce = 512;

    SortFilterTagsListModel (TagType tagType, std::shared_ptr<TagsListModel> tagsModel);
    SortFilterTagsListModel (std::set<TagType> tagTypes, std::shared_ptr<TagsListModel> tagsModel);
    ~SortFilterTagsListModel() override;

    /** Stores the text and the ids and rebuilds at once, unless both equal the stored ones (then nothing at all).
        The proxy's own getTagIds() may be passed to change the text alone. */
    void filter (const juce::String& text, const std::set<int>& tagIds);

    juce::String getSearchText() const { return m_searchText; }
    const std::set<int>& getTagIds() const { return m_tagIds; }

    /** With true, an empty id set puts no condition on the key. Takes effect at the next rebuild. */
    void setAcceptAllWithoutIds (bool acceptAll);
    bool isAcceptAllWithoutIds() const { return m_acceptAllWithoutIds; }

    const std::set<TagType>& getTagTypes() const { return m_tagTypes; }

    /** Every row's tag, read under the source's lock in one go (empty without a source). */
    juce::Array<std::shared_ptr<VTMediaLibTag>> getTags();
    /** The rows as of the proxy's last notification or later, taken at no cost per row (over a list other than
        the one it was made with, read from it). */
    std::shared_ptr<const ShownRows> getShownRows();

    /** Brings the rows up to date now, on the calling thread (also a tag renamed in place is placed again), then
        posts modelChanged. */
    void filterChanged() override;

    /** How many rebuilds placed rows since construction (one that only filtered the kept order counts none). */
    int getSortCount() const { return m_sortCount.load(); }
    /** How many comparisons of two names the rebuilds made since construction, on any thread. */
    std::uint64_t getComparisonCount() const { return m_comparisons.load() + m_comparisonsOnCallers.load(); }
    /** Those of them made on the threads that asked for a rebuild (the proxy's own thread not counted). */
    std::uint64_t getComparisonsOnCallers() const { return m_comparisonsOnCallers.load(); }
    /** How many rows (of the list or of the kept order) the rebuilds read on the threads that asked for them. */
    std::uint64_t getRowsReadOnCallers() const { return m_rowsOnCallers.load(); }

    bool isAccept (std::shared_ptr<VTMediaLibTag>& tag) override;
    int compareData (std::shared_ptr<VTMediaLibTag>& a, std::shared_ptr<VTMediaLibTag>& b) const override;

    // From the list: its rows are compared with the kept ones and the change placed (see the class comment).
    void modelChanged() override;
    void itemAdded (int index) override;
    void itemRemoved (int index) override;

protected:
    /** The proxy's thread: places a large change off the list's lock and swaps it in. */
    void run() override;

private:
    /** A kept row of the order: the list's row, the tag's key, the tag and its name's text when placed. */
    struct Entry
    {
        int row;
        int key;
        const VTMediaLibTag* tag;
        const void* name;
    };
    struct Change;
    /** The search text lower-cased, the keys sorted, and whether any key is accepted, as read under the list's lock. */
    struct Filter
    {
        std::vector<int> keys;
        bool anyKey = false;
        std::string needle;
    };
    enum class Caller
    {
        report,
        filter,
        ownThread
    };

    void bringUpToDate (Caller caller);
    Change changeOfList (bool checkNames, bool stoppable);
    std::vector<Entry> placed (Change& change, bool stoppable);
    void commit (Change& change, std::vector<Entry> order);
    Filter currentFilter() const;
    juce::Array<int> filtered (const Filter& filter, bool stoppable);
    void filterKeptOrder();
    void startPlacing();
    /** The rows shown for these rows of the kept order, the last ones when equal. */
    std::shared_ptr<const ShownRows> shownFor (const juce::Array<int>& rows, bool stoppable);
    void show (juce::Array<int>& rows, std::shared_ptr<const ShownRows> shown);
    const std::string& lowerNameOf (const Entry& entry);

    std::set<TagType> m_tagTypes;
    /** Held by whoever brings the order up to date (the message thread or the proxy's thread). */
    std::mutex m_updateLock;
    /** The list's rows as last read (holding their tags), the tags of the kinds among them in order, and the
        lower-cased name of each row, made at the first search that reads it. Changed under the list's lock and
        m_updateLock; read under either. */
    std::vector<std::shared_ptr<VTMediaLibTag>> m_keptRows;
    std::vector<Entry> m_order;
    std::vector<std::string> m_lowerNames;
    std::vector<char> m_lowerNameMade;
    bool m_orderMade = false;
    /** What getShownRows() hands out; written with m_indices under the list's lock. */
    std::shared_ptr<const ShownRows> m_shown;
    /** The filter; written on the message thread under the list's lock, read under it by any thread. */
    juce::String m_searchText;
    std::set<int> m_tagIds;
    bool m_acceptAllWithoutIds = false;
    std::atomic<int> m_sortCount { 0 };
    std::atomic<std::uint64_t> m_comparisons { 0 }, m_comparisonsOnCallers { 0 }, m_rowsOnCallers { 0 };
    /** Whether the proxy's thread is placing, and whether a change was reported meanwhile (it places again). */
    std::mutex m_placingLock;
    bool m_placing = false, m_placingAsked = false;
    std::shared_ptr<TagsListModel> m_tagsModel;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SortFilterTagsListModel)
    JUCE_DECLARE_NON_COPYABLE (SortFilterTagsListModel)
};

/** The rows of a juce::ListBox over one proxy: the rows the proxy showed at its last notification, read from it
    when painted, and the selected tags by identity, kept across reloads of the proxy while it shows them. A change of
    the proxy costs as many look-ups as tags are selected, not as many as it shows. Rows are Item components. Message
    thread only. */
class TagsListboxModel : public juce::ListBoxModel, public ListModelListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectedTagsChanged() { }
        virtual void modelChanged() { }
    };

    /** A row: a click toggles it; under the mouse it is highlighted, and an unselected one shows a plus glyph. */
    class Item : public juce::Component, public UIModel::VTUIModelDefaultListener
    {
    public:
        Item (TagsListboxModel& model, int row);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics& g) override;
        void appColourThemeChanged() override { repaint(); }

        int getRow() const { return m_row; }
        void setRow (int row);

    private:
        TagsListboxModel& m_model;
        int m_row;
    };

    /** Registers with the proxy, which must outlive this model or be deleted after it; the rows arrive with the
        proxy's next notification. */
    explicit TagsListboxModel (SortFilterTagsListModel* sortFilterModel);
    /** Leaves the proxy's listeners (when the proxy still exists). */
    ~TagsListboxModel() override;

    int getNumRows() override { return m_shown != nullptr ? (int)m_shown->tags.size() : 0; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override { }
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void selectedRowsChanged (int) override { }

    /** Selects or clears a row; with single selection a selected row clears all others. Nothing for a row out of
        range or a flag already so. Tells the listeners. */
    void setSelected (int row, bool selected);
    bool isSelected (int row) const;
    /** The row's tag (empty out of range). */
    std::shared_ptr<VTMediaLibTag> getTag (int row) const;

    /** The selected rows' tags in row order. */
    juce::Array<std::shared_ptr<VTMediaLibTag>> getSelectedTags() const;

    /** Selects the rows holding these very tag objects in one pass, the others left as they are; a list of single
        selection takes the last of them that it shows (clearing the rest). With notify, tells the listeners once
        when a flag changed. True when one did. */
    bool selectTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags, bool notify);
    /** True when a row holds this very tag object (a hash lookup). */
    bool showsTag (const VTMediaLibTag* tag) const { return tag != nullptr && m_shown != nullptr && m_shown->rowOf (tag) >= 0; }

    /** Selects the first row whose tag value equals the name exactly (case-sensitive). */
    void select (const juce::String& name);
    /** Clears the row holding this very tag object, telling the listeners, when it is selected. */
    void deselect (std::shared_ptr<VTMediaLibTag> tag);
    /** Clears every row; with notify, tells the listeners even when nothing was selected. */
    void clearSelection (bool notify);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    int getNumListeners() const { return m_listeners.size(); }

    SortFilterTagsListModel* getSortFilterModel() const { return m_sortFilterModel; }

    void setMultipleSelection (bool multiple) { m_multipleSelection = multiple; }
    bool isMultipleSelection() const { return m_multipleSelection; }

    /** How many rows the changes of the proxy made this model read since construction. */
    std::uint64_t getRowsRead() const { return m_rowsRead; }

    /** selectedTagsChanged() to every listener, the last added first. */
    void notifySelectedTagsChanged();

    // From the proxy: the rows follow it, the selection kept by tag identity.
    void itemRemoved (int index) override;
    void itemAdded (int index) override;
    void modelChanged() override;

private:
    void rebuildRows();
    template <typename Call> void callListeners (Call&& call);

    const std::shared_ptr<VTMediaLibTag>* tagAt (int row) const
    {
        return m_shown != nullptr && juce::isPositiveAndBelow (row, (int)m_shown->tags.size()) ? &m_shown->tags[(size_t)row]
                                                                                                : nullptr;
    }

    std::shared_ptr<const SortFilterTagsListModel::ShownRows> m_shown;
    /** The selected tags, each also a row of m_shown. */
    std::unordered_map<const VTMediaLibTag*, std::shared_ptr<VTMediaLibTag>> m_selected;
    std::uint64_t m_rowsRead = 0;
    SortFilterTagsListModel* m_sortFilterModel;
    juce::WeakReference<SortFilterTagsListModel> m_proxyReference;
    juce::Array<Listener*> m_listeners;
    bool m_multipleSelection = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TagsListboxModel)
    JUCE_DECLARE_NON_COPYABLE (TagsListboxModel)
};
} // namespace VTTagsPanelModels
