// Pack lists (source model, filter record and proxy) and the favourites list.
#include "model/PackListProxyModel.h"
#include "model/VTFavoritesModel.h"

#include "model/LibraryUpdateDate.h"
#include "model/MediaLibLoader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
// The text goes through fromUTF8, so accented names in a literal would survive, and the pack is
// built from the parsed JSON just as from a service answer. Fields left out of the text take
// whatever the VTSoundPack constructor gives them.
std::shared_ptr<VTSoundPack> makePack (const char* text)
{
    return std::make_shared<VTSoundPack> (juce::JSON::parse (juce::String::fromUTF8 (text)));
}

// Writes each notification down as text in order of arrival, so a test can compare a whole
// sequence at once: an insertion at row 0 becomes "added 0".
struct Recorder : ListModelListener
{
    void modelChanged (VTAbstractListModelBase*) override { calls.push_back ("changed"); }
    void itemAdded (int index) override { calls.push_back ("added " + std::to_string (index)); }
    void itemRemoved (int index) override { calls.push_back ("removed " + std::to_string (index)); }
    std::vector<std::string> calls;
};

// Stands in as the registered loader for its scope and notes pack requests instead of sending
// them. Sound requests are ignored.
struct PackLoader : MediaLibLoader
{
    PackLoader() { MediaLibLoader::setInstance (this); }
    ~PackLoader() override { MediaLibLoader::setInstance (nullptr); }

    void loadSoundsAsync (std::shared_ptr<MediaLibListModel>, std::shared_ptr<MediaLibFilterModel>) override { }

    void loadPacksAsync (MediaType mediaType, std::shared_ptr<PackFilterModel> filter) override
    {
        loads.push_back ({ mediaType, filter });
    }

    // Holds the filter pointers themselves, not copies: a filter changed after its request shows
    // the new values here too.
    std::vector<std::pair<MediaType, std::shared_ptr<PackFilterModel>>> loads;
};

// Reads the rows through the proxy, so the result has both its filtering and its order. Each row
// below size() must hold a pack, as the pointer is used unchecked.
juce::StringArray namesOf (PackListProxyModel& proxy)
{
    juce::StringArray names;

    for (int i = 0; i < proxy.size(); ++i)
        names.add (proxy.getDataPointer (i)->name);

    return names;
}

//==============================================================================
TEST (PackListModelTest, RowsPagesAndNotifications)
{
    auto model = std::make_shared<PackListModel>();
    Recorder recorder;
    model->addListener (&recorder);

    // A fresh model counts its pages from 1, and a row outside the list, negative or too high,
    // gives a null pointer.
    EXPECT_EQ (model->page(), 1);
    EXPECT_FALSE (model->isLoading());
    EXPECT_EQ (model->getDataPointer (0), nullptr);
    EXPECT_EQ (model->getDataPointerRef (-1), nullptr);

    auto a = makePack (R"({"name": "A"})");
    // The flag decides whether listeners are told. The second, silent add puts the same pack in
    // again, giving two rows but only one "added 0". getIndexOf answers -1 even for a listed pack,
    // so rows can't be looked up that way.
    model->add (a, true);
    model->add (a, false); // no duplicate test
    EXPECT_EQ (model->size(), 2);
    EXPECT_EQ (model->getIndexOf (a), -1);

    // A page without packs still moves the page number and still notifies.
    juce::Array<std::shared_ptr<VTSoundPack>> none;
    model->addPage (none, 3, true);
    EXPECT_EQ (model->page(), 3);

    model->remove (makePack ("{}")); // not listed: nothing
    // Takes out only the first of the two equal rows, hence "removed 0" and one row left.
    model->remove (a);
    EXPECT_EQ (model->size(), 1);

    // The calls are awaited with the message loop running. The further 20 ms would let a surplus
    // call arrive, such as one for the silent add or for the pack that was not listed, before the
    // exact sequence is compared.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.calls.size() == 3; }));
    runMessageLoopFor (20);
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "added 0", "changed", "removed 0" }));
    // The recorder is declared after the model and so dies before it; it has to be taken off the
    // listener list first.
    model->removeListener (&recorder);
}

TEST (PackFilterModelTest, Defaults)
{
    PackFilterModel filter;
    EXPECT_EQ (filter.page, 1);
    EXPECT_EQ (filter.pageSize, 40);
    EXPECT_EQ (filter.tempoMin, 40);
    EXPECT_EQ (filter.tempoMax, 300);
    EXPECT_TRUE (filter.loadRemainingFilters);
    EXPECT_TRUE (filter.abortPrevious);
    EXPECT_EQ (filter.mediaType, MediaType::All);
}

//==============================================================================
class PackProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Zed comes before Alpha on purpose: both are offline, so their order in the proxy shows
        // whether it was sorted or merely copied from the source.
        juce::Array<std::shared_ptr<VTSoundPack>> packs {
            makePack (R"({"name": "Deep House", "type": 1, "free": true, "info": {"loops": 2}})"),
            makePack (R"({"name": "Mine", "type": 0, "description": "my house cuts", "info": {"one_shot": 1}})"),
            makePack (R"({"name": "Curated", "type": 2, "info": {"instruments": 1}})"),
            makePack (R"({"name": "Zed", "type": 0, "offline": true})"),
            makePack (R"({"name": "Alpha", "type": 0, "offline": true})"),
        };
        source->addPage (packs, 1, false);
        proxy.setModel (source);
    }

    // Detaches the proxy from the source first, then gives messages already posted a chance to run
    // while both objects still exist.
    void TearDown() override
    {
        proxy.setModel (nullptr);
        runMessageLoopFor (10);
    }

    // Starts from a default filter record each time, so nothing carries over from an earlier case.
    // Assigning the members does not refresh the proxy; filterChanged has to follow.
    void filterWith (int options, int mainType)
    {
        auto filter = std::make_shared<PackFilterModel>();
        filter->options = options;
        filter->mainType = mainType;
        proxy.m_filterModel = filter;
        proxy.filterChanged();
    }

    std::shared_ptr<PackListModel> source = std::make_shared<PackListModel>();
    PackListProxyModel proxy;
};

TEST_F (PackProxyTest, WithoutTextAndFilterEveryPackShowsOfflineOnesLast)
{
    // Online packs keep the order of the source, while the offline ones go to the end sorted by
    // name: Zed, Alpha becomes Alpha, Zed.
    EXPECT_EQ (namesOf (proxy), juce::StringArray ({ "Deep House", "Mine", "Curated", "Alpha", "Zed" }));
    EXPECT_EQ (proxy.getIndexOf (source->getDataPointer (0)), -1);

    // With m_sortAll the name order covers the whole list, so offline Alpha now comes before the
    // online packs.
    proxy.m_sortAll = true;
    proxy.filterChanged();
    EXPECT_EQ (namesOf (proxy), juce::StringArray ({ "Alpha", "Curated", "Deep House", "Mine", "Zed" }));
}

TEST_F (PackProxyTest, FilterTable)
{
    struct Case
    {
        const char* what;
        juce::String name;
        // Negative options mean that the proxy gets no filter record at all, which is different
        // from a record with options 0.
        int options, mainType;
        std::vector<std::string> shown;
    };

    // "house" is found in the name "Deep House" and in the description of "Mine", whatever the
    // case. With 0x10 | 0x20, Deep House passes by its type 1 and the three packs of type 0 by the
    // other bit, while Curated with type 2 fails. 0x80 alone passes nothing, but adding 0x10 lets
    // Deep House through again. The rows with options 0 pick by the counts in "info".
    const Case cases[] = {
        { "name or description", "house", -1, 0, { "Deep House", "Mine" } },
        { "packs and collections", "", 0x10 | 0x20, 0, { "Deep House", "Mine", "Alpha", "Zed" } },
        { "liked rejects all", "", 0x80, 0, {} },
        { "liked still passes packs with 0x10", "", 0x80 | 0x10, 0, { "Deep House" } },
        { "factory alone", "", 0x10, 0, { "Deep House" } },
        { "free only", "", 0x400, 0, { "Deep House" } },
        { "one-shots", "", 0, 2, { "Mine" } },
        { "instruments", "", 0, 3, { "Curated" } },
        { "unknown content filter", "", 0, 4, {} },
    };

    for (auto& c : cases)
    {
        // Set directly rather than with setFilterName, which would also start a delayed load. It
        // must be in place before filterChanged runs below.
        proxy.m_name = c.name;

        if (c.options < 0)
        {
            proxy.m_filterModel.reset();
            proxy.filterChanged();
        }
        else
        {
            filterWith (c.options, c.mainType);
        }

        juce::StringArray expected;

        for (auto& name : c.shown)
            expected.add (name);

        EXPECT_EQ (namesOf (proxy), expected) << c.what;
    }
}

TEST_F (PackProxyTest, TypingIsDebouncedIntoOnePageOneLoad)
{
    PackLoader loader;
    proxy.m_mediaType = MediaType::Saved;
    proxy.m_page = 3;

    // Three changes within the delay must end in one request. The loading flag and the return from
    // page 3 to page 1 do not wait for it: both are checked before the message loop has run.
    proxy.setFilterName ("d");
    proxy.setFilterName ("de");
    proxy.setFilterName ("dee");
    EXPECT_TRUE (source->isLoadingMediaItems);
    EXPECT_EQ (proxy.m_page, 1);

    // After 300 ms nothing may have been sent. Once the load has come, another 600 ms would expose
    // a second one left over from "d" or "de".
    runMessageLoopFor (300);
    EXPECT_TRUE (loader.loads.empty());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !loader.loads.empty(); }, 2000));
    runMessageLoopFor (600);
    ASSERT_EQ (loader.loads.size(), 1u);
    EXPECT_EQ (loader.loads[0].first, MediaType::Saved);
    EXPECT_EQ (loader.loads[0].second->name, "dee");
    EXPECT_EQ (loader.loads[0].second->page, 1);
    EXPECT_EQ (namesOf (proxy), juce::StringArray ({ "Deep House" }));

    proxy.setFilterName ("dee"); // unchanged: nothing
    // An explicit load reaches the loader within the call, without the typing delay. The count
    // staying at 2 for 600 ms then also shows that setting the same name again scheduled nothing.
    proxy.loadItemsAsync (true, 7);
    ASSERT_EQ (loader.loads.size(), 2u);
    runMessageLoopFor (600);
    EXPECT_EQ (loader.loads.size(), 2u);

    // The proxy's own filter is sent with its paging state; without one a default is made for the load.
    proxy.m_filterModel = std::make_shared<PackFilterModel>();
    // The record starts at page 1, so finding 2 in it afterwards shows that the proxy wrote its
    // own page into the filter before sending it.
    proxy.m_page = 2;
    proxy.loadItemsAsync (false);
    EXPECT_EQ (loader.loads.back().second, proxy.m_filterModel);
    EXPECT_EQ (proxy.m_filterModel->page, 2);
}

//==============================================================================
TEST (PackProxyRecentTest, OneSortSeesTheLibraryUpdateItStartedWith)
{
    // Packs published after the last library update are new and go first. The update moves on while the sort
    // runs (after its first comparison); a sort that looked again at each comparison would let the later
    // content updates of the older packs pull them in among the new ones.
    struct UpdatingProxy : public PackListProxyModel
    {
        // Stops the rebuild while this class is still whole. Later, compareData would no longer be
        // the override and its counters would be gone.
        ~UpdatingProxy() override { stopRebuild(); }
        int compareData (std::shared_ptr<VTSoundPack>& a, std::shared_ptr<VTSoundPack>& b) const override
        {
            // Moves the date before the first comparison is handed on, so a sort reading it at
            // each comparison would use the later date throughout. Only a value taken before
            // sorting started still says day 100.
            if (++compared == 1)
                LibraryUpdateDate::value = later;
            return PackListProxyModel::compareData (a, b);
        }
        // Mutable because compareData is const and still has to count.
        mutable int compared = 0;
        juce::int64 later = 0;
    };

    // Both values are in milliseconds, like the dates of the packs.
    const juce::int64 day = 24 * 3600 * 1000, year2020 = 1577836800000;
    const auto saved = LibraryUpdateDate::value.load();
    auto source = std::make_shared<PackListModel>();
    juce::Array<std::shared_ptr<VTSoundPack>> packs;
    for (int i = 0; i < 200; ++i)
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->id = i + 1;
        pack->type = PackType::Pack;
        pack->name = "Pack " + juce::String (i);
        const bool isNew = i % 2 == 0;
        // Even packs are published on day 200, odd ones on day 10, and the library update is on
        // day 100, so the even ones are new. Judged by day 1000 none would be new, and the odd
        // packs with content updates on day 400 would pass the even ones with day 300. Adding i
        // milliseconds makes every date different, so only one order is right.
        pack->firstPublishedAt = year2020 + (isNew ? 200 : 10) * day + i;
        pack->publishedAt = pack->firstPublishedAt;
        pack->contentUpdatedAt = year2020 + (isNew ? 300 : 400) * day + i;
        packs.add (pack);
    }
    source->addPage (packs, 1, false);

    LibraryUpdateDate::value = year2020 + 100 * day;
    UpdatingProxy proxy;
    proxy.later = year2020 + 1000 * day;
    proxy.m_sortAll = true;
    proxy.m_sorter = &VTSoundPack::SorterByRecent::compareElements;
    // Sorter, m_sortAll and the later date must be set before this call, because attaching the
    // source does the sorting.
    proxy.setModel (source);
    // Restored before the first assertion, since a failed ASSERT leaves the test at once and would
    // otherwise hand the changed date to the tests after it.
    LibraryUpdateDate::value = saved;

    // Without a comparison the date would never have moved and the order below would prove
    // nothing.
    ASSERT_GT (proxy.compared, 0);
    ASSERT_EQ (proxy.size(), 200);
    for (int row = 0; row < 200; ++row)
    {
        const auto pack = proxy.getDataPointer (row);
        // The hundred new packs, the latest published first; then the others, the latest content update first.
        const int expected = row < 100 ? 198 - 2 * row : 199 - 2 * (row - 100);
        // Ids are one above the index. Row 0 expects index 198, so id 199, and row 99 id 1; row
        // 100 expects index 199, so id 200, and row 199 id 2.
        EXPECT_EQ (pack->id, expected + 1) << row;
    }
    proxy.setModel (nullptr);
    runMessageLoopFor (10);
}

TEST (VTFavoritesModelTest, EntriesByIdAndKind)
{
    VTFavoritesModel model;
    Recorder recorder;
    model.addListener (&recorder);

    // Id and kind together identify an entry. The same pair under another name is refused without
    // a notification, while id 7 with kind 1 is a new entry.
    EXPECT_TRUE (model.insertItem ({ 7, 3, "A" }, 0));
    EXPECT_FALSE (model.insertItem ({ 7, 3, "other name" }, 0));
    EXPECT_TRUE (model.insertItem ({ 7, 1, "B" }, 0));
    EXPECT_EQ (model.size(), 2);
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "added 0", "added 0" })); // at once

    // The rows are now C, B, A. D goes to row 3, the end, and E with its index of 99 to row 4.
    EXPECT_TRUE (model.insertItem ({ 9, 2, "C" }, 0)); // shifts both down
    EXPECT_EQ (model.getDataPointer (1).name, "B");
    EXPECT_TRUE (model.insertItem ({ 10, 2, "D" }, model.size()));
    EXPECT_EQ (recorder.calls.back(), "added 3");
    EXPECT_TRUE (model.insertItem ({ 11, 2, "E" }, 99)); // outside: appended, told with its row
    EXPECT_EQ (recorder.calls.back(), "added 4");

    // A is found by id and kind although the name given is empty. The second attempt finds nothing
    // and stays silent: five insertions and one removal make six calls.
    model.removeItem ({ 7, 3, "" });
    EXPECT_EQ (recorder.calls.back(), "removed 2");
    model.removeItem ({ 7, 3, "" });
    EXPECT_EQ (recorder.calls.size(), 6u);

    // Four entries are left, so row 5 is outside. Entries are returned by value, and a blank one
    // takes the place of a null pointer.
    const auto empty = model.getDataPointer (5);
    EXPECT_EQ (empty.id, 0);
    EXPECT_EQ (empty.kind, 0);
    EXPECT_EQ (empty.name, "");
    EXPECT_EQ (model.getIndexOf (model.getDataPointer (0)), -1);
    EXPECT_EQ (model.page(), 0);
    EXPECT_FALSE (model.isLoading());
    model.removeListener (&recorder);
}
} // namespace
