#pragma once

#include "model/VTAbstractListModelBase.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

class VTMediaLibFile;

/** The paged list of library items of one category, folder, pack or plugin request, with the tags, keys and
    main types that the whole result uses. The model does not own its items (the media library manager
    does); the manager fills it under getLock().

    The list has two kinds of writers: the answers of loads (a first page, a next page, a reload) and the
    user's changes that arrive while loads run (add() and remove()). One rule joins them, kept here: the list
    holds each item once; an answer is merged, and an item that a change put into the list or took out of it
    after the load was asked for stays as the change left it. A next page reads the service's listing again
    from a page that overlaps what the list holds, so that no item is skipped whatever moved in the listing
    meanwhile (see gatherNextPage()). */
class MediaLibListModel : public VTAbstractListModel<VTMediaLibFile*>, public std::enable_shared_from_this<MediaLibListModel>
{
public:
    MediaLibListModel() = default;

    /** Held by a load from the moment it is asked for until its answer is merged or dropped: the changes made
        meanwhile are what its answer must not undo. */
    class LoadMark
    {
    public:
        ~LoadMark();
        LoadMark (const LoadMark&) = delete;
        LoadMark& operator= (const LoadMark&) = delete;

    private:
        friend class MediaLibListModel;
        LoadMark (std::weak_ptr<MediaLibListModel> list, std::uint64_t changeCount)
            : model (std::move (list)), changes (changeCount)
        {
        }
        std::weak_ptr<MediaLibListModel> model;
        const std::uint64_t changes;
    };

    /** Marks the moment a load is asked for (a list not made by make_shared keeps every change it saw). */
    std::shared_ptr<LoadMark> markLoad();

    /** How an answer joins the list. */
    enum class Answer
    {
        /** The whole list, or its first page: rows the answer leaves out go, unless a later change added them. */
        replacing,
        /** A next page, and the listing goes on after it: appended after the rows held. */
        continuing,
        /** A next page that reached the end of the listing, or one whose reading failed: appended after the rows
            held. Only when it brought an item the list did not hold does a view ask for another page. */
        last
    };

    /** Under the data lock merges a load's answer by the rule above and posts modelChanged. `fromService` says
        the items are pages of the service's listing: the next page counts them, all but the items on this
        computer only that a first page comes with. `page` becomes the list's page when the answer replaces the
        list, continues it, or is the last and brings an item the list did not hold. Returns whether the answer
        changed the rows. */
    bool mergeAnswer (const juce::Array<VTMediaLibFile*>& items, const LoadMark* mark, Answer how, bool fromService, int page);

    /** Reads one page (1-based) of the service's listing into `items`. Returns whether the listing goes on after
        it (the page is full). Throws as the request does. */
    using PageReader = std::function<bool (int page, juce::Array<VTMediaLibFile*>& items)>;

    /** How a next page's reading ended. */
    enum class Gathered
    {
        /** At a page that brought an item the list would take, with the listing going on after it. */
        goesOn,
        /** At the service's own end of the listing: a page shorter than the page size. */
        ended,
        /** Cut short: the pages read forwards brought nothing the list would take, more of them than the items the
            list holds and the changes since the load can fill, or a page of nothing but items read before in
            this reading. Such answers are no listing: the page failed, and a later scroll reads again. */
        cutShort
    };

    /** Reads what a next page brings into `gathered`, in the listing's order, with pages of `pageSize`. The
        count of the service's items the list holds only says where to start. From there pages are read until one
        brings an item the list would take or the listing ends: a page of items the list holds already (the count
        was low) is no end. At most (items held + changes since the load was asked for) / pageSize + 1 pages are
        read forwards, so that one next page makes a bounded number of requests whatever the service answers.
        Then the page before the counted one, which overlaps what the list holds, is read too, and while a page
        read backwards brings an item the list would take, the one before it as well (an edit, a deletion or a
        move shifted items towards the start). On a failed read `gathered` keeps what was read before it. Called
        without the data lock. */
    Gathered gatherNextPage (int pageSize, const LoadMark* mark, const PageReader& readPage,
                             juce::Array<VTMediaLibFile*>& gathered);

    /** The service page a next page starts from: the one that holds the first item after those of the
        service's pages the list still holds, with pages of `pageSize`. */
    int nextServicePage (int pageSize);

    /** The search text of the last answer merged (empty: the list holds a folder's or a category's own
        content). A search covers what its text matches at any depth, so an item moved elsewhere inside the
        searched library stays. */
    juce::String heldSearch() const;
    void setHeldSearch (const juce::String& text);

    int size() override;
    /** currentPage */
    int page() override { return currentPage; }
    /** isLoadingMediaItems */
    bool isLoading() override { return isLoadingMediaItems; }

    /** The item at the row; null for a row out of range. */
    VTMediaLibFile* getDataPointer (int row) override;

    /** The stored pointer of a row below size() (the empty item's slot for any other row). */
    VTMediaLibFile*& getDataPointerRef (int row) override;

    /** The first row that holds the pointer, or -1. */
    int getIndexOf (VTMediaLibFile* const& item) override;

    /** Under the data lock appends the item unless the list holds it already, and notes the change for the loads
        under way. With notify, posts itemAdded for the new row. */
    void add (VTMediaLibFile* item, bool notify);

    /** The item, if the list holds it, has become the service's (its upload ended): it has a place in the
        service's listing, which the next page's count follows. */
    void markAsServiceItem (VTMediaLibFile* item);

    /** Under the data lock removes the row holding the item and notes the change for the loads under way;
        with notify, posts itemRemoved for it. An absent item changes no row. */
    void remove (VTMediaLibFile* item, bool notify);

    /** A load for this list is under way. */
    std::atomic<bool> isLoadingMediaItems { false };
    /** Returned for rows past the end. */
    VTMediaLibFile* m_emptyItem = nullptr;
    /** The rows; read and changed under getLock(). */
    juce::Array<VTMediaLibFile*> m_items;
    /** The last page appended; -1 after the whole list was filled in one step. */
    std::atomic<int> currentPage { 1 };
    /** The next page request starts again at page 1. */
    std::atomic<bool> resetPages { false };
    /** The last next page asked for failed (the service did not answer): a view asks for it again. */
    std::atomic<bool> pageFailed { false };
    /** Ids of the tags that the whole result uses; under getLock(). */
    std::set<int> usedTags;
    /** The main types that occur in the result; under getLock(). */
    juce::Array<int> usedMediaMainTypes;
    /** The musical keys that occur in the result; under getLock(). */
    juce::StringArray usedKeys;

private:
    void noteChange (VTMediaLibFile* item, bool inList);
    /** A change made after the load was asked for last left the item in the list (inList) or out of it. Under
        the data lock. */
    bool changedSince (VTMediaLibFile* item, const LoadMark* mark, bool& inList) const;
    /** The page holds an item that a merge would add: one the list does not hold, that no change since the load
        was asked for took out, and that is not in `gathered`. Takes the data lock. */
    bool bringsNew (const juce::Array<VTMediaLibFile*>& page, const LoadMark* mark, const juce::Array<VTMediaLibFile*>& gathered);
    /** How many pages a next page may read forwards: see gatherNextPage(). Takes the data lock. */
    int forwardPagesAllowed (int pageSize, const LoadMark* mark);
    void loadEnded (std::uint64_t changes);

    /** A change of the rows by the user's side, numbered in order. */
    struct Change
    {
        std::uint64_t number = 0;
        bool inList = false;
    };
    /** The changes counted so far; under getLock(). */
    std::uint64_t m_changeCount = 0;
    /** The last change of each item, kept while a load asked before it may still answer; under getLock(). */
    std::map<VTMediaLibFile*, Change> m_changes;
    /** The change counts at which the loads under way were asked for; under getLock(). */
    std::multiset<std::uint64_t> m_loadsUnderWay;
    /** The items that the service's pages brought; under getLock(). */
    std::unordered_set<VTMediaLibFile*> m_fromService;
    /** See heldSearch(); under getLock(). */
    juce::String m_heldSearch;
};
