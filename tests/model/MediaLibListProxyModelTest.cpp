// The media filter record and the media list proxy: the filter table, the order, the collected tags, the
// search debounce, and rebuilds off the message thread with the views' notifications in order.
#include "model/MediaLibListProxyModel.h"

#include "ModelTestSupport.h"
#include "model/MediaLibLoader.h"
#include "model/PackFilterModel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>

#include <deque>

namespace
{
/** While `watching` is set, the largest block this thread asked operator new for. */
struct LargestBlock
{
    bool watching = false;
    size_t largest = 0;
};
// The record is kept per thread, so blocks that a background rebuild asks for on its own thread
// don't enter a test's measurement. Its initial values are constants, so no constructor has to run
// inside operator new.
thread_local LargestBlock largestBlock;

// The one place where the operators below get memory. It reports failure as null and leaves the
// reaction to the caller, since the ordinary forms must throw and the nothrow forms must not.
void* allocate (size_t size) noexcept
{
    // The maximum is kept, not the sum: requests of 100, 4000 and 50 bytes leave 4000.
    if (largestBlock.watching)
        largestBlock.largest = std::max (largestBlock.largest, size);

    // malloc may answer a request for 0 bytes with null, which the callers would take for a
    // failure. Asking for one byte gives a distinct block that free accepts.
    return std::malloc (size == 0 ? 1 : size);
}
} // namespace

// The program's operators new and delete, so that a test can see how large the blocks a call asks for are.
void* operator new (size_t size)
{
    if (auto* block = allocate (size))
        return block;

    // The ordinary form may not return null, so a failed malloc becomes the exception here.
    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    // Going through the single-object form gives arrays the same record and the same exception.
    return operator new (size);
}

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}

void operator delete (void* block) noexcept
{
    // Memory from the operators new above comes from malloc, so each delete form has to hand it to
    // free. If one form were left to the library, a block could go back to an allocator that never
    // issued it.
    std::free (block);
}

void operator delete[] (void* block) noexcept
{
    std::free (block);
}

// The sized forms are replaced as well, because the language may pick them for a type of known
// size. The size isn't needed, as free finds it from the block.
void operator delete (void* block, size_t) noexcept
{
    std::free (block);
}

void operator delete[] (void* block, size_t) noexcept
{
    std::free (block);
}

// The language calls this form when a constructor throws inside a nothrow new expression; a plain
// delete doesn't come here.
void operator delete (void* block, const std::nothrow_t&) noexcept
{
    std::free (block);
}

void operator delete[] (void* block, const std::nothrow_t&) noexcept
{
    std::free (block);
}

using Origin = VTMediaLibFile::DataOrigin;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
juce::var json (const char* text)
{
    // The test texts contain letters such as ü and ä, so the bytes must be read as UTF-8. Text
    // that can't be parsed gives a void var, not an exception.
    return juce::JSON::parse (juce::String::fromUTF8 (text));
}

std::shared_ptr<VTMediaLibTag> makeTag (int id, TagType type, const char* value, bool offline = false)
{
    auto tag = std::make_shared<VTMediaLibTag> (id, type, value, juce::StringArray(), 0);
    // The constructor call doesn't take the offline state, so it is set on the finished tag before
    // anybody shares it.
    tag->offline = offline;
    return tag;
}

/** Records the loads that proxies ask for. */
struct RecordingLoader : MediaLibLoader
{
    // The object is the program's loader for exactly as long as it lives. The destructor sets null
    // and doesn't restore an earlier loader, so two of these must not overlap, and a test that
    // declares none after it runs without a loader.
    RecordingLoader() { MediaLibLoader::setInstance (this); }
    ~RecordingLoader() override { MediaLibLoader::setInstance (nullptr); }

    void loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter) override
    {
        // Name and page are copied at the moment of the call, so later changes to the shared
        // filter don't alter the record. Nothing is loaded and no state of the model is changed:
        // the list stays as the proxy left it.
        sounds.push_back ({ model, filter->name, filter->page });
    }

    void loadPacksAsync (MediaType mediaType, std::shared_ptr<PackFilterModel> filter) override
    {
        packs.push_back ({ mediaType, filter->name, filter->page });
    }

    struct SoundLoad
    {
        // Holding the shared pointer lets a test check by identity which list the load was meant
        // for.
        std::shared_ptr<MediaLibListModel> model;
        juce::String name;
        int page;
    };

    struct PackLoad
    {
        MediaType mediaType;
        juce::String name;
        int page;
    };

    std::vector<SoundLoad> sounds;
    std::vector<PackLoad> packs;
};

// Turns each notification into a text, so that kind, index and order can be checked with one
// comparison of vectors. It can listen to a proxy or to a source. The tests keep it on the stack
// and must therefore remove it from the model before it goes out of scope.
struct ProxyRecorder : ListModelListener
{
    void modelChanged (VTAbstractListModelBase*) override { calls.push_back ("changed"); }
    void itemAdded (int index) override { calls.push_back ("added " + std::to_string (index)); }
    void itemRemoved (int index) override { calls.push_back ("removed " + std::to_string (index)); }
    std::vector<std::string> calls;
};

/** Items owned by the test, a source model and a proxy over it. */
class ProxyFixture : public ::testing::Test
{
protected:
    VTMediaLibFile* item (const char* text)
    {
        // The row lives on the heap behind a unique_ptr, so the returned pointer stays valid when
        // further items are added. The source and the proxy work with these raw pointers; the
        // fixture alone owns the rows.
        items.push_back (std::make_unique<VTMediaLibFile> (json (text), nullptr, Origin::Application));
        return items.back().get();
    }

    /** Appends items to the source under its lock, as the manager does. */
    void fill (std::initializer_list<VTMediaLibFile*> rows)
    {
        const juce::ScopedLock sl (source->getLock());

        // With false, the source posts no notice of the new row. The proxy learns of it only
        // through a rebuild or when the test calls itemAdded itself.
        for (auto* row : rows)
            source->add (row, false);
    }

    juce::StringArray titles()
    {
        juce::StringArray result;

        for (int i = 0; i < proxy.size(); ++i)
            result.add (proxy.getDataPointer (i)->m_title);

        return result;
    }

    /** Runs what starts a rebuild and waits (bounded) until the proxy has told its views of the new rows. */
    void rebuildAndWait (const std::function<void()>& start)
    {
        runMessageLoopFor (30); // notifications of earlier rebuilds are delivered first
        ProxyRecorder recorder;
        proxy.addListener (&recorder);
        start();
        // This is an EXPECT on purpose-built ground: an ASSERT would leave the function on a
        // timeout with the local recorder still registered. The search covers the whole list of
        // calls, because other notifications may follow the awaited one.
        EXPECT_TRUE (runMessageLoopUntil (
            [&] { return std::find (recorder.calls.begin(), recorder.calls.end(), "changed") != recorder.calls.end(); }));
        proxy.removeListener (&recorder);
    }

    void TearDown() override
    {
        // Detaching comes first, and the short run of the message loop then delivers what is
        // already posted while the proxy, the source and the rows still exist.
        proxy.setModel (nullptr);
        runMessageLoopFor (10);
    }

    // Members are destroyed in reverse order: the proxy, then the source, then the items they
    // point to, and the tag lookup last. Keep this order when adding a member.
    vt::test::ScopedTagLookup lookup;
    std::deque<std::unique_ptr<VTMediaLibFile>> items;
    std::shared_ptr<MediaLibListModel> source = std::make_shared<MediaLibListModel>();
    MediaLibListProxyModel proxy;
};

//==============================================================================
TEST (MediaLibFilterModelTest, ConstructorAndJsonForm)
{
    auto type = makeTag (1, TagType::Type, "Bass");
    auto genre = makeTag (2, TagType::Genre, "House");
    MediaLibFilterModel filter ("kick", { type, genre }, 3, true, 0x80u, 60, 120, true);

    EXPECT_EQ (filter.name, "kick");
    EXPECT_EQ (filter.minRating, 3);
    EXPECT_TRUE (filter.showOnly);
    EXPECT_EQ (filter.options, 0x80);
    EXPECT_EQ (filter.tempoMin, 60);
    EXPECT_EQ (filter.tempoMax, 120);
    EXPECT_TRUE (filter.ignoreFilter);
    // The constructor itself derives this list: of Bass and House only the genre remains, because
    // Bass is an instrument type.
    EXPECT_EQ (filter.tagsWithoutTypes, (juce::Array<std::shared_ptr<VTMediaLibTag>> { genre }));
    EXPECT_EQ (filter.page, 1);
    EXPECT_TRUE (filter.withComponents);
    EXPECT_TRUE (filter.abortPrevious);

    filter.page = 4;
    // setData merges into the existing record: properties that are present replace the old values,
    // absent ones such as the rating of 3 are kept. The tags are the exception.
    filter.setData (json (R"({"name": "snare", "ownerId": -105, "mediaType": 6, "all": true})"));
    EXPECT_EQ (filter.page, 4); // absent: kept
    EXPECT_EQ (filter.name, "snare");
    EXPECT_EQ (filter.ownerId, -105);
    EXPECT_EQ (filter.mediaType, MediaType::Liked);
    EXPECT_TRUE (filter.all);
    EXPECT_EQ (filter.minRating, 3);
    EXPECT_TRUE (filter.tags.isEmpty()); // "tags" always applied
    EXPECT_TRUE (filter.tagsWithoutTypes.isEmpty());

    // Here the tag of type 5 counts as an instrument type. It appears in tags but not in
    // tagsWithoutTypes, where only id 8 remains.
    filter.setData (
        json (R"({"page": 3, "tags": [{"id": 7, "type": 5, "value": "Keys"}, {"id": 8, "type": 2, "value": "Dark"}]})"));
    EXPECT_EQ (filter.page, 3);
    ASSERT_EQ (filter.tags.size(), 2);
    EXPECT_EQ (filter.tags[0]->id, 7);
    ASSERT_EQ (filter.tagsWithoutTypes.size(), 1);
    EXPECT_EQ (filter.tagsWithoutTypes[0]->id, 8);

    // A value that is no object leaves the plain fields alone, so the page is still 3, but it
    // clears the tags just as an object without "tags" does.
    filter.setData (juce::var ("not an object"));
    EXPECT_EQ (filter.page, 3);
    EXPECT_TRUE (filter.tags.isEmpty());
}

//==============================================================================
struct FilterCase
{
    // One row of the table: the text shown on failure, the item as JSON, a function that sets the
    // criteria on a fresh proxy, and whether the item must be shown.
    const char* what;
    const char* item;
    std::function<void (MediaLibListProxyModel&)> setUp;
    bool accepted;
};

std::shared_ptr<MediaLibFilterModel> filterWith (std::function<void (MediaLibFilterModel&)> change)
{
    // The change is applied to a filter with default values, so a case names only the criteria it
    // is about. It runs before the function returns, which is why callers may capture locals by
    // reference.
    auto filter = std::make_shared<MediaLibFilterModel>();
    change (*filter);
    return filter;
}

TEST_F (ProxyFixture, FilterTable)
{
    // The cases that ask whether a file is on disk look in the user folder, so it is redirected
    // for the length of the test.
    vt::test::ScopedUserFolders folders;
    auto bass = lookup.add (1, TagType::Type, "Bass");
    auto house = lookup.add (2, TagType::Genre, "House");
    // This tag is offline. Item data refers to it with a negative id: the item of the case "tags
    // carried" lists style_id -3 for it.
    auto mine = lookup.add (3, TagType::Mood, "Mine", true);

    auto onDisk = [&] (MediaLibListProxyModel& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x4; }); };

    const FilterCase cases[] = {
        { "no filter at all", R"({"title": "Kick"})", [] (auto&) {}, true },
        { "name found ignoring case", R"({"title": "Big KICK 01"})", [] (auto& p) { p.m_name = "kick"; }, true },
        { "name not found", R"({"title": "Snare"})", [] (auto& p) { p.m_name = "kick"; }, false },
        { "name longer than the title", R"({"title": "Ki"})", [] (auto& p) { p.m_name = "kick"; }, false },
        { "name at the very end", R"({"title": "Big Kick"})", [] (auto& p) { p.m_name = "KICK"; }, true },
        { "non-ASCII name", R"({"title": "Süße bäss Loop"})", [] (auto& p) { p.m_name = juce::String::fromUTF8 ("bäss"); },
          true },
        { "ASCII name in a non-ASCII title", R"({"title": "Süße Bass Loop"})", [] (auto& p) { p.m_name = "LOOP"; }, true },
        { "non-ASCII name not found", R"({"title": "Bass"})", [] (auto& p) { p.m_name = juce::String::fromUTF8 ("bäss"); },
          false },
        { "favourites only", R"({"title": "a"})", [] (auto& p) { p.m_favouritesOnly = true; }, false },
        { "the Liked category hides others", R"({"title": "a"})", [] (auto& p) { p.m_mediaType = MediaType::Liked; }, false },
        { "a folder opened from Liked shows them", R"({"title": "a"})",
          [] (auto& p)
          {
              // The item is no favourite, and with the Liked category alone it would be hidden, as
              // the case above shows. The owner type set with it lifts that demand.
              p.m_mediaType = MediaType::Liked;
              p.m_ownerType = 1;
          },
          true },
        { "folders and on-disk: only folders, no file test", R"({"type": "folder", "filename": "nothere"})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x1000 | 0x4; }); }, true },
        { "folders only rejects a sound", R"({"filename": "a.wav"})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x1000; }); }, false },
        { "on disk: missing file", R"({"filename": "missing.wav"})", onDisk, false },
        { "on disk: present file", R"({"filename": "present.wav"})", onDisk, true },
        { "not on disk: missing file", R"({"filename": "missing.wav"})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x8; }); }, true },
        { "free and factory: only free counts", R"({"free": true})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x400 | 0x10; }); }, true },
        { "factory", R"({"factory": false})", [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x10; }); },
          false },
        { "not factory", R"({"factory": false})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x20; }); }, true },
        { "liked option", R"({"favourite": false})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.options = 0x80; }); }, false },
        { "main type", R"({"soundtype": "one_shot"})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.mainType = 1; }); }, false },
        { "sound-source type", R"({"soundtype": "sound_source", "soundSourceType": 2})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.soundSourceType = 2; }); }, true },
        { "default tempo range lets tempo 0 pass", R"({"tempo": 0})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto&) {}); }, true },
        { "a narrower range fails tempo 0", R"({"tempo": 0})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.tempoMin = 41; }); }, false },
        { "range ends included", R"({"tempo": 120})",
          [] (auto& p)
          {
              p.m_filterModel = filterWith (
                  [] (auto& f)
                  {
                      // Both ends belong to the range, so a tempo of 120 passes 90 to 120. The
                      // cases above show the lower end: tempo 0 passes the default range, but
                      // fails as soon as the minimum is 41.
                      f.tempoMin = 90;
                      f.tempoMax = 120;
                  });
          },
          true },
        { "exact rating 3 shows 3", R"({"rating": 3})",
          [] (auto& p)
          {
              p.m_filterModel = filterWith (
                  [] (auto& f)
                  {
                      // showOnly turns the minimum into an exact value: with 3, a rating of 3 is
                      // shown and a 4 is hidden. Without it, the 4 passes, as a later case checks.
                      f.minRating = 3;
                      f.showOnly = true;
                  });
          },
          true },
        { "exact rating 3 hides 4", R"({"rating": 4})",
          [] (auto& p)
          {
              p.m_filterModel = filterWith (
                  [] (auto& f)
                  {
                      f.minRating = 3;
                      f.showOnly = true;
                  });
          },
          false },
        { "at least 3 shows 4", R"({"rating": 4})",
          [] (auto& p) { p.m_filterModel = filterWith ([] (auto& f) { f.minRating = 3; }); }, true },
        { "tags carried", R"({"style": [{"style_id": 1}, {"style_id": 2}, {"style_id": -3}]})",
          [&] (auto& p) { p.m_filterModel = filterWith (
                              [&] (auto& f) {
                                  // The null entry is skipped and doesn't count as a tag the item
                                  // lacks. The other two are found: bass by its id 1, the offline
                                  // one through -3.
                                  f.tags = { bass, mine, nullptr };
                              }); }, true },
        { "a tag missing", R"({"style": [{"style_id": 1}]})",
          [&] (auto& p) { p.m_filterModel = filterWith (
                              [&] (auto& f) {
                                  // An item must carry all tags of the filter. This one has id 1
                                  // but not id 2, so it is rejected.
                                  f.tags = { bass, house };
                              }); }, false },
        { "an item without tags", R"({})",
          [&] (auto& p) { p.m_filterModel = filterWith ([&] (auto& f) { f.tags = { house }; }); }, false },
    };

    // The table holds only functions, so creating the file here is early enough: the criteria are
    // applied and the disk is looked at in the loop below.
    folders.userFolder().getChildFile ("User/present.wav").create();

    for (auto& c : cases)
    {
        // A new proxy for each case keeps the criteria of one case from leaking into the next.
        MediaLibListProxyModel candidate;
        c.setUp (candidate);
        auto* row = item (c.item);
        EXPECT_EQ (candidate.isAccept (row), c.accepted) << c.what;
    }

    VTMediaLibFile* none = nullptr;
    // A null row is answered with a rejection, so a caller doesn't have to test for null first.
    EXPECT_FALSE (proxy.isAccept (none));

    auto* nanRated = item (R"({"title": "n"})");
    // The rating is set directly because JSON has no way to write NaN. Comparisons with NaN are
    // false, so the row falls outside the rating limits even of a filter with default values.
    nanRated->m_rating = std::numeric_limits<float>::quiet_NaN();
    proxy.m_filterModel = filterWith ([] (auto&) {});
    EXPECT_FALSE (proxy.isAccept (nanRated));
}

TEST_F (ProxyFixture, FoldersFirstThenEveryRowInTheSortersOrderLocalOrNot)
{
    // Rows in the order the source got them: the service's, then some made on this computer; all of one time.
    auto* cloudB = item (R"({"id": 1, "title": "b"})");
    auto* localZ = item (R"({"id": 2, "title": "z", "local": true})");
    auto* cloudA = item (R"({"id": 3, "title": "a"})");
    auto* localC = item (R"({"id": 4, "title": "c", "local": true})");
    auto* uploading = item (R"({"id": 5, "title": "y", "local": true})");
    // An upload in progress must not move a row: "y" still has to sort between "c" and "z" by
    // name.
    uploading->m_fileState = MediaFileState::Uploading;
    auto* cloudFolder = item (R"({"id": 6, "title": "m", "type": "folder"})");
    auto* localFolder = item (R"({"id": 7, "title": "d", "type": "folder", "local": true})");
    fill ({ cloudB, localZ, cloudA, localC, uploading, cloudFolder, localFolder });
    proxy.setModel (source);

    struct Case
    {
        const char* what;
        MediaLibListProxyModel::Sorter sorter;
        bool sortAll;
        juce::StringArray order;
    };
    // The names are chosen so that both kinds, local and not, are mixed in the expected order. Any
    // grouping by origin would show: with local rows last, for instance, "b" would come before "c"
    // only by chance, but "m" would precede "d".
    const Case cases[] = {
        { "name", &VTMediaLibFile::SorterByName::compareElements, false, { "d", "m", "a", "b", "c", "y", "z" } },
        { "name, local only", &VTMediaLibFile::SorterByName::compareElements, true, { "d", "m", "a", "b", "c", "y", "z" } },
        // The same time: the larger id first.
        { "recent", &VTMediaLibFile::SorterByLastUpdated::compareElements, false, { "d", "m", "y", "c", "a", "z", "b" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Setting these fields alone changes nothing on screen. filterChanged applies them and
        // rebuilds before it returns, so the titles can be read straight after it.
        proxy.m_sorter = c.sorter;
        proxy.m_sortAll = c.sortAll;
        proxy.filterChanged();
        EXPECT_EQ (titles(), c.order);
    }

    // Rows that arrive later take their place at once: a folder among the folders, a sound among the sounds.
    proxy.m_sorter = &VTMediaLibFile::SorterByName::compareElements;
    proxy.m_sortAll = false;
    proxy.filterChanged();
    for (auto* late : { item (R"({"id": 8, "title": "e", "type": "folder"})"), item (R"({"id": 9, "title": "bb"})") })
    {
        int index = 0;
        {
            const juce::ScopedLock sl (source->getLock());
            source->add (late, false);
            // The index is taken while the lock is still held, so that it is certain to be that of
            // the row just added.
            index = source->size() - 1;
        }
        // The index is the row's place in the source; the proxy works out where to show it. The
        // folder "e" is added at source index 7 and appears at 1, the sound "bb" at 8 and appears
        // at 5.
        proxy.itemAdded (index);
    }
    EXPECT_EQ (titles(), juce::StringArray ({ "d", "e", "m", "a", "b", "bb", "c", "y", "z" }));
}

TEST_F (ProxyFixture, CollectsTheTagsKeysAndMainTypesOfLocalItems)
{
    auto bass = lookup.add (1, TagType::Type, "Bass");
    auto keys = lookup.add (2, TagType::ExtraType, "Keys");
    auto house = lookup.add (3, TagType::Genre, "House");
    auto dark = lookup.add (4, TagType::Mood, "Dark");

    fill (
        { item (
              R"({"title": "kick", "local": true, "key": "Am", "soundtype": "loop", "style": [{"style_id": 3}, {"style_id": 4}]})"),
          // Rejected by the name, but carries the filter's genre: its instrument types are still collected.
          item (R"({"title": "pad", "local": true, "key": "C", "style": [{"style_id": 3}, {"style_id": 1}]})"),
          // Not local: nothing collected.
          item (R"({"title": "kick 2", "key": "D", "style": [{"style_id": 3}, {"style_id": 2}]})") });

    {
        const juce::ScopedLock sl (source->getLock());
        // Tags that the source itself brings along, kept apart from those the proxy collects. The
        // id 99 belongs to no item here, so its origin is plain in the results.
        source->usedTags = { 99 };
    }

    proxy.m_name = "kick";
    // Assigning the fields skips the constructor that would derive tagsWithoutTypes, so both lists
    // are set by hand.
    proxy.m_filterModel = filterWith ([&] (auto& f) { f.tags = f.tagsWithoutTypes = { house }; });
    // The criteria are set first because attaching the source already rebuilds, and for so few
    // rows does it before returning.
    proxy.setModel (source);

    // Ids 3 and 4 come from the accepted "kick", id 1 from "pad", which only the name rejects. Id
    // 2 is missing because "kick 2" isn't local.
    EXPECT_EQ (proxy.m_usedTags, (std::set<int> { 1, 3, 4 }));
    // Unlike instrument types, keys are taken from accepted rows only, so the C of "pad" is
    // absent.
    EXPECT_EQ (proxy.m_usedKeys, juce::StringArray ({ "Am" }));
    EXPECT_EQ (proxy.m_usedMediaMainTypes, (juce::Array<int> { 1 }));
    // The proxy's own tags are joined with those of the source while m_sortAll is off. The flag is
    // read at the call, so switching it below takes effect without a rebuild.
    EXPECT_EQ (proxy.getUsedTags(), (std::set<int> { 1, 3, 4, 99 }));

    proxy.m_sortAll = true;
    EXPECT_EQ (proxy.getUsedTags(), (std::set<int> { 1, 3, 4 }));

    // A rebuild off the message thread starts the tags and main types afresh; the keys only grow.
    proxy.m_name = "pad";
    proxy.m_sortAll = false;
    rebuildAndWait ([&] { proxy.filterChangedAsync(); });
    // Now "pad" is accepted and gives 3 and 1, while "kick" is rejected by its name. Its mood, id
    // 4, is dropped, because a rejected row gives only its instrument types.
    EXPECT_EQ (proxy.m_usedTags, (std::set<int> { 1, 3 }));
    EXPECT_EQ (proxy.m_usedKeys, juce::StringArray ({ "Am", "C" }));
    // The item "pad" names no sound type and so counts as main type 0; the 1 from the earlier
    // rebuild is gone.
    EXPECT_EQ (proxy.m_usedMediaMainTypes, (juce::Array<int> { 0 }));
}

TEST_F (ProxyFixture, FilterModelCarriesTheProxysPagingState)
{
    // With false, no filter is made up when the proxy has none, so callers must be ready for null.
    EXPECT_EQ (proxy.getFilterModel (false), nullptr);

    proxy.m_name = "k";
    proxy.m_page = 3;
    proxy.m_sortBy = 2;
    proxy.m_mediaType = MediaType::Saved;
    proxy.m_ownerType = 2;
    proxy.m_ownerId = -6;

    auto made = proxy.getFilterModel (true);
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (proxy.m_filterModel, nullptr); // kept only in the result
    EXPECT_EQ (made->name, "k");
    EXPECT_EQ (made->page, 3);
    EXPECT_EQ (made->sortBy, 2);
    EXPECT_EQ (made->mediaType, MediaType::Saved);
    EXPECT_EQ (made->ownerType, 2);
    EXPECT_EQ (made->ownerId, -6);
    // What the proxy has no field for keeps the default of a new filter.
    EXPECT_EQ (made->tempoMax, 300);

    proxy.m_filterModel = std::make_shared<MediaLibFilterModel>();
    // An existing filter is handed out itself, not as a copy, after the proxy's paging state has
    // been written into it.
    EXPECT_EQ (proxy.getFilterModel (false), proxy.m_filterModel);
    EXPECT_EQ (proxy.m_filterModel->page, 3); // changed in place
}

//==============================================================================
TEST_F (ProxyFixture, AScrollToTheEndAsksForTheNextPageOrAFailedOneAgainButNothingPastTheEnd)
{
    // The list's page is the last one that brought rows, the proxy's the one asked for last.
    struct Case
    {
        // The fields after the text are the state before the call: the page the list has, the page
        // asked for, and whether that load failed or is running. The last two are the answer and
        // the page asked for afterwards.
        const char* what;
        int listPage;
        int asked;
        bool failed;
        bool loading;
        bool asks;
        int askedAfter;
    };
    const Case cases[] = {
        { "the page asked for last came: the next one", 2, 2, false, false, true, 3 },
        { "the page asked for last is still loading: none", 2, 3, false, true, false, 3 },
        { "the listing ended: none", 2, 3, false, false, false, 3 },
        { "the page asked for last failed: that one again", 2, 3, true, false, true, 3 },
        { "the failed page asked again is loading: none", 2, 3, true, true, false, 3 },
        { "the list moved on past the page asked for: none, the proxy follows", 4, 2, false, false, false, 4 },
    };
    proxy.setModel (source);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        source->currentPage = c.listPage;
        source->pageFailed = c.failed;
        source->isLoadingMediaItems = c.loading;
        proxy.m_page = c.asked;
        // The call both decides and advances. With page 2 there and 2 asked for, it answers true
        // and moves to 3. With 3 asked for, nothing loading and nothing failed, page 3 brought no
        // rows, so the listing has ended.
        EXPECT_EQ (proxy.takeNextPage(), c.asks);
        EXPECT_EQ (proxy.m_page, c.askedAfter);
    }
    source->isLoadingMediaItems = false;
}

TEST_F (ProxyFixture, TypingIsDebouncedIntoOnePageOneLoad)
{
    RecordingLoader loader;
    fill ({ item (R"({"title": "kick"})"), item (R"({"title": "snare"})") });
    proxy.setModel (source);
    // Starts away from page 1 so that the reset by a new search text can be seen.
    proxy.m_page = 4;

    ProxyRecorder recorder;
    // Listens to the source, not the proxy, because the loading state belongs to the source and is
    // told by it.
    source->addListener (&recorder);

    proxy.setFilterName ("k", juce::sendNotificationAsync);
    proxy.setFilterName ("ki", juce::sendNotificationAsync);
    proxy.setFilterName ("kic", juce::sendNotificationAsync);
    // The loading state starts with the typing, before any load is asked for, and so covers the
    // pause as well.
    EXPECT_TRUE (source->isLoadingMediaItems);
    EXPECT_EQ (proxy.m_page, 1);

    // This ends within the pause that delays the load, yet is long enough for the posted filter to
    // run.
    runMessageLoopFor (300);
    EXPECT_TRUE (loader.sounds.empty());
    EXPECT_EQ (titles(), juce::StringArray ({ "kick" })); // the loaded rows are filtered at once

    ASSERT_TRUE (runMessageLoopUntil ([&] { return !loader.sounds.empty(); }, 2000));
    // Waits on after the first load, so that separate loads for "k" and "ki" would have time to
    // appear and spoil the count of one.
    runMessageLoopFor (600);
    ASSERT_EQ (loader.sounds.size(), 1u);
    EXPECT_EQ (loader.sounds[0].name, "kic");
    EXPECT_EQ (loader.sounds[0].page, 1);
    EXPECT_EQ (loader.sounds[0].model, source);
    EXPECT_GE (recorder.calls.size(), 1u); // the source told its views that it loads

    // The current text again: nothing, not even a filter.
    recorder.calls.clear();
    proxy.setFilterName ("kic", juce::sendNotification);
    runMessageLoopFor (600);
    EXPECT_EQ (loader.sounds.size(), 1u);
    EXPECT_TRUE (recorder.calls.empty());

    // A load asked for meanwhile stops the countdown.
    proxy.setFilterName ("s", juce::sendNotification);
    // With sendNotification the rows are filtered before the call returns, whereas
    // sendNotificationAsync above needed the message loop to run.
    EXPECT_EQ (titles(), juce::StringArray ({ "snare" }));
    // This asks the loader at once. If the countdown started by typing "s" went on, a third load
    // would arrive during the wait that follows.
    proxy.loadItemsAsync (false);
    runMessageLoopFor (700);
    ASSERT_EQ (loader.sounds.size(), 2u);
    EXPECT_EQ (loader.sounds[1].name, "s");

    source->removeListener (&recorder);
}

TEST_F (ProxyFixture, TypingWithNobodyToLoadEndsTheLoadingState)
{
    fill ({ item (R"({"title": "kick"})") });
    proxy.setModel (source);

    // No RecordingLoader is declared here, so there is no loader to take the request. The text
    // matches no row, which makes the filtered result, an empty list, easy to tell from the old
    // one.
    proxy.setFilterName ("abc", juce::sendNotificationAsync);
    EXPECT_TRUE (source->isLoadingMediaItems);
    // The pause ends, no loader takes the request: the list is no longer loading, and shows what it has.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !source->isLoadingMediaItems; }, 2000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return proxy.size() == 0; }, 2000));
}

TEST_F (ProxyFixture, LoadsOnlyForAServerBackedListWithASource)
{
    RecordingLoader loader;
    // Without a source there is no list to load into, so the request is dropped.
    proxy.loadItemsAsync (true);
    EXPECT_TRUE (loader.sounds.empty());

    proxy.setModel (source);
    proxy.m_page = 5;
    proxy.m_serverBacked = false;
    proxy.loadItemsAsync (true);
    proxy.setFilterName ("x", juce::sendNotification);
    runMessageLoopFor (600);
    EXPECT_TRUE (loader.sounds.empty());
    // Neither the reload nor the new search text resets the page of a list that isn't backed by a
    // server.
    EXPECT_EQ (proxy.m_page, 5);

    proxy.m_serverBacked = true;
    proxy.loadItemsAsync (true);
    ASSERT_EQ (loader.sounds.size(), 1u);
    // The reload starts again at page 1 although the proxy was at 5, and the loader already sees
    // the new page.
    EXPECT_EQ (loader.sounds[0].page, 1);
}

TEST_F (ProxyFixture, ARowRemovalToldAfterARebuildThatSawItLeavesEveryOtherRowShown)
{
    auto* a = item (R"({"title": "a", "local": true})");
    auto* b = item (R"({"title": "b", "local": true})");
    auto* c = item (R"({"title": "c", "local": true})");
    auto* d = item (R"({"title": "d", "local": true})");
    auto* e = item (R"({"title": "e", "local": true})");
    auto* f = item (R"({"title": "f", "local": true})");
    fill ({ a, b, c, d, e, f });
    const auto shown = [this] { return titles().joinIntoString (" ").toStdString(); };
    // Delivers what was posted so far: messages run in the order they were posted.
    const auto deliverPosted = []
    {
        // The flag is shared with the posted message, so the message still has something valid to
        // write to if the wait gives up before it runs.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return runMessageLoopUntil ([delivered] { return *delivered; });
    };
    proxy.setModel (source);
    ASSERT_TRUE (deliverPosted());
    ASSERT_EQ (shown(), "a b c d e f");

    // A change of the whole list is posted (a load's loading flag), then rows go with their own posted notices:
    // the rebuild for the first already sees the rows gone, and the notices that follow must not take away
    // the rows that moved into the removed rows' places.
    source->notifyModelChanged (true);
    // The notices carry the indexes at the time of removal: "b" leaves index 1, and "d" then
    // leaves index 2. Applied to the already rebuilt a c e f, they would take "c", then "f", and
    // leave only a e.
    source->remove (b, true);
    source->remove (d, true);
    ASSERT_TRUE (deliverPosted());
    EXPECT_EQ (shown(), "a c e f");

    // A rebuild asked for directly between the removal and its notice.
    source->remove (a, true);
    // The rebuild sees c e f before the notice for index 0 arrives. Taking that notice at its word
    // would remove "c".
    proxy.filterChanged();
    ASSERT_TRUE (deliverPosted());
    EXPECT_EQ (shown(), "c e f");

    // Rows appended after that are shown when told.
    auto* g = item (R"({"title": "g", "local": true})");
    {
        const juce::ScopedLock sl (source->getLock());
        source->add (g, true);
    }
    ASSERT_TRUE (deliverPosted());
    EXPECT_EQ (shown(), "c e f g");

    // A removal told in order still reaches the views as the removal of its row.
    ProxyRecorder recorder;
    proxy.addListener (&recorder);
    source->remove (e, true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !recorder.calls.empty(); }));
    // A notice that no rebuild has overtaken is passed on as a single removal, with no "changed",
    // so views can take out one row and keep the rest. In c e f g the row "e" has index 1.
    EXPECT_EQ (recorder.calls, std::vector<std::string> ({ "removed 1" }));
    EXPECT_EQ (shown(), "c f g");
    proxy.removeListener (&recorder);
}

//==============================================================================
/** Rebuilds of a source change go off the message thread from this many rows (0: always). */
class OffThreadProxyTest : public ProxyFixture
{
protected:
    // Set before a source is attached, so that even a list of two rows takes the path through the
    // background thread.
    void SetUp() override { proxy.m_asyncRebuildThreshold = 0; }
};

TEST_F (OffThreadProxyTest, SourceChangeRebuildsOffTheMessageThreadAndTellsOnce)
{
    fill ({ item (R"({"title": "b", "local": true})"), item (R"({"title": "a", "local": true})") });
    proxy.setModel (source);

    ProxyRecorder recorder;
    proxy.addListener (&recorder);
    // The recorder is added after setModel and still hears of the rebuild, because its result is
    // delivered through the message loop, which first runs here.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.calls.size() == 1; }));
    EXPECT_EQ (titles(), juce::StringArray ({ "a", "b" }));

    // The manager appends a page and tells the list; a row appended right after with its own notice is
    // taken up once, whichever of the two the rebuild saw.
    auto* c = item (R"({"title": "c", "local": true})");
    auto* d = item (R"({"title": "0", "local": true})");
    recorder.calls.clear();
    fill ({ c });
    source->notifyModelChanged (true);
    {
        const juce::ScopedLock sl (source->getLock());
        source->add (d, true);
    }

    // Waits for the rows and not for a number of calls, since that number depends on whether the
    // rebuild saw the last row or its own notice brought it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return titles().size() == 4; }));
    // Gives a late notice time to arrive; if it were applied to a row already taken up, the row
    // would show twice.
    runMessageLoopFor (50);
    EXPECT_EQ (titles(), juce::StringArray ({ "0", "a", "b", "c" }));
    ASSERT_FALSE (recorder.calls.empty());
    EXPECT_EQ (recorder.calls.back(), "changed");
    proxy.removeListener (&recorder);
}

TEST_F (OffThreadProxyTest, ARowRemovedWhileTheRebuildRunsIsGoneFromBothMaps)
{
    std::vector<VTMediaLibFile*> rows;

    // The many rows give the rebuild enough work that the removal below can fall into its run.
    for (int i = 0; i < 3000; ++i)
        rows.push_back (item (R"({"title": "x", "local": true})"));

    {
        const juce::ScopedLock sl (source->getLock());

        for (int i = 0; i < (int)rows.size(); ++i)
        {
            rows[(size_t)i]->m_title = "item " + juce::String (i);
            source->add (rows[(size_t)i], false);
        }
    }

    rebuildAndWait ([&] { proxy.setModel (source); });

    ProxyRecorder recorder;
    proxy.addListener (&recorder);

    // A new filter starts a rebuild; the source loses a row at once.
    proxy.m_name = "item 1";
    proxy.filterChangedAsync();
    // The removed row matches the new name, so a rebuild that read the source before this line has
    // it in its result. It must be gone whichever came first.
    source->remove (rows[1], true);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return !recorder.calls.empty() && recorder.calls.back() == "changed"; }));
    runMessageLoopFor (20);

    const auto shown = titles();
    EXPECT_FALSE (shown.contains ("item 1"));
    EXPECT_TRUE (shown.contains ("item 10"));
    EXPECT_TRUE (shown.contains ("item 1999"));

    for (auto& title : shown)
        EXPECT_TRUE (title.startsWith ("item 1")) << title;

    // That is 10 + 100 + 1000 rows. The row "item 1" itself would be the 1111th.
    EXPECT_EQ (shown.size(), 1110); // 10..19, 100..199, 1000..1999
    proxy.removeListener (&recorder);
}

TEST_F (OffThreadProxyTest, ViewsMayChangeTheFilterWhileARebuildRuns)
{
    for (int i = 0; i < 5000; ++i)
        fill ({ item (R"({"title": "kick", "local": true, "tempo": 100})") });

    proxy.setModel (source);

    for (int round = 0; round < 50; ++round)
    {
        // The minimum runs from 50 to 99, below the rows' tempo of 100, and both names match
        // "kick". So each round accepts all rows, whichever rebuild is finished in the end.
        proxy.m_filterModel = filterWith ([round] (auto& f) { f.tempoMin = 50 + round; });
        proxy.m_name = round % 2 == 0 ? "kick" : "ki";
        proxy.filterChangedAsync();
        proxy.m_filterModel.reset(); // the running rebuild works on its own copy
    }

    // After the last round the filter is gone and the name is "ki", so this rebuild has to show
    // all 5000 rows.
    rebuildAndWait ([&] { proxy.filterChangedAsync(); });
    EXPECT_EQ (proxy.size(), 5000);
}

//==============================================================================
/** What a rebuild shows and collects. */
struct Outcome
{
    // The ids stand in the order shown, so comparing two outcomes also compares the sorting.
    std::vector<juce::int64> ids;
    std::set<int> usedTags;
    juce::StringArray usedKeys;
    juce::Array<int> usedMainTypes;

    bool operator== (const Outcome& other) const
    {
        return ids == other.ids && usedTags == other.usedTags && usedKeys == other.usedKeys
            && usedMainTypes == other.usedMainTypes;
    }
};

class IndexedFilterTest : public ProxyFixture
{
protected:
    void SetUp() override
    {
        const char* names[] = { "Kick", "Snare", "Pad", "Bass", "Vox" };
        const char* keys[] = { "Am", "C", "F#m", "" };
        // The fixed seed gives the same rows in each run, so a failure can be repeated.
        std::mt19937 random (7);
        auto pick = [&random] (int count) { return (int)(random() % (unsigned)count); };

        // The tag at position i has the id i + 1. Positions 0 to 2 are instrument types, 3 and 4
        // genres, 5 to 7 moods, and the last one is offline.
        for (int id = 1; id <= 8; ++id)
            tags.push_back (lookup.add (id, id <= 3 ? TagType::Type : (id <= 5 ? TagType::Genre : TagType::Mood), "t", id == 8));

        const juce::ScopedLock sl (source->getLock());

        for (int i = 0; i < 1500; ++i)
        {
            auto* row = items.emplace_back (std::make_unique<VTMediaLibFile>()).get();
            row->m_id = i + 1;
            row->m_title = juce::String (names[pick (5)]) + " " + juce::String (pick (40));
            row->m_key = keys[pick (4)];
            row->m_local = pick (4) != 0;
            row->m_favourite = pick (3) == 0;
            row->m_mainType = (MediaMainType)pick (3);

            // The three picks may hit the same tag more than once, so rows differ in how many
            // distinct tags they carry.
            for (int t = 0; t < 3; ++t)
                row->addTag (tags[(size_t)pick ((int)tags.size())]);

            source->add (row, false);
        }
    }

    /** Sets the criteria and rebuilds; with `fresh`, the rebuild cannot use what an earlier one noted. */
    Outcome rebuild (const std::function<void()>& criteria, bool fresh)
    {
        criteria();

        // Announcing a change of tags makes the noted rows of each tag unusable, which forces a
        // pass over all rows. That pass gives the result the indexed one is measured against.
        if (fresh)
            VTMediaLibFile::noteTagsChanged();

        // The collected sets are emptied first because keys otherwise grow from rebuild to
        // rebuild. Two outcomes are comparable only if both started from nothing.
        proxy.m_usedTags.clear();
        proxy.m_usedKeys.clear();
        proxy.m_usedMediaMainTypes.clear();
        proxy.filterChanged();

        Outcome outcome { {}, proxy.m_usedTags, proxy.m_usedKeys, proxy.m_usedMediaMainTypes };

        for (int i = 0; i < proxy.size(); ++i)
            outcome.ids.push_back (proxy.getDataPointer (i)->m_id);

        return outcome;
    }

    // The numbers are positions in the tags list, not ids: 3 means the genre with id 4. The second
    // list isn't derived from the first, so a test must leave instrument types, positions 0 to 2,
    // out of it itself.
    std::shared_ptr<MediaLibFilterModel> tagFilter (std::vector<int> withTags, std::vector<int> withoutTypes)
    {
        return filterWith (
            [&] (auto& f)
            {
                for (auto t : withTags)
                    f.tags.add (tags[(size_t)t]);

                for (auto t : withoutTypes)
                    f.tagsWithoutTypes.add (tags[(size_t)t]);
            });
    }

    std::vector<std::shared_ptr<VTMediaLibTag>> tags;
};

TEST_F (IndexedFilterTest, FiltersWithTagsShowAndCollectWhatAFullPassDoes)
{
    proxy.m_serverBacked = false;
    proxy.setModel (source);

    // Each step changes some criteria and keeps the rest, so the steps build on each other and
    // have to run in the same order in both passes. For example, the name set in the third step
    // still applies in the ninth.
    const std::vector<std::function<void()>> steps {
        [&] { proxy.m_filterModel = tagFilter ({ 3 }, { 3 }); },
        [&] {
            proxy.m_filterModel = tagFilter ({ 3, 5 }, { 3, 5 });
        },
        [&] { proxy.m_name = "kick"; },
        [&] {
            // Position 0 is an instrument type, so it is in the first list only.
            proxy.m_filterModel = tagFilter ({ 0, 6 }, { 6 });
        },
        [&] { proxy.m_favouritesOnly = true; },
        [&] { proxy.m_sortAll = true; },
        [&] { proxy.m_filterModel = tagFilter ({ 7 }, { 7 }); },
        [&] {
            proxy.m_filterModel = tagFilter ({ 1, 2, 4 }, { 4 });
        },
        [&] { proxy.m_filterModel = tagFilter ({ 5 }, {}); },
        [&]
        {
            proxy.m_name = {};
            proxy.m_favouritesOnly = false;
            proxy.m_filterModel = tagFilter ({ 4 }, { 4, 6 });
        },
    };

    std::vector<Outcome> expected;

    // The first pass makes each rebuild fresh and keeps its outcome as the standard for the
    // second.
    for (auto& step : steps)
        expected.push_back (rebuild (step, true));

    // The first pass leaves its last criteria behind. They are put back so that the second pass
    // starts from the same state.
    proxy.m_name = {};
    proxy.m_favouritesOnly = false;
    proxy.m_sortAll = false;
    // One full rebuild notes the rows of each tag, so that the steps below can use them from the
    // start.
    rebuild ([&] { proxy.m_filterModel = tagFilter ({ 3 }, { 3 }); }, true);

    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto outcome = rebuild (steps[i], false);
        // Rows lost altogether are reported apart from a mere difference in rows or collected
        // values.
        EXPECT_FALSE (outcome.ids.empty() && !expected[i].ids.empty()) << i;
        EXPECT_TRUE (outcome == expected[i])
            << "step " << i << ": " << outcome.ids.size() << " rows against " << expected[i].ids.size();
    }
}

TEST_F (IndexedFilterTest, AFewItemsTaggedAnewShowWhatAFullPassShows)
{
    proxy.m_serverBacked = false;
    proxy.setModel (source);
    std::mt19937 random (11);
    auto pick = [&random] (size_t count) { return (size_t)(random() % (unsigned)count); };

    // Each round changes the tags of a few items (added, removed, replaced, cleared through the data), then
    // the filter is rebuilt from the mended index and compared with a full pass over every row.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> filters {
        { { 3 }, { 3 } }, { { 4, 6 }, { 4, 6 } }, { { 0, 5 }, { 5 } }, { { 7 }, { 7 } }
    };

    for (int round = 0; round < 24; ++round)
    {
        const auto& [with, without] = filters[(size_t)round % filters.size()];
        auto criteria = [&] { proxy.m_filterModel = tagFilter (with, without); };
        rebuild (criteria, false); // the index exists for these rows

        // Between one and five items are changed, few against the 1500 rows, so that mending the
        // index is the case under test.
        for (int k = 0; k < 1 + round % 5; ++k)
        {
            auto& item = *items[pick (items.size())];
            const auto& tag = tags[pick (tags.size())];

            switch (pick (4))
            {
            case 0:
                item.addTag (tag);
                break;
            case 1:
                // An item without tags is asked to drop one it doesn't have, which has to leave
                // the index right as well.
                item.removeTag (item.m_tags.isEmpty() ? tag : item.m_tags.getFirst());
                break;
            case 2:
                item.removeTag (tag);
                item.addTag (tags[pick (tags.size())]);
                break;
            default:
                // A void value stands for data without tags and clears those the item has.
                item.setTagsData (juce::var());
                break;
            }
        }

        // The mended result has to be taken first: the full pass announces a change and notes all
        // rows anew, after which nothing would be left to mend.
        const auto mended = rebuild (criteria, false);
        const auto full = rebuild (criteria, true);
        EXPECT_TRUE (mended == full) << "round " << round << ": " << mended.ids.size() << " rows against " << full.ids.size();
    }
}

TEST_F (IndexedFilterTest, ChangedTagsAreSeenByTheNextFilter)
{
    proxy.m_serverBacked = false;
    proxy.m_filterModel = tagFilter ({ 3 }, { 3 });
    proxy.setModel (source);
    proxy.filterChanged();

    auto* untagged = items.front().get();
    untagged->m_tags.clear();
    // Editing m_tags directly goes past addTag and removeTag, so the announcement in the next line
    // is needed for the filter to notice. The calls of addTag and removeTag further down need
    // none.
    untagged->m_tags.add (tags[0]); // a direct change, announced
    VTMediaLibFile::noteTagsChanged();
    proxy.filterChanged();
    untagged->addTag (tags[3]);
    proxy.filterChanged();

    auto shows = [&] (VTMediaLibFile* row)
    {
        for (int i = 0; i < proxy.size(); ++i)
            if (proxy.getDataPointer (i) == row)
                return true;

        return false;
    };

    EXPECT_TRUE (shows (untagged));

    untagged->removeTag (tags[3]);
    proxy.filterChanged();
    EXPECT_FALSE (shows (untagged));

    // An offline tag that takes its service id is found under that id.
    auto* offline = tags[7].get();
    proxy.m_filterModel = tagFilter ({ 7 }, { 7 });
    proxy.filterChanged();
    const auto before = proxy.size();
    // With no matching row at the start, the comparison of sizes at the end would hold without
    // proving anything.
    ASSERT_GT (before, 0);
    offline->offline = false;
    // The rows share this tag object, so the new id applies to all of them at once, without a call
    // on any item.
    offline->id = 80;
    // A separate object with the same id: the rows must be found by the id, not by the identity of
    // the tag.
    auto renamed = std::make_shared<VTMediaLibTag> (80, TagType::Mood, "t", juce::StringArray(), 0);
    proxy.m_filterModel = filterWith ([&] (auto& f) { f.tags = f.tagsWithoutTypes = { renamed }; });
    proxy.filterChanged();
    EXPECT_EQ (proxy.size(), before);
}

TEST_F (IndexedFilterTest, ARebuildAfterAChangeMakesNoNewListOfTheRows)
{
    // A list view rebuilds at every change; for a large list, new memory of the size of its rows is new pages at
    // every rebuild. The rows are copied into the list the previous map used, and a pass that notes the rows of
    // each tag again does so in the memory of the index it replaces.
    proxy.m_serverBacked = false;
    proxy.m_filterModel = tagFilter ({ 3 }, { 3 });
    proxy.setModel (source);
    proxy.filterChanged();
    // The second rebuild gives the other of the two alternating maps its memory too, so the
    // measured calls below find both already large enough.
    proxy.filterChanged();

    const auto largestBlockOf = [] (const std::function<void()>& call)
    {
        // Resets the maximum and starts watching in one step. Only the call itself is measured, as
        // watching ends before the result is read.
        largestBlock = { true, 0 };
        call();
        largestBlock.watching = false;
        return largestBlock.largest;
    };
    // The size of a plain list of row pointers: 1500 rows of 8 bytes are 12000 bytes on a 64-bit
    // system. A single block of that size or more means the list was allocated anew.
    const auto rowsSize = items.size() * sizeof (VTMediaLibFile*);

    for (int round = 0; round < 3; ++round)
    {
        auto& item = *items[(size_t)(round * 97) % items.size()];
        // A copy of the shared pointer, so the tag stays alive after the item has dropped it and
        // can be added again.
        const auto tag = item.m_tags.getFirst();
        item.removeTag (tag);
        // The item ends with a tag it had before, yet both calls count as changes, so the next
        // rebuild has something to mend.
        item.addTag (tag);
        EXPECT_LT (largestBlockOf ([&] { proxy.filterChanged(); }), rowsSize) << "after a few tags changed, round " << round;

        // The announcement discards what was noted, so the second measurement covers the pass over
        // all rows.
        VTMediaLibFile::noteTagsChanged();
        EXPECT_LT (largestBlockOf ([&] { proxy.filterChanged(); }), rowsSize) << "a pass over every row, round " << round;
    }
}
} // namespace
