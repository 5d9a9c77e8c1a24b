// The list-model framework: notifications (posted and at once), the media and tag source models, and the
// sort-and-filter proxy's rebuilds, insertions and removals, on the calling thread and on its own thread.
#include "model/MediaLibListModel.h"
#include "model/TagsListModel.h"
#include "model/TagsListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSortFilterProxyListModel.h"
#include "model/VTUser.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
/** Records every notification, and whether it came on the message thread. */
struct RecordingListener : public ListModelListener
{
    // The recorder overrides both forms of modelChanged(). In the tests here a full change is
    // recorded as "changed(model)", so a bare "changed" in calls would mean that the form without
    // a model had been called directly.
    void modelChanged() override { calls.push_back ("changed"); }
    void modelChanged (VTAbstractListModelBase* model) override
    {
        calls.push_back ("changed(model)");
        lastModel = model;
        noteThread();
    }
    void itemRemoved (int index) override
    {
        calls.push_back ("removed " + std::to_string (index));
        noteThread();
    }
    void itemAdded (int index) override
    {
        calls.push_back ("added " + std::to_string (index));
        noteThread();
    }

    // The flag is never set back, so one callback off the message thread is enough to fail a test
    // that looks at it after many notifications.
    void noteThread()
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread = true;
    }

    std::vector<std::string> calls;
    // Compared by address only; the recorder neither owns the model nor reads through this
    // pointer.
    VTAbstractListModelBase* lastModel = nullptr;
    bool offMessageThread = false;
};

/** A listener that overrides only modelChanged(). */
struct CountingListener : public ListModelListener
{
    // Counts additions and removals too, since the callbacks left as inherited end up here;
    // ListenerOfModelChangedOnlyHearsEveryPostedKind depends on that.
    void modelChanged() override { ++count; }
    int count = 0;
};

// Each call makes a new object, so two tags with the same id and value are still different tags to
// getIndexOf(). A userId of 0 stands for a tag that belongs to nobody.
std::shared_ptr<VTMediaLibTag> makeTag (int id, const juce::String& value, int userId = 0)
{
    return std::make_shared<VTMediaLibTag> (id, TagType::Genre, value, juce::StringArray(), userId);
}

/** A proxy over tags that keeps the values not starting with "x" and orders them by their first letter,
    so that values with the same first letter compare equal. */
class LetterProxy : public VTSortFilterProxyListModel<std::shared_ptr<VTMediaLibTag>>
{
public:
    // The rebuild thread calls isAccept() and compareData() of this class and writes its members.
    // It has to stop here, while they still exist; by the time the base class destructor runs they
    // are gone.
    ~LetterProxy() override { stopRebuild(); }

    // The first rebuild is done on the calling thread before this returns, so tests read values()
    // straight after it.
    void setModel (std::shared_ptr<TagsListModel> model) { setSourceModel (model); }

    // Called for source rows during a rebuild, on whichever thread runs it, and also when a row is
    // added. It doubles as the probe by which tests see how far a rebuild has come.
    bool isAccept (std::shared_ptr<VTMediaLibTag>& tag) override
    {
        // Counted before the delay below, so a test that waits for a count knows that the rebuild
        // is still inside or just past that call.
        ++accepted;

        // Null on a thread that was not started as a juce::Thread, and then threadName keeps its
        // old value. A name found here therefore comes from a rebuild on the proxy's own thread.
        if (auto* thread = juce::Thread::getCurrentThread())
            threadName = thread->getThreadName();

        // Stretches a rebuild so that a test can act in the middle of it.
        if (delayMs > 0)
            juce::Thread::sleep (delayMs);

        // A null row is refused before its value is read, which is also what lets compareData()
        // dereference both tags without a check.
        return tag != nullptr && !tag->value.startsWith ("x");
    }

    // Negative puts a before b: for "a1" and "b1" it is 97 - 98 = -1. "b1" and "b2" give 0, so
    // their order shows whether the sort is stable and where an added row goes among its equals.
    int compareData (std::shared_ptr<VTMediaLibTag>& a, std::shared_ptr<VTMediaLibTag>& b) const override
    {
        return (int)a->value[0] - (int)b->value[0];
    }

    // Goes through the proxy's public access row by row and takes no lock for the whole walk, so
    // call it when no rebuild is running and no source write is under way.
    juce::StringArray values()
    {
        juce::StringArray result;

        for (int i = 0; i < size(); ++i)
            result.add (getDataPointer (i)->value);

        return result;
    }

    // Atomic because the rebuild thread counts while the test's thread polls, and because a test
    // changes delayMs while a rebuild reads it.
    std::atomic<int> accepted { 0 };
    std::atomic<int> delayMs { 0 };
    // Not atomic: the test reads it only after the notification that ends the rebuild has arrived.
    juce::String threadName;
};

// Gives the tags the ids 1, 2, 3 and so on in the order of the values. The rows go straight into
// m_items without lock or notification, which is enough as long as no proxy or listener is
// attached yet.
std::shared_ptr<TagsListModel> tagsModel (std::initializer_list<const char*> values)
{
    auto model = std::make_shared<TagsListModel>();
    int id = 1;

    for (auto* value : values)
        model->m_items.add (makeTag (id++, value));

    return model;
}

/** Items named by one letter each, made at their first use and kept while the object lives. */
struct NamedItems
{
    // The same letter gives the same pointer each time, and that identity is what the list
    // compares when it looks for an item it holds already.
    VTMediaLibFile* operator() (char name)
    {
        auto& slot = items[name];
        if (slot == nullptr)
            slot = std::make_unique<VTMediaLibFile>();
        return slot.get();
    }

    // Letters may repeat: "abca" gives four entries of which the first and the last are one
    // pointer, the way an answer that lists an item twice looks to the model.
    juce::Array<VTMediaLibFile*> of (const std::string& names)
    {
        juce::Array<VTMediaLibFile*> list;
        for (auto name : names)
            list.add ((*this) (name));
        return list;
    }

    // Owns the items; the models get plain pointers, so this object has to live as long as rows
    // are read. Tests also walk it to turn a row's pointer back into its letter.
    std::map<char, std::unique_ptr<VTMediaLibFile>> items;
};

//==============================================================================
TEST (ListModelTest, ModelIdIsTheLowBitsOfTheAddressInHex)
{
    MediaLibListModel a, b;
    // The address is cut to 32 bits and then widened as an unsigned value, so the top bit cannot
    // turn into a sign. An address of 0x7ffd12345678 gives "0x12345678".
    const auto expected = "0x" + juce::String::toHexString ((juce::int64) (juce::uint32) (juce::pointer_sized_uint)&a);

    EXPECT_EQ (a.getModelId(), expected);
    EXPECT_TRUE (a.getModelId().substring (2).containsOnly ("0123456789abcdef"));
    EXPECT_NE (a.getModelId(), b.getModelId());

    // A name set by hand replaces the one derived from the address.
    a.setModelId ("sounds");
    EXPECT_EQ (a.getModelId(), "sounds");
}

TEST (ListModelTest, ListenerOfModelChangedOnlyHearsEveryPostedKind)
{
    MediaLibListModel model;
    CountingListener listener;
    model.addListener (&listener);

    // With true a notification is posted, with false it is delivered inside the call. The count is
    // still 0 after these three because nothing has run the message loop yet.
    model.notifyItemAdded (0, true);
    model.notifyItemRemoved (0, true);
    model.notifyModelChanged (true);
    EXPECT_EQ (listener.count, 0);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.count == 3; }));
    // Waiting for three calls would not notice a fourth, so the loop runs a little longer before
    // the count is checked again.
    runMessageLoopFor (20);
    EXPECT_EQ (listener.count, 3);
    model.removeListener (&listener);
}

TEST (ListModelTest, NotificationsAtOnceGoFromTheLastListenerToTheFirst)
{
    MediaLibListModel model;
    std::vector<int> order;

    // Overrides modelChanged() alone, so it is reached by the itemAdded notification further down
    // as well.
    struct Ordered : public ListModelListener
    {
        Ordered (std::vector<int>& o, int n) : order (o), number (n) { }
        void modelChanged() override { order.push_back (number); }
        std::vector<int>& order;
        int number;
    };

    Ordered first (order, 1), second (order, 2);
    model.addListener (&first);
    model.addListener (&second);
    // Adding a listener a second time, or adding null, has no effect. If the second registration
    // counted, the order below would be 2, 2, 1.
    model.addListener (&second);
    model.addListener (nullptr);

    model.notifyModelChanged (false);
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));

    model.removeListener (&second);
    // Removing a listener that is no longer registered does nothing; the first listener stays and
    // still gets the next call.
    model.removeListener (&second);
    order.clear();
    model.notifyItemAdded (4, false);
    EXPECT_EQ (order, (std::vector<int> { 1 }));
    model.removeListener (&first);
}

TEST (ListModelTest, ModelChangedCarriesTheModel)
{
    MediaLibListModel model;
    RecordingListener listener;
    model.addListener (&listener);
    model.notifyModelChanged (false);

    EXPECT_EQ (listener.lastModel, &model);
    model.removeListener (&listener);
}

TEST (ListModelTest, PostedNotificationOfADeletedModelIsDropped)
{
    // Declared outside the block so that it outlives the model. Were the posted message still
    // delivered, it would find a live listener and raise the count.
    CountingListener listener;
    {
        MediaLibListModel model;
        model.addListener (&listener);
        model.notifyModelChanged (true);
    }

    // The message was posted while the model lived, and this is the first time the loop runs
    // since, after the model's end.
    runMessageLoopFor (30);
    EXPECT_EQ (listener.count, 0);
}

//==============================================================================
TEST (MediaLibListModelTest, NewModelIsOnPageOneAndNotLoading)
{
    MediaLibListModel model;
    EXPECT_EQ (model.page(), 1);
    EXPECT_FALSE (model.isLoading());
    EXPECT_FALSE (model.resetPages);
    EXPECT_EQ (model.size(), 0);

    // isLoading() follows this flag at once, without any notification.
    model.isLoadingMediaItems = true;
    EXPECT_TRUE (model.isLoading());
}

TEST (MediaLibListModelTest, RowsOutOfRangeGiveNull)
{
    MediaLibListModel model;
    VTMediaLibFile item;
    // The false keeps the addition silent; the row is there as soon as the call returns.
    model.add (&item, false);

    EXPECT_EQ (model.getDataPointer (0), &item);
    EXPECT_EQ (model.getDataPointer (1), nullptr);
    EXPECT_EQ (model.getDataPointer (-1), nullptr);
}

TEST (MediaLibListModelTest, AddHoldsEachItemOnceAndPostsTheNewRow)
{
    MediaLibListModel model;
    RecordingListener listener;
    model.addListener (&listener);
    VTMediaLibFile a, b;

    {
        // The three additions run while this thread already holds the model's lock.
        // juce::CriticalSection lets its owner enter again, so add() may be called from inside a
        // locked stretch like this one.
        const juce::ScopedLock sl (model.getLock());
        model.add (&a, true);
        model.add (&b, true);
        // The item is held already, so neither a row nor a notification comes of it; the expected
        // calls name rows 0 and 1 only.
        model.add (&a, true);
    }

    EXPECT_EQ (model.size(), 2);
    EXPECT_EQ (model.getIndexOf (&a), 0);
    EXPECT_EQ (model.getIndexOf (&b), 1);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return listener.calls.size() == 2; }));
    runMessageLoopFor (20);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "added 0", "added 1" }));
    EXPECT_FALSE (listener.offMessageThread);
    model.removeListener (&listener);
}

TEST (MediaLibListModelTest, RemoveTellsOnlyWhenAskedAndOnlyForAPresentItem)
{
    MediaLibListModel model;
    RecordingListener listener;
    model.addListener (&listener);
    VTMediaLibFile a, b, c, absent;
    model.add (&a, false);
    model.add (&b, false);
    model.add (&c, false);

    // Asking for a notification is not enough: an item that is not in the list causes none.
    model.remove (&absent, true);
    model.remove (&a, false);
    // The silent removal of a has moved b to row 0 and c to row 1. The notification carries the
    // row c had just before it left, so "removed 1" is expected and not its first row 2.
    model.remove (&c, true);

    EXPECT_EQ (model.size(), 1);
    EXPECT_EQ (model.getDataPointer (0), &b);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    runMessageLoopFor (20);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "removed 1" }));
    model.removeListener (&listener);
}

TEST (MediaLibListModelTest, AnswersMergeByTheRuleOfTheList)
{
    // Items named by letters; a step is a user's change ("+x" added, "-x" removed), a load asked for ("ask"), an
    // answer of the load asked last ("replace:abc", "page:abc", a page that ends the listing "last:abc", from the
    // service's listing unless "local:abc"), or the end of that load ("end").
    struct Case
    {
        const char* what;
        // Run in order on a model made for the case, so each case starts with an empty list on
        // page 1.
        std::vector<std::string> steps;
        // The letters of the expected rows in list order; unlike the scrolling test further down,
        // order counts here.
        const char* rows;
        int page;
    };
    // In "ask", "-b", "+b", "replace:ac" the answer lacks b, but the user's last word on it was to
    // add it, so it is kept behind the answer's rows: "acb". With "ask", "-b", "replace:abc" the
    // last word was a removal, so b is left out although the answer brings it.
    const Case cases[] = {
        { "an answer holding an item twice lists it once", { "ask", "replace:abca" }, "abc", 1 },
        { "a later page that brings an item again lists it once", { "ask", "replace:ab", "ask", "page:bc" }, "abc", 2 },
        { "an item added while the load waits stays", { "ask", "+d", "replace:abc" }, "abcd", 1 },
        { "an item removed while the load waits stays out", { "ask", "-b", "replace:abc" }, "ac", 1 },
        { "removed, then added again while the load waits: listed", { "ask", "-b", "+b", "replace:ac" }, "acb", 1 },
        { "removed before the load was asked for: the answer has it", { "+b", "-b", "ask", "replace:abc" }, "abc", 1 },
        { "an item arrived before a later page brings it: once", { "ask", "replace:ab", "+c", "ask", "page:cd" }, "abcd", 2 },
        { "a removal while a later page waits keeps it out", { "ask", "replace:ab", "ask", "-c", "page:cd" }, "abd", 2 },
        { "the end of the listing bringing nothing new keeps the page", { "ask", "replace:ab", "ask", "last:ab" }, "ab", 1 },
        { "the end of the listing bringing an item moves the page on", { "ask", "replace:ab", "ask", "last:bc" }, "abc", 2 },
        { "a later page bringing nothing new before the end moves the page on",
          { "ask", "replace:ab", "ask", "page:ab" },
          "ab",
          2 },
        { "a local answer replaces like a first page", { "ask", "replace:ab", "ask", "local:cb" }, "cb", 1 },
        { "a change forgotten once no load waits for it", { "ask", "-a", "end", "ask", "replace:ab" }, "ab", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto model = std::make_shared<MediaLibListModel>();
        NamedItems item;
        // The mark stands for a load that is under way. While it is held, the model remembers
        // additions and removals so that mergeAnswer() can apply them to the answer; letting go of
        // it ends the load, and a later load is not affected by those changes.
        std::shared_ptr<MediaLibListModel::LoadMark> asked;
        // The page of the last first-page answer, set back to 1 by "replace". The later-page steps
        // pass page + 1, which is 2 in these cases; whether the model takes that number over is
        // what the page column checks.
        int page = 1;

        for (const auto& step : c.steps)
        {
            // For a step without a colon find() gives npos, and npos + 1 wraps to 0, so tail is
            // the whole step. That does no harm, as only the steps with a colon use it.
            const auto tail = step.substr (step.find (':') + 1);
            // The whole words are compared first, then the sign in the first character, then the
            // prefixes. rfind with position 0 matches only at the start, so it serves as a "starts
            // with" test.
            if (step == "ask")
                asked = model->markLoad();
            else if (step == "end")
                asked.reset();
            else if (step[0] == '+')
                model->add (item (step[1]), true);
            else if (step[0] == '-')
                model->remove (item (step[1]), true);
            else if (step.rfind ("replace:", 0) == 0)
                model->mergeAnswer (item.of (tail), asked.get(), MediaLibListModel::Answer::replacing, true, page = 1);
            else if (step.rfind ("local:", 0) == 0)
                model->mergeAnswer (item.of (tail), asked.get(), MediaLibListModel::Answer::replacing, false, 1);
            else if (step.rfind ("page:", 0) == 0)
                model->mergeAnswer (item.of (tail), asked.get(), MediaLibListModel::Answer::continuing, true, page + 1);
            else if (step.rfind ("last:", 0) == 0)
                model->mergeAnswer (item.of (tail), asked.get(), MediaLibListModel::Answer::last, true, page + 1);
        }

        // Finds the letter of each row by its pointer. A row that is none of the named items would
        // add no letter, and the comparison below would fail on the shorter string.
        std::string rows;
        for (int row = 0; row < model->size(); ++row)
            for (auto& entry : item.items)
                if (entry.second.get() == model->getDataPointer (row))
                    rows += entry.first;
        EXPECT_EQ (rows, c.rows);
        EXPECT_EQ (model->page(), c.page);
    }
    // The additions and removals above posted notifications; they are run off here and do not wait
    // in the queue for the next test.
    runMessageLoopFor (20);
}

TEST (MediaLibListModelTest, NextPageFollowsWhatTheListHoldsOfTheServicesPages)
{
    auto model = std::make_shared<MediaLibListModel>();
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    // firstPage is what the service answers, ten items, and it is used for several answers below.
    // It keeps the items that are removed from the list in between.
    juce::Array<VTMediaLibFile*> firstPage, arrived;
    for (int i = 0; i < 10; ++i)
    {
        items.push_back (std::make_unique<VTMediaLibFile>());
        firstPage.add (items.back().get());
    }
    items.push_back (std::make_unique<VTMediaLibFile>());
    auto* local = items.back().get();
    // Marks the item as being on this computer only, which keeps it out of the count that
    // nextServicePage() works from.
    local->m_local = true;
    items.push_back (std::make_unique<VTMediaLibFile>());
    auto* movedIn = items.back().get();
    items.push_back (std::make_unique<VTMediaLibFile>());
    auto* uploaded = items.back().get();
    uploaded->m_local = true;

    // The null mark means that no changes made during a load are to be applied; the answer is
    // taken as it stands.
    model->mergeAnswer (firstPage, nullptr, MediaLibListModel::Answer::replacing, true, 1);
    // The next page is the number of service items held divided by the page size, rounded down,
    // plus one: 10 / 5 + 1 = 3.
    EXPECT_EQ (model->nextServicePage (5), 3) << "two whole pages held";

    // An item of this computer only is not in the service's listing: the next page stays.
    model->add (local, true);
    EXPECT_EQ (model->nextServicePage (5), 3);

    // One of the service's moved in, and one whose upload ended while listed, are in its listing too: with pages
    // of 12, the ten of the first answer and these two fill the first page.
    model->add (movedIn, true);
    model->add (uploaded, true);
    // The uploaded item still counts as local here, so eleven service items are held: 11 / 12 + 1
    // = 1.
    EXPECT_EQ (model->nextServicePage (12), 1);
    uploaded->m_local = false;
    // The item came into the list as a local one, so the model is told about its change after the
    // flag is cleared. It then counts twelve: 12 / 12 + 1 = 2.
    model->markAsServiceItem (uploaded);
    EXPECT_EQ (model->nextServicePage (12), 2);
    model->remove (movedIn, true);
    model->remove (uploaded, true);

    // An item that left moves the service's later items a place forwards: the page that holds the one after
    // the last held is asked for again.
    model->remove (firstPage[3], true);
    // Nine are left: 9 / 5 + 1 = 2. The service's tenth item may now stand on page 2 in place
    // nine, and going on with page 3 would miss what moved there.
    EXPECT_EQ (model->nextServicePage (5), 2);

    // A first page comes with what is on this computer only: that part is no page of the service's.
    auto withLocalPart = firstPage;
    // Put into a copy, so firstPage stays the plain service answer for the last step.
    withLocalPart.insert (0, local);
    model->mergeAnswer (withLocalPart, nullptr, MediaLibListModel::Answer::replacing, true, 1);
    model->remove (firstPage[3], true);
    // Nine service items give 9 / 10 + 1 = 1. If the local item counted, ten would give page 2,
    // and the item that moved up onto page 1 would be passed over.
    EXPECT_EQ (model->nextServicePage (10), 1) << "nine of the first page held";

    // A local answer holds nothing of the service's pages.
    model->mergeAnswer (firstPage, nullptr, MediaLibListModel::Answer::replacing, false, -1);
    // With nothing counted the formula gives 0 / 5 + 1 = 1, although ten rows are listed.
    EXPECT_EQ (model->nextServicePage (5), 1);
    runMessageLoopFor (20);
}

TEST (MediaLibListModelTest, NextPagesListEveryItemOfTheServicesListingWhateverMovedInIt)
{
    // The service's listing holds the items a to n in this order, in pages of 4. A step is a load of the first page
    // ("first"), a first page that failed and lists what this computer knew ("known:abcdefgh"), one next page
    // ("next"), or the user scrolling to the end ("end": next pages until the list's page stays). Changes: on the
    // service only, an item sorted last ("last:b", a rename), an item gone ("gone:b", deleted or moved out), an
    // item put at a place ("put:x9", moved back to the top, sorted by its name); in the list, an item removed
    // ("-b") or added ("+x"); on both, items put at the top in this order ("arrive:xyz", moved back or uploaded)
    // or gone ("drop:abc", deleted). "midway:" makes the change after the next load's first read of a page. A next
    // page cut short is asked again by the next scroll, as a failed one. Scrolled to the end, the list holds each
    // item of the listing once and nothing else.
    struct Case
    {
        const char* what;
        std::vector<std::string> steps;
    };
    // In the first case "abcd" is read, then b goes to the end and the listing is
    // "acdefghijklmnb". Four held items point to page 2, which is now "fghi", while e has slid
    // onto page 1. The list gets e only because earlier pages are read again as well.
    const Case cases[] = {
        { "an item of the first page renamed so that it sorts last", { "first", "last:b", "end" } },
        { "an item of the first page deleted, and one moved back to the top that sorts into a later page",
          { "first", "gone:b", "-b", "put:x9", "+x", "end" } },
        { "an item deleted on the service, not yet in the list, as a next page is read",
          { "first", "next", "gone:b", "next", "-b", "end" } },
        { "an item deleted on the service while a next page reads, out of the list later",
          { "first", "next", "midway:gone:c", "end", "-c", "end" } },
        { "an item moved back to the top while a next page reads", { "first", "next", "midway:put:x0", "end", "+x", "end" } },
        { "a first page that failed lists what this computer knew: the later pages still come", { "known:abcdefgh", "end" } },
        { "in plain order", { "first", "end" } },
        { "more than a page of items arrive at the top between two next pages", { "first", "next", "arrive:uvwxyz", "end" } },
        { "more than a page of items arrive at the top while a next page reads",
          { "first", "next", "midway:arrive:uvwxyz", "end" } },
        { "more than a page of items deleted between two next pages", { "first", "next", "drop:abcdef", "end" } },
        { "more than a page of items deleted while a next page reads", { "first", "next", "next", "midway:drop:bcdefg", "end" } },
        { "what this computer knew, then more than a page deleted while a next page reads",
          { "known:abcdefghij", "midway:drop:abcdef", "end" } },
    };
    // The fourteen items fill three pages of 4 and leave two for page 4, as long as no change is
    // made.
    constexpr int pageSize = 4;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto model = std::make_shared<MediaLibListModel>();
        NamedItems item;
        // The service's side of the story: it may differ from the model's list until the pages are
        // read, and the final comparison is made against it.
        std::string listing = "abcdefghijklmn";
        // A change waiting for the next page read, or empty. It is carried out once.
        std::string midway;
        // Changes the service's listing, and for "arrive" and "drop" the model as well. A letter
        // to be moved or taken out has to be in the listing, since erase() throws when find() has
        // found nothing.
        const auto change = [&] (const std::string& step)
        {
            // Used by "last" and "gone", whose step ends in the letter. In "put:x9" the last
            // character is the place, so that branch picks its letter and its single digit by
            // position.
            const auto name = step.back();
            const auto names = step.substr (step.find (':') + 1);
            if (step.rfind ("last:", 0) == 0)
                listing = listing.erase (listing.find (name), 1) + name;
            else if (step.rfind ("gone:", 0) == 0)
                listing.erase (listing.find (name), 1);
            else if (step.rfind ("put:", 0) == 0)
                listing.insert ((size_t)(step[5] - '0'), 1, step[4]);
            else if (step.rfind ("arrive:", 0) == 0)
                for (auto arriving : names)
                {
                    // Each letter goes in front of the one before, so "arrive:xyz" makes the
                    // listing begin with "zyx".
                    listing.insert (0, 1, arriving);
                    model->add (item (arriving), true);
                }
            else if (step.rfind ("drop:", 0) == 0)
                for (auto leaving : names)
                {
                    listing.erase (listing.find (leaving), 1);
                    model->remove (item (leaving), true);
                }
        };
        // Plays the service: appends one page to read and tells whether the listing goes on after
        // it. Pages count from 1, so page 3 begins at place 8, and a page past the end adds
        // nothing.
        const auto readPage = [&] (int page, juce::Array<VTMediaLibFile*>& read)
        {
            const auto start = (size_t)((page - 1) * pageSize);
            for (size_t place = start; place < listing.size() && place < start + pageSize; ++place)
                read.add (item (listing[place]));
            // The items were read before the change, while the answer below is worked out after
            // it, as when the listing moves between two requests. std::exchange empties midway
            // first, so the next read does not make the change again.
            if (!midway.empty())
                change (std::exchange (midway, {}));
            // With fourteen items page 3 gives 14 > 12, so more follows; page 4 gives 14 > 16 and
            // ends the listing.
            return listing.size() > start + pageSize;
        };
        // Whether the next page was cut short (a later scroll asks for it again).
        const auto nextPage = [&]
        {
            // Taken before the first read, so that changes made to the list during the reading are
            // known to gatherNextPage() and to mergeAnswer(), which both get this mark.
            const auto asked = model->markLoad();
            juce::Array<VTMediaLibFile*> gathered;
            const auto how = model->gatherNextPage (pageSize, asked.get(), readPage, gathered);
            // A reading that was cut short is merged like the end of the listing. If it brought
            // nothing new the page then stays as it is, and the next scroll starts from the same
            // page.
            model->mergeAnswer (gathered, asked.get(),
                                how == MediaLibListModel::Gathered::goesOn ? MediaLibListModel::Answer::continuing
                                                                           : MediaLibListModel::Answer::last,
                                true, model->page() + 1);
            return how == MediaLibListModel::Gathered::cutShort;
        };

        for (const auto& step : c.steps)
        {
            if (step == "first" || step.rfind ("known:", 0) == 0)
            {
                juce::Array<VTMediaLibFile*> read;
                if (step == "first")
                    readPage (1, read);
                else
                    for (auto name : step.substr (6))
                        read.add (item (name));
                // Only the "first" step is marked as coming from the service. After "known" none
                // of the rows count as held from its pages, so the next page begins at page 1
                // again.
                model->mergeAnswer (read, nullptr, MediaLibListModel::Answer::replacing, step == "first", 1);
            }
            else if (step == "next")
            {
                nextPage();
            }
            else if (step == "end")
            {
                // The limit ends the test if the page went on moving for ever; the listings here
                // have at most twenty items, so far fewer rounds are needed.
                for (int round = 0; round < 20; ++round)
                {
                    const auto page = model->page();
                    // nextPage() stands on the left so that it runs in every round. An unchanged
                    // page ends the scrolling only if the reading was complete; after a cut one
                    // the same page is asked for again.
                    if (!nextPage() && model->page() == page)
                        break;
                }
            }
            else if (step.rfind ("midway:", 0) == 0)
            {
                // Only stored here: "midway:gone:c" leaves "gone:c" for readPage() to carry out.
                midway = step.substr (7);
            }
            else if (step[0] == '-')
            {
                // Changes the list alone, as when the news of a removal reaches it later than the
                // service's listing; "gone" is the other half.
                model->remove (item (step[1]), true);
            }
            else if (step[0] == '+')
            {
                model->add (item (step[1]), true);
            }
            else
            {
                change (step);
            }
        }

        std::string rows;
        for (int row = 0; row < model->size(); ++row)
            for (auto& entry : item.items)
                if (entry.second.get() == model->getDataPointer (row))
                    rows += entry.first;
        // Sorted because the place of a late or moved item is not fixed. A missing, foreign or
        // doubled row still shows, since it changes the letters or the length.
        auto sortedRows = rows, sortedListing = listing;
        std::sort (sortedRows.begin(), sortedRows.end());
        std::sort (sortedListing.begin(), sortedListing.end());
        EXPECT_EQ (sortedRows, sortedListing) << "rows " << rows << " for the listing " << listing;
    }
    runMessageLoopFor (20);
}

TEST (MediaLibListModelTest, ANextPageReadsOnPastPagesOfItemsTheListHoldsAlready)
{
    // The list holds the service's first two pages of 4 as this computer knew them (its first page failed), so
    // it counts none of them: one next page reads pages 1 and 2, which bring nothing new, and goes on to page 3.
    auto model = std::make_shared<MediaLibListModel>();
    NamedItems item;
    const std::string listing = "abcdefghijklmn";
    constexpr int pageSize = 4;
    // Records the order of the requests too, so reading page 3 before page 1 would fail.
    juce::Array<int> pagesRead;
    const auto readPage = [&] (int page, juce::Array<VTMediaLibFile*>& read)
    {
        pagesRead.add (page);
        const auto start = (size_t)((page - 1) * pageSize);
        for (size_t place = start; place < listing.size() && place < start + pageSize; ++place)
            read.add (item (listing[place]));
        return listing.size() > start + pageSize;
    };
    // The false says that these rows are not from the service's listing, so none count and the
    // reading starts at 0 / 4 + 1 = 1.
    model->mergeAnswer (item.of ("abcdefgh"), nullptr, MediaLibListModel::Answer::replacing, false, 1);

    const auto asked = model->markLoad();
    juce::Array<VTMediaLibFile*> gathered;
    // Page 3 holds "ijkl" and the listing has fourteen items, more than the twelve read so far,
    // hence goesOn.
    EXPECT_EQ (model->gatherNextPage (pageSize, asked.get(), readPage, gathered), MediaLibListModel::Gathered::goesOn);
    EXPECT_EQ (pagesRead, juce::Array<int> ({ 1, 2, 3 }));
    model->mergeAnswer (gathered, asked.get(), MediaLibListModel::Answer::continuing, true, 2);
    // The eight known rows and the four of page 3. The items that pages 1 and 2 brought again did
    // not become second rows.
    EXPECT_EQ (model->size(), 12);
    EXPECT_GE (model->getIndexOf (item ('l')), 0);
    // Three pages were read, but the list's page moves to the number passed to mergeAnswer(), not
    // to the last page read.
    EXPECT_EQ (model->page(), 2);
    runMessageLoopFor (20);
}

TEST (MediaLibListModelTest, ANextPageMakesABoundedNumberOfReadsWhateverTheServiceAnswers)
{
    // The list holds ten items of the service, with pages of 4: a next page counts from page 3. Three of them are
    // deleted after the next page was asked for. The service answers every page as full, the listing going on
    // after it, but the pages bring nothing the list would take. The pages read forwards are at most as many as
    // the items held and the changes since fill, plus one, (7 + 3) / 4 + 1 = 3; backwards, the two before page 3.
    // The reading is cut short, as a failed page.
    struct Case
    {
        const char* what;
        // Adds what the service answers for a page. held is the list as first loaded, including
        // the items removed since; an empty function means that nothing is added.
        std::function<void (int page, const juce::Array<VTMediaLibFile*>& held, juce::Array<VTMediaLibFile*>& read)> answer;
    };
    const Case cases[] = {
        { "entries that are no items, or items deleted since the request: nothing", {} },
        { "the items of the list, page after page round them",
          [] (int page, const juce::Array<VTMediaLibFile*>& held, juce::Array<VTMediaLibFile*>& read)
          {
              // Walks round the ten items: page 3 gives 12 to 15, remainders 2 to 5, that is c, d,
              // e and f, of which d and f were deleted meanwhile.
              for (int i = 0; i < 4; ++i)
                  read.add (held[(page * 4 + i) % held.size()]);
          } },
        { "each page the first items of the list",
          [] (int, const juce::Array<VTMediaLibFile*>& held, juce::Array<VTMediaLibFile*>& read)
          { read.addArray (held, 0, 4); } },
    };
    constexpr int pageSize = 4;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto model = std::make_shared<MediaLibListModel>();
        NamedItems item;
        const auto held = item.of ("abcdefghij");
        model->mergeAnswer (held, nullptr, MediaLibListModel::Answer::replacing, true, 1);
        // The mark comes before the removals, so these three count as changes since the request;
        // the bound on forward reads adds them to the seven items still held.
        const auto asked = model->markLoad();
        for (auto name : std::string ("bdf"))
            model->remove (item (name), true);

        // Reads are told apart at page 3, where ten held items point: 10 / 4 + 1 = 3.
        int forwards = 0, backwards = 0;
        const auto readPage = [&] (int page, juce::Array<VTMediaLibFile*>& read)
        {
            (page >= 3 ? forwards : backwards) += 1;
            if (c.answer)
                c.answer (page, held, read);
            // A reading without end stops here, so that the test ends.
            return forwards + backwards < 1000;
        };
        juce::Array<VTMediaLibFile*> gathered;
        EXPECT_EQ (model->gatherNextPage (pageSize, asked.get(), readPage, gathered), MediaLibListModel::Gathered::cutShort);
        // Upper bounds and not exact numbers: stopping earlier is fine as long as the outcome is
        // cutShort.
        EXPECT_LE (forwards, 3);
        EXPECT_LE (backwards, 2);
    }
    runMessageLoopFor (20);
}

//==============================================================================
TEST (TagsListModelTest, RowsOutOfRangeGiveAnEmptyPointer)
{
    auto model = tagsModel ({ "a", "b" });

    EXPECT_EQ (model->getDataPointer (-1), nullptr);
    EXPECT_EQ (model->getDataPointer (model->size()), nullptr);
    EXPECT_EQ (model->getDataPointer (1)->value, "b");
}

TEST (TagsListModelTest, IndexOfComparesTheObject)
{
    auto model = tagsModel ({ "a", "b" });
    // Same id and value as the second tag, yet another object, so it has no row.
    const auto lookalike = makeTag (2, "b");

    EXPECT_EQ (model->getIndexOf (model->getDataPointer (1)), 1);
    EXPECT_EQ (model->getIndexOf (lookalike), -1);
}

TEST (TagsListModelTest, AReferenceHandedOutStaysValidWhenAWriteReplacesTheRows)
{
    // A write that replaces the rows, as a large tag load does (a new array swapped in under the lock, the old one let
    // go), leaves what getDataPointerRef handed out before it naming the tag it named; also out of range and through
    // a proxy.
    auto model = tagsModel ({ "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l" });
    // Attached before the rows are replaced, so the proxy is asked for a row of the new array at
    // the end.
    LetterProxy proxy;
    proxy.setModel (model);
    auto& row = model->getDataPointerRef (5);
    // The plain pointer keeps the tag's address for the comparison without keeping the tag alive;
    // only the model's side can do that.
    const auto named = row.get();
    {
        // Declared before the lock, so it is destroyed after the lock is released. After the swap
        // it holds the old rows, which are therefore let go outside the lock.
        juce::Array<std::shared_ptr<VTMediaLibTag>> replacement;
        for (int i = 0; i < model->size(); ++i)
            replacement.add (makeTag (100 + i, "new " + juce::String (i)));
        const juce::ScopedLock sl (model->getLock());
        model->m_items.swapWith (replacement);
        // Belongs to a direct write to m_items: called after the swap and still under the same
        // lock.
        model->markChanged();
    }
    // Memory of the sizes the old rows had is taken again and written over.
    std::vector<std::unique_ptr<char[]>> reused;
    // Where a shared_ptr takes 16 bytes the twelve old rows took 192, and the loop covers sizes
    // from 16 to 1024. The blocks are kept in reused so that they cannot be handed back and taken
    // again in place of the old memory.
    for (size_t bytes = 16; bytes <= 64 * sizeof (std::shared_ptr<VTMediaLibTag>); bytes += 16)
    {
        reused.emplace_back (new char[bytes]);
        std::fill (reused.back().get(), reused.back().get() + bytes, (char)0);
    }
    // Stops the test before the next line reads through the pointer. A reference into the freed
    // array could show the zeros written above and not the old address.
    ASSERT_EQ (row.get(), named);
    EXPECT_EQ (row->value, "f");

    // Even out of range there is a reference to return; it names an empty pointer.
    EXPECT_EQ (model->getDataPointerRef (-1), nullptr);
    EXPECT_EQ (model->getDataPointerRef (model->size()), nullptr);
    EXPECT_EQ (proxy.getDataPointerRef (0), model->getDataPointer (0)) << "the proxy's first row, source row 0";
    runMessageLoopFor (20);
}

//==============================================================================
TEST (SortFilterProxyTest, WithoutSourceItIsEmptyAndTellsOneChange)
{
    LetterProxy proxy;
    RecordingListener listener;
    proxy.addListener (&listener);

    EXPECT_EQ (proxy.size(), 0);
    EXPECT_FALSE (proxy.isLoading());

    // Setting no source counts as a change of the model too and posts exactly one notification.
    proxy.setModel (nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    runMessageLoopFor (20);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed(model)" }));
    proxy.removeListener (&listener);
}

TEST (SortFilterProxyTest, RebuildFiltersAndSortsStably)
{
    auto source = tagsModel ({ "b1", "a1", "x1", "b2", "a2", "c1", "a3" });
    LetterProxy proxy;
    proxy.setModel (source);

    // x1 is left out, and rows with equal first letters keep their source order: a1, a2, a3 and
    // then b1, b2.
    EXPECT_EQ (proxy.values(), juce::StringArray ({ "a1", "a2", "a3", "b1", "b2", "c1" }));
    // Source row 5 is c1. It comes after three a's and two b's, so its proxy row is 5 as well; the
    // hidden x1 and a tag unknown to the source both give -1.
    EXPECT_EQ (proxy.getIndexOf (source->getDataPointer (5)), 5);
    EXPECT_EQ (proxy.getIndexOf (source->getDataPointer (2)), -1);
    EXPECT_EQ (proxy.getIndexOf (makeTag (99, "a9")), -1);
}

TEST (SortFilterProxyTest, RebuildLooksUpEachSourceRowOnce)
{
    // The rows in reverse order, so that the sort has to move every one of them.
    struct CountingTags : public TagsListModel
    {
        // The proxy reaches the rows through this virtual method, so its lookups are counted here,
        // while the test's own walk over m_items is not.
        std::shared_ptr<VTMediaLibTag> getDataPointer (int row) override
        {
            ++lookups;
            return TagsListModel::getDataPointer (row);
        }
        int lookups = 0;
    };
    auto source = std::make_shared<CountingTags>();
    const char* letters = "zyxwvutsrqponmlkjihgfedcba";
    constexpr int rows = 2000;
    // i * 26 / rows spreads the letters evenly, about 77 rows each: rows 0 to 76 begin with z, and
    // row 1999 gives index 25, the letter a.
    for (int i = 0; i < rows; ++i)
        source->m_items.add (
            makeTag (i + 1, juce::String::charToString ((juce::juce_wchar)letters[i * 26 / rows]) + juce::String (i)));
    LetterProxy proxy;
    proxy.setModel (source);

    // setModel() has already rebuilt once, so the count starts again for the rebuild measured
    // here.
    source->lookups = 0;
    proxy.filterChanged();
    // Looking tags up inside the comparisons would take many times 2000 lookups for a sort of this
    // size.
    EXPECT_LE (source->lookups, rows);
    int leftOut = 0;
    for (auto& tag : source->m_items)
        leftOut += tag->value.startsWith ("x") ? 1 : 0;
    // Has to hold before the first and the last row are read below.
    ASSERT_EQ (proxy.size(), rows - leftOut);
    const auto shown = proxy.values();
    EXPECT_TRUE (shown[0].startsWith ("a"));
    EXPECT_TRUE (shown[shown.size() - 1].startsWith ("z"));
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LE ((int)shown[i - 1][0], (int)shown[i][0]) << i;
}

TEST (SortFilterProxyTest, LoadingFlagIsTheSources)
{
    auto source = tagsModel ({});
    LetterProxy proxy;
    proxy.setModel (source);

    // Set after the proxy was attached, so the proxy must ask the source each time and cannot keep
    // a copy from setModel().
    source->m_isLoading = true;
    EXPECT_TRUE (proxy.isLoading());
}

TEST (SortFilterProxyTest, SourceChangeRebuildsAndPostsOneChange)
{
    auto source = tagsModel ({ "b" });
    LetterProxy proxy;
    proxy.setModel (source);
    RecordingListener listener;
    proxy.addListener (&listener);
    runMessageLoopFor (20);
    // Lets whatever setModel() posted arrive first and forgets it, so that the calls checked below
    // come from the change made next.
    listener.calls.clear();

    {
        // The row is added under the source's lock, and the notification goes out after the lock
        // is released; the tests below keep to the same order.
        const juce::ScopedLock sl (source->getLock());
        source->m_items.add (makeTag (5, "a"));
    }
    source->notifyModelChanged (true);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    runMessageLoopFor (20);
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed(model)" }));
    EXPECT_EQ (proxy.values(), juce::StringArray ({ "a", "b" }));
    proxy.removeListener (&listener);
}

struct AddCase
{
    const char* value;
    // In proxy rows, not source rows; empty when the filter refuses the new tag.
    std::vector<std::string> expectedCalls;
    // Not a juce::StringArray: parameters outlive the leak checks at exit.
    std::vector<std::string> expectedRows;
};

class ProxyItemAddedTest : public ::testing::TestWithParam<AddCase>
{
};

TEST_P (ProxyItemAddedTest, AcceptedRowGoesToItsSortedPlace)
{
    // The proxy starts with a1, b1, c1, while x1 stays hidden in the source.
    auto source = tagsModel ({ "b1", "a1", "c1", "x1" });
    LetterProxy proxy;
    proxy.setModel (source);
    RecordingListener listener;
    proxy.addListener (&listener);
    runMessageLoopFor (20);
    listener.calls.clear();

    {
        const juce::ScopedLock sl (source->getLock());
        source->m_items.add (makeTag (9, GetParam().value));
    }
    // The new row is the last of the source, number 4, whatever place it gets in the proxy.
    source->notifyItemAdded (source->size() - 1, true);

    // The result is left unchecked because the refused tag never brings a call; for it the wait
    // runs its full 500 ms, and the comparison below decides.
    runMessageLoopUntil ([&] { return !listener.calls.empty(); }, 500);
    runMessageLoopFor (20);
    EXPECT_EQ (listener.calls, GetParam().expectedCalls);
    juce::StringArray expectedRows;

    for (const auto& row : GetParam().expectedRows)
        expectedRows.add (row);

    EXPECT_EQ (proxy.values(), expectedRows);
    proxy.removeListener (&listener);
}

// "a0" is equal to a1 for the proxy and goes behind it, so it becomes row 1 although it would come
// first by its whole text. "0" has the code 48, below the 97 of "a", and becomes row 0.
INSTANTIATE_TEST_SUITE_P (Rows, ProxyItemAddedTest,
                          ::testing::Values (AddCase { "b2", { "added 2" }, { "a1", "b1", "b2", "c1" } },
                                             AddCase { "a0", { "added 1" }, { "a1", "a0", "b1", "c1" } },
                                             AddCase { "d1", { "added 3" }, { "a1", "b1", "c1", "d1" } },
                                             AddCase { "0", { "added 0" }, { "0", "a1", "b1", "c1" } },
                                             // Not accepted by the filter: nothing happens.
                                             AddCase { "x2", {}, { "a1", "b1", "c1" } }));

TEST (SortFilterProxyTest, RemovingAHiddenRowTellsNothingAndKeepsTheShownItems)
{
    auto source = tagsModel ({ "a", "x", "b", "c" });
    LetterProxy proxy;
    proxy.setModel (source);
    RecordingListener listener;
    proxy.addListener (&listener);
    runMessageLoopFor (20);
    listener.calls.clear();

    {
        // b and c move from source rows 2 and 3 to 1 and 2. The shown rows stay the same only if
        // the proxy follows that shift; with the old numbers row b would show c.
        const juce::ScopedLock sl (source->getLock());
        source->m_items.remove (1);
    }
    source->notifyItemRemoved (1, true);

    // There is no call to wait for, so the loop runs for a fixed time and the list must still be
    // empty.
    runMessageLoopFor (50);
    EXPECT_TRUE (listener.calls.empty());
    EXPECT_EQ (proxy.values(), juce::StringArray ({ "a", "b", "c" }));
    proxy.removeListener (&listener);
}

TEST (SortFilterProxyTest, RemovingAShownRowTellsItsProxyRow)
{
    auto source = tagsModel ({ "c", "a", "b" });
    LetterProxy proxy;
    proxy.setModel (source);
    RecordingListener listener;
    proxy.addListener (&listener);
    runMessageLoopFor (20);
    listener.calls.clear();

    {
        const juce::ScopedLock sl (source->getLock());
        // Source row 2 is b, which the sort has put on proxy row 1 between a and c. The listener
        // is told that row.
        source->m_items.remove (2);
    }
    source->notifyItemRemoved (2, true);

    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "removed 1" }));
    EXPECT_EQ (proxy.values(), juce::StringArray ({ "a", "c" }));
    proxy.removeListener (&listener);
}

TEST (SortFilterProxyTest, AsyncRebuildRunsOnTheProxyThread)
{
    auto source = tagsModel ({ "b", "a" });
    LetterProxy proxy;
    proxy.setModel (source);
    RecordingListener listener;
    proxy.addListener (&listener);
    runMessageLoopFor (20);
    listener.calls.clear();

    proxy.filterChangedAsync();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    // The name was set in isAccept(), so the filter itself ran on that thread; the notification
    // still came on the message thread, as offMessageThread shows.
    EXPECT_EQ (proxy.threadName, "VTSortFilterProxyListModel");
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed(model)" }));
    EXPECT_FALSE (listener.offMessageThread);
    proxy.removeListener (&listener);
}

TEST (SortFilterProxyTest, NewAsyncRebuildInterruptsTheRunningOne)
{
    juce::StringArray values;

    // All values begin with v, so each is accepted and the full rebuild must end with 300 rows.
    for (int i = 0; i < 300; ++i)
        values.add ("v" + juce::String (i));

    auto source = std::make_shared<TagsListModel>();

    for (int i = 0; i < values.size(); ++i)
        source->m_items.add (makeTag (i + 1, values[i]));

    LetterProxy proxy;
    proxy.setModel (source);
    RecordingListener listener;
    proxy.addListener (&listener);
    runMessageLoopFor (20);
    listener.calls.clear();

    // With 2 ms a row the rebuild takes at least 600 ms, which leaves time for the second request
    // to arrive in the middle of it.
    proxy.delayMs = 2;
    // setModel() has already counted 300 rows; without this the wait below would be over before
    // the new rebuild had begun.
    proxy.accepted = 0;
    proxy.filterChangedAsync();
    ASSERT_TRUE (vt::test::waitUntil ([&] { return proxy.accepted > 5; }));

    // While the rebuild runs it holds the source's lock.
    std::atomic<bool> lockedElsewhere { false };
    std::thread probe (
        [&]
        {
            // tryEnter() does not wait, so the probe ends at once either way. If it does get the
            // lock it gives it back, or the rebuild could never go on.
            if (source->getLock().tryEnter())
                source->getLock().exit();
            else
                lockedElsewhere = true;
        });
    // The result is read only after the probe has ended, while more than half a second of the slow
    // rebuild is still ahead.
    probe.join();
    EXPECT_TRUE (lockedElsewhere);

    // Set before the second request, so that both what is left of the first rebuild and the new
    // one run at full speed.
    proxy.delayMs = 0;
    proxy.filterChangedAsync();

    EXPECT_TRUE (runMessageLoopUntil ([&] { return !listener.calls.empty(); }));
    runMessageLoopFor (50);
    // One change for two requests: the interrupted rebuild tells nothing, and the one that
    // finishes shows all rows.
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed(model)" }));
    EXPECT_EQ (proxy.size(), 300);
    proxy.removeListener (&listener);
}

TEST (SortFilterProxyTest, DestroyingAProxyStopsItsRebuildAndLeavesTheSource)
{
    auto source = tagsModel ({ "a", "b", "c", "d", "e", "f", "g", "h" });
    CountingListener sourceListener;
    {
        LetterProxy proxy;
        proxy.setModel (source);
        proxy.delayMs = 20;
        proxy.filterChangedAsync();
        // setModel() has counted the eight rows once, so a ninth call proves that the asynchronous
        // rebuild is running. At 20 ms a row it needs about 160 ms, and the proxy is destroyed in
        // the middle of it.
        ASSERT_TRUE (vt::test::waitUntil ([&] { return proxy.accepted > 8; }));
    }

    // The source's notifications reach nobody that is gone.
    source->addListener (&sourceListener);
    // Delivered inside the call, so a proxy still registered would be called here after its end.
    source->notifyModelChanged (false);
    EXPECT_EQ (sourceListener.count, 1);
    source->removeListener (&sourceListener);
}

TEST (SortFilterProxyTest, SetModelMovesTheRegistration)
{
    auto first = tagsModel ({ "a" });
    auto second = tagsModel ({ "b", "c" });
    LetterProxy proxy;
    proxy.setModel (first);
    proxy.setModel (second);
    EXPECT_EQ (proxy.values(), juce::StringArray ({ "b", "c" }));

    // A change of the old source no longer reaches the proxy.
    const auto before = proxy.accepted.load();
    first->notifyModelChanged (false);
    EXPECT_EQ (proxy.accepted.load(), before);

    second->notifyModelChanged (false);
    // Shows that the unchanged count above is due to the moved registration and not to a proxy
    // that has stopped listening.
    EXPECT_GT (proxy.accepted.load(), before);
}

//==============================================================================
class TagsListProxyModelTest : public ::testing::Test
{
protected:
    // The signed-in user is shared by the whole process, so it is cleared after each test, also
    // after one that a failed ASSERT has ended early.
    void TearDown() override { VTUser::setSignedInUser (nullptr); }
};

TEST_F (TagsListProxyModelTest, OwnTagsAreThoseOfTheSignedInUser)
{
    auto user = std::make_shared<VTUser>();
    user->id = 7;
    // Set before the proxies are made, because they filter their rows while being constructed.
    VTUser::setSignedInUser (user);

    auto source = std::make_shared<TagsListModel>();
    source->m_items.add (makeTag (1, "mine", 7));
    source->m_items.add (makeTag (2, "theirs", 8));
    source->m_items.add (makeTag (3, "nobody's", 0));
    source->m_items.add (makeTag (4, "mine too", 7));
    // An empty row is left out by both proxies: of the five rows the one that shows all tags has
    // four.
    source->m_items.add (nullptr);

    TagsListProxyModel own (source, true);
    ASSERT_EQ (own.size(), 2);
    EXPECT_EQ (own.getDataPointer (0)->value, "mine");
    EXPECT_EQ (own.getDataPointer (1)->value, "mine too");

    TagsListProxyModel all (source, false);
    ASSERT_EQ (all.size(), 4);
    // The rows keep the order of the source, so the third tag is still third.
    EXPECT_EQ (all.getDataPointer (2)->value, "nobody's");
}

TEST_F (TagsListProxyModelTest, TagOfNobodyIsNeverOwn)
{
    // The user keeps the id a new VTUser has; even so the tag with user id 0 must not count as
    // that user's own.
    auto user = std::make_shared<VTUser>();
    VTUser::setSignedInUser (user);

    auto source = std::make_shared<TagsListModel>();
    source->m_items.add (makeTag (3, "nobody's", 0));

    EXPECT_EQ (TagsListProxyModel (source, true).size(), 0);
}

TEST_F (TagsListProxyModelTest, LaterTagGoesAfterTheShownRows)
{
    auto source = tagsModel ({ "b", "a" });
    // Starts without a source and gets it after the listener is registered, so the listener may
    // hear of the source being set as well.
    TagsListProxyModel proxy (nullptr, false);
    RecordingListener listener;
    proxy.addListener (&listener);
    proxy.setModel (source);

    {
        const juce::ScopedLock sl (source->getLock());
        // By its text "0" would come before both shown tags. This proxy does not sort by value, so
        // the tag belongs at the end.
        source->m_items.add (makeTag (3, "0"));
    }
    source->notifyItemAdded (2, true);

    // Waits for the size and not for a call, since a call may also come from setModel() before the
    // new row is there.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return proxy.size() == 3; }));
    EXPECT_EQ (proxy.getDataPointer (0)->value, "b");
    EXPECT_EQ (proxy.getDataPointer (2)->value, "0");
    EXPECT_EQ (proxy.getIndexOf (source->getDataPointer (1)), 1);
    proxy.removeListener (&listener);
}
} // namespace
