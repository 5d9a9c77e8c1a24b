// The media item's content tree and components, its size figures and their text, collections, the
// sound-source row in both directions, display names and the four sort orders.
#include "model/VTMediaLibFile.h"

#include "ModelTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using Origin = VTMediaLibFile::DataOrigin;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
// The caller owns the item. The tests link items by raw pointer through get(), so an item has to
// live as long as another's content or components are still used.
std::unique_ptr<VTMediaLibFile> itemFrom (const char* text, VTMediaLibFile* parent = nullptr)
{
    return std::make_unique<VTMediaLibFile> (juce::JSON::parse (juce::String::fromUTF8 (text)), parent, Origin::Application);
}

// Keeps the indexes in the order the notices arrive, so a test can check both how many came and
// where they pointed.
struct ModelRecorder : ListModelListener
{
    void itemAdded (int index) override { added.push_back (index); }
    void itemRemoved (int index) override { removed.push_back (index); }
    void modelChanged() override { ++changed; }

    std::vector<int> added, removed;
    int changed = 0;
};

//==============================================================================
TEST (MediaItemTreeTest, LocalChildrenJoinTheContentEveryChildTheModel)
{
    auto folder = itemFrom (R"({"id": 1, "type": "folder"})");
    auto local = itemFrom (R"({"id": 2, "local": true})");
    auto cloud = itemFrom (R"({"id": 3})");

    // Asked for before the first child is added: an item has no model until then, and children
    // added earlier would go to the content alone.
    auto model = folder->getContentModel();
    EXPECT_EQ (model, folder->getContentModel()); // made once
    EXPECT_EQ (model->page(), 1);

    ModelRecorder recorder;
    model->addListener (&recorder);

    folder->addContentFile (cloud.get(), true);
    folder->addContentFile (local.get(), true);
    folder->addContentFile (local.get(), true); // already there: neither content nor model again
    folder->addContentFile (nullptr, true);

    // The cloud item lacks the local flag, so it is in the model but not in the content. The model
    // keeps the order of adding, cloud at 0 and local at 1.
    EXPECT_EQ (folder->m_content, (juce::Array<VTMediaLibFile*> { local.get() }));
    EXPECT_EQ (model->m_items, (juce::Array<VTMediaLibFile*> { cloud.get(), local.get() }));
    // The notices are waited for on the message loop, while the lists above can be read at once.
    // Four calls must give two notices, since the repeat and the null add nothing.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.added.size() == 2; }));
    EXPECT_EQ (recorder.added, (std::vector<int> { 0, 1 }));

    // Removing a child that is not in the content still tells the model.
    folder->removeChild (cloud.get(), true);
    EXPECT_EQ (model->m_items, (juce::Array<VTMediaLibFile*> { local.get() }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.removed.size() == 1; }));
    // The index is the place the child held before it was removed: cloud stood first, so 0.
    EXPECT_EQ (recorder.removed.front(), 0);

    // An offline removal only marks the pages for a reload, also for a child that was not there.
    folder->removeOfflineChild (cloud.get());
    EXPECT_TRUE (model->resetPages);
    folder->removeOfflineChild (local.get());
    EXPECT_TRUE (folder->m_content.isEmpty());
    // The offline removal took the local child out of the content, yet the model goes on listing
    // it until its pages are reloaded.
    EXPECT_EQ (model->m_items.size(), 1);
    // Waiting for a condition cannot show that nothing comes, so the loop runs for a short while
    // and the count must still be 1 from the earlier removal.
    runMessageLoopFor (20);
    EXPECT_EQ (recorder.removed.size(), 1u);
    // The recorder is declared after the model and so is destroyed first; without this the model
    // would be left with a listener that is gone.
    model->removeListener (&recorder);
}

TEST (MediaItemTreeTest, WithoutAModelOnlyTheContentChanges)
{
    auto folder = itemFrom (R"({"id": 1, "type": "folder"})");
    auto local = itemFrom (R"({"id": 2, "local": true})");

    folder->addContentFile (local.get(), true);
    folder->removeOfflineChild (local.get());
    EXPECT_TRUE (folder->m_content.isEmpty());
    // Asking to tell the model does not create one. It stays null through the add and the removal.
    EXPECT_EQ (folder->m_contentModel, nullptr);
}

TEST (MediaItemTreeTest, FlattenedContentIsPreOrderAndComponentsDepthFirst)
{
    // The tree is 1 holding 2 and 4, with 3 inside 2. Every item is local, because addContentFile
    // puts just local children into the content.
    auto root = itemFrom (R"({"id": 1, "type": "folder", "local": true})");
    auto sub = itemFrom (R"({"id": 2, "type": "folder", "local": true})");
    auto a = itemFrom (R"({"id": 3, "local": true})");
    auto b = itemFrom (R"({"id": 4, "local": true})");
    root->addContentFile (sub.get(), false);
    root->addContentFile (b.get(), false);
    sub->addContentFile (a.get(), false);

    juce::Array<VTMediaLibFile*> out;
    root->flattenOfflineContent (out, true);
    // A folder comes before what it holds, and a subfolder is finished before its next sibling: 1,
    // 2, 3, 4. The flag decides whether the starting folder heads the list.
    EXPECT_EQ (out, (juce::Array<VTMediaLibFile*> { root.get(), sub.get(), a.get(), b.get() }));

    out.clear();
    root->flattenOfflineContent (out, false);
    EXPECT_EQ (out, (juce::Array<VTMediaLibFile*> { sub.get(), a.get(), b.get() }));

    // A preset made of a sound source (itself made of a table and a preview) and a preview.
    auto preset = itemFrom (R"({"id": 10})");
    auto source = itemFrom (R"({"id": 11})");
    auto table = itemFrom (R"({"id": 12})");
    auto sourcePreview = itemFrom (R"({"id": 13})");
    auto presetPreview = itemFrom (R"({"id": 14})");
    source->setComponents ({ table.get(), sourcePreview.get() });
    preset->setComponents ({ source.get(), presetPreview.get() });

    out.clear();
    preset->flattenComponents (out);
    // Here the order is the reverse of the content's: parts come before the item made of them, so
    // 12 and 13 precede 11, then 14. The preset itself is left out. Code that handles the list
    // from front to back meets a source after its parts.
    EXPECT_EQ (out, (juce::Array<VTMediaLibFile*> { table.get(), sourcePreview.get(), source.get(), presetPreview.get() }));
}

TEST (MediaItemTreeTest, SyncedItemsBelowAFolder)
{
    auto root = itemFrom (R"({"id": 1, "type": "folder", "local": true})");
    auto plainSub = itemFrom (R"({"id": 2, "type": "folder", "local": true})");
    auto syncedSub = itemFrom (R"({"id": 3, "type": "folder", "local": true, "synced": true})");
    auto deep = itemFrom (R"({"id": 4, "local": true, "synced": true})");
    auto inSynced = itemFrom (R"({"id": 5, "local": true, "synced": true})");
    auto other = itemFrom (R"({"id": 6, "local": true})");

    // One synced item lies below an unsynced folder, and another inside a folder that is synced
    // itself, so both ways of meeting a synced item are covered.
    root->addContentFile (plainSub.get(), false);
    root->addContentFile (syncedSub.get(), false);
    root->addContentFile (other.get(), false);
    plainSub->addContentFile (deep.get(), false);
    syncedSub->addContentFile (inSynced.get(), false);

    EXPECT_TRUE (root->isParentOfSynced());
    EXPECT_FALSE (other->isParentOfSynced());

    juce::Array<VTMediaLibFile*> out;
    root->getSyncedSubFiles (out);
    // The walk enters 2, which is not synced, and finds 4. It takes 3 and stops there, so 5 is
    // missing although it is synced too; 6 is not synced.
    EXPECT_EQ (out, (juce::Array<VTMediaLibFile*> { deep.get(), syncedSub.get() })); // not into a synced item
}

//==============================================================================
class MediaItemSizesTest : public ::testing::Test
{
protected:
    // Stands for the whole of each test, because the items here create and delete real files
    // through getItemAsFile.
    vt::test::ScopedUserFolders folders;
};

TEST_F (MediaItemSizesTest, LocalComponentFiguresAreCachedUntilARecount)
{
    auto source = itemFrom (R"({"id": 1, "soundtype": "sound_source", "filename": "s.zbs"})");
    auto table = itemFrom (R"({"id": 2, "filename": "s.zbd", "relativePath": "Factory/Sources/s.zbd", "total_size": 300})");
    auto preview = itemFrom (R"({"id": 3, "filename": "s.ogg", "relativePath": "Factory/Sources/s.ogg", "total_size": 40})");
    // The files are created empty, so the sizes below can only come from total_size in the JSON.
    // The disk just decides whether a component counts as local.
    table->getItemAsFile().create();
    preview->getItemAsFile().create();

    source->setComponents ({ table.get(), preview.get() });
    // Both files exist: 300 + 40 = 340 bytes in 2 components.
    EXPECT_EQ (source->sizeAndNumOfLocalComponents (false), std::make_pair ((juce::int64)340, 2));

    preview->getItemAsFile().deleteFile();
    EXPECT_EQ (source->sizeAndNumOfLocalComponents (false), std::make_pair ((juce::int64)340, 2)); // cached
    // True forces the recount, which finds the preview gone: 340 - 40 = 300 bytes in 1 component.
    // Code that adds or deletes component files has to ask this way once to see the new figures.
    EXPECT_EQ (source->sizeAndNumOfLocalComponents (true), std::make_pair ((juce::int64)300, 1));
}

TEST_F (MediaItemSizesTest, ContentSizesWithAndWithoutTheLocalOnlyFlag)
{
    auto folder = itemFrom (R"({"id": 1, "type": "folder", "local": true})");
    auto sub = itemFrom (R"({"id": 2, "type": "folder", "local": true})");
    auto localSound = itemFrom (R"({"id": 3, "local": true, "size": 100})");
    auto deepSound = itemFrom (R"({"id": 4, "local": true, "size": 20})");
    auto cloudSound = itemFrom (R"({"id": 5, "size": 1000})");
    folder->addContentFile (sub.get(), false);
    folder->addContentFile (localSound.get(), false);
    sub->addContentFile (deepSound.get(), false);
    folder->m_content.add (cloudSound.get()); // a cloud child, placed by a manager

    // The total is passed by reference and added to, not set, so a caller that wants the size of
    // one folder has to start from zero.
    juce::int64 total = 0;
    folder->getContentFilesSize (total, true);
    // 100 from the direct sound plus 20 from the one in the subfolder; the cloud child's 1000 is
    // left out.
    EXPECT_EQ (total, 120);

    total = 5; // a running total
    folder->getContentFilesSize (total, false);
    // The 5 already there, plus 100 and 20, plus the cloud child's 1000.
    EXPECT_EQ (total, 1125);

    // Components count with their own components; the local-only flag applies to each of them.
    auto preset = itemFrom (R"({"id": 6})");
    auto source = itemFrom (R"({"id": 7, "size": 50, "local": true})");
    auto sample = itemFrom (R"({"id": 8, "size": 7})");
    source->setComponents ({ sample.get() });
    preset->setComponents ({ source.get() });

    total = 0;
    preset->getContentFilesSize (total, false);
    // The source's 50 and the 7 of the sample inside it; the preset has no size of its own.
    EXPECT_EQ (total, 57);
    total = 0;
    preset->getContentFilesSize (total, true);
    // The sample is not local, so its 7 drops out. The preset is not local either, but the flag
    // does not keep its components from being counted.
    EXPECT_EQ (total, 50);
}

TEST (MediaItemSizeTextTest, SizesAsText)
{
    // The unit is chosen from the byte count before rounding, so 1048575, one byte short of a
    // megabyte, shows as 1024 KB and not as 1 MB. Without decimals halves round up: 1536 bytes are
    // 1.5 KB and give 2 KB. The u in the 3 GB case keeps the product from overflowing a signed
    // int.
    const std::pair<juce::uint64, const char*> cases[] = {
        { 0, "0 B" },
        { 1023, "1023 B" },
        { 1024, "1 KB" },
        { 1536, "2 KB" },
        { 1047552, "1023 KB" },
        { 1048575, "1024 KB" },
        { 1048576, "1 MB" },
        { 1572864, "2 MB" },
        { 3u * 1024 * 1024 * 1024, "3 GB" },
        { 0xFFFFFFFFFFFFFFFFull, "16 EB" },
    };

    for (auto& [bytes, text] : cases)
        EXPECT_EQ (VTMediaLibFile::formatFileSize (bytes), juce::String (text)) << bytes;

    EXPECT_EQ (VTMediaLibFile::formatFileSize (1536, 1), "1.5 KB");
}

//==============================================================================
TEST (MediaItemCollectionsTest, CollectionIdAndList)
{
    VTMediaLibFile item;
    // The id 7 stands twice and both entries must go. The single id then takes the one left in the
    // list, 9.
    item.m_collectionIds = { 7, 9, 7 };
    item.removeCollection (7);
    EXPECT_EQ (item.m_collectionIds, (juce::Array<juce::int64> { 9 }));
    EXPECT_EQ (item.m_collectionId, 9);

    item.m_collectionIds.clear();
    item.m_collectionId = 4;
    item.removeCollection (4);
    // With the list empty there is no other id to fall back on, so the single id becomes 0.
    EXPECT_EQ (item.m_collectionId, 0);

    item.setCollectionId (5);
    item.setCollectionId (5);
    EXPECT_EQ (item.m_collectionIds, (juce::Array<juce::int64> { 5 }));

    // Zero and negative ids are stored as the single id but not listed, so the list still holds
    // just 5. Code that needs the real memberships must read the list, not the single id.
    for (juce::int64 id : { 0, -3 })
    {
        item.setCollectionId (id);
        EXPECT_EQ (item.m_collectionId, id);
        EXPECT_EQ (item.m_collectionIds, (juce::Array<juce::int64> { 5 }));
    }
}

//==============================================================================
TEST (MediaItemSoundSourceTest, RowOfALocalSoundSourceAndBack)
{
    // The item's JSON gives a tag as a bare style_id, so the tag has to be in the lookup when the
    // item is built.
    vt::test::ScopedTagLookup lookup;
    lookup.add (12, TagType::Genre, "House");

    auto item = itemFrom (R"({"id": 31, "local": true, "soundtype": "sound_source", "soundSourceType": 2, "owner": 9,
                              "size": 100, "total_size": 180, "components_size": 80, "favourite": true, "factory": false,
                              "title": "Pad Ä", "hash": "abc", "relativePath": "Factory/Sources/pad.zbs",
                              "preview": {"hash": "ph", "localPreviewHash": "lph"}, "style": [{"style_id": 12}],
                              "created": "2024-01-02 03:04:05", "modified": "2024-02-03 04:05:06"})");
    // The row id is not among the JSON keys above, so it is set by hand, to a value different from
    // the item's id 31 so that the two cannot be mixed up unnoticed.
    item->m_soundSourceRowId = 44;

    const auto row = item->getSoundSource();
    EXPECT_EQ (row.offlineId, 44);
    // The item is local, so its id 31 is not passed off as a service id; the row is known by its
    // offline id alone.
    EXPECT_FALSE (row.cloudId.has_value());
    // The JSON has no filename; the name is the last part of relativePath.
    EXPECT_EQ (row.fileName, "pad.zbs");
    EXPECT_EQ (row.ownerId, 9);
    EXPECT_EQ (row.size, 100);
    EXPECT_EQ (row.totalSize, 180);
    EXPECT_EQ (row.componentsSize, 80);
    EXPECT_TRUE (row.isOffline);
    EXPECT_TRUE (row.isFavorite);
    EXPECT_FALSE (row.isFactory);
    EXPECT_EQ (juce::String::fromUTF8 (row.name.c_str()), juce::String::fromUTF8 ("Pad Ä"));
    EXPECT_EQ (row.fileHash, "abc");
    EXPECT_EQ (row.previewFileHash, "ph");
    EXPECT_EQ (row.localPreviewHash, "lph");
    EXPECT_EQ (row.relativePath, "Factory/Sources/pad.zbs");
    // The row stores tags as JSON text with the name beside the id. The name comes from the
    // lookup, as the item's JSON held just the id.
    EXPECT_EQ (row.tags, R"([{"name": "House", "style_id": 12}])");
    EXPECT_EQ (row.createdTime, VTTime (juce::String ("2024-01-02 03:04:05")).time);
    EXPECT_EQ (row.modifiedTime, VTTime (juce::String ("2024-02-03 04:05:06")).time);
    EXPECT_EQ (row.soundSourceType, 2);

    VTMediaLibFile parent;
    VTMediaLibFile back;
    // A row has no musical key, so this checks that setSoundSource leaves fields it does not know
    // as they were.
    back.m_key = "kept";
    back.setSoundSource (row, &parent);

    EXPECT_EQ (back.getParent(), &parent);
    EXPECT_EQ (back.m_mainType, MediaMainType::SoundSource);
    EXPECT_EQ (back.m_fileState.load(), MediaFileState::Local);
    // The id 31 is lost on the way through the row: a local sound source read back goes by its row
    // id.
    EXPECT_EQ (back.m_id, 44); // no service id: the row's id
    EXPECT_EQ (back.m_soundSourceRowId, 44);
    EXPECT_EQ (back.m_fileName, "pad.zbs");
    EXPECT_EQ (back.m_title, juce::String::fromUTF8 ("Pad Ä"));
    EXPECT_EQ (back.m_tags.size(), 1);
    EXPECT_EQ (back.m_key, "kept");
    EXPECT_EQ (back.getSoundSource().tags, row.tags);

    // The copy still says isOffline, so the change to Remote below cannot come from that field; it
    // goes with the cloud id. That id is too large for 32 bits.
    auto cloudRow = row;
    cloudRow.cloudId = 5000000000LL;
    cloudRow.tags = "";
    back.setSoundSource (cloudRow, nullptr);
    EXPECT_EQ (back.m_id, 5000000000LL);
    EXPECT_EQ (back.m_fileState.load(), MediaFileState::Remote);
    EXPECT_TRUE (back.m_tags.isEmpty());
    // An item without tags writes the JSON word null and not an empty array, so a reader of the
    // row has to accept both forms.
    EXPECT_EQ (back.getSoundSource().tags, "null");
}

TEST (MediaItemSoundSourceTest, ARowPathThatLeavesTheUserFolderIsNotTaken)
{
    SoundFile row;
    // The two dots climb out of the user folder. Such a path is dropped whole: its last part does
    // not become the file name either.
    row.relativePath = "../../etc/passwd";
    VTMediaLibFile item;
    item.setSoundSource (row, nullptr);
    EXPECT_TRUE (item.m_relativePath.isEmpty());
    EXPECT_TRUE (item.m_fileName.isEmpty());
}

//==============================================================================
TEST (MediaItemTextsTest, MainTypeNames)
{
    EXPECT_EQ (VTMediaLibFile::getMainTypeName (MediaMainType::Loops), "Loops");
    EXPECT_EQ (VTMediaLibFile::getMainTypeName (MediaMainType::OneShots), "One Shots");
    EXPECT_EQ (VTMediaLibFile::getMainTypeName (MediaMainType::Instruments), "Instruments");
    // These two have no display name, so a caller gets empty text and not a placeholder.
    EXPECT_EQ (VTMediaLibFile::getMainTypeName (MediaMainType::SoundSource), "");
    EXPECT_EQ (VTMediaLibFile::getMainTypeName (MediaMainType::None), "");
}

TEST (MediaItemTextsTest, FormatTagsTakesTheFirstOfTheFirstKindPresent)
{
    // The tags share one id and user, so the result depends on kind, text and place in the list
    // alone.
    auto tag = [] (TagType type, const char* value)
    { return std::make_shared<VTMediaLibTag> (1, type, value, juce::StringArray(), 0); };

    EXPECT_EQ (VTMediaLibFile::formatTags ({ tag (TagType::Genre, "hip hop"), tag (TagType::Mood, "dark") }), "Dark");
    EXPECT_EQ (VTMediaLibFile::formatTags ({ tag (TagType::MainType, "Loop") }), "");
    // The key stands first in the list and still loses to the genre, so the kind outranks the
    // position. Between tags of one kind the position decides, as with bass and lead below.
    EXPECT_EQ (VTMediaLibFile::formatTags ({ tag (TagType::Key, "c minor"), tag (TagType::Genre, "deep house") }), "Deep House");
    EXPECT_EQ (
        VTMediaLibFile::formatTags ({ tag (TagType::Key, "c minor"), tag (TagType::Type, "bass"), tag (TagType::Type, "lead") }),
        "Bass");
    // A key is shown when no other kind is there to take its place. Each word gets a capital
    // letter.
    EXPECT_EQ (VTMediaLibFile::formatTags ({ tag (TagType::Key, "c minor") }), "C Minor");
    EXPECT_EQ (VTMediaLibFile::formatTags ({}), "");
}

//==============================================================================
TEST (MediaItemSortersTest, TheFourOrders)
{
    auto item = [] (const char* text) { return itemFrom (text); };
    using Compare = int (*) (VTMediaLibFile*, VTMediaLibFile*);

    struct Case
    {
        Compare compare;
        const char* first;
        const char* second;
        // The exact result for first against second: -1 puts first ahead, 1 puts it behind, 0 is a
        // tie.
        int expected;
    };

    // Names ignore case and compare digits as numbers, so a2 comes before A10. The larger size,
    // the later date and the higher popularity come first. Equal sizes and popularities fall back
    // to the title. Equal dates go to the higher id first, which is why id 9 titled z precedes id
    // 2 titled a, and then to the title.
    const Case cases[] = {
        { &VTMediaLibFile::SorterByName::compareElements, R"({"title": "a2"})", R"({"title": "A10"})", -1 },
        { &VTMediaLibFile::SorterByName::compareElements, R"({"title": "Kick"})", R"({"title": "kick"})", 0 },
        { &VTMediaLibFile::SorterBySize::compareElements, R"({"title": "b", "total_size": 10})",
          R"({"title": "a", "total_size": 5})", -1 },
        { &VTMediaLibFile::SorterBySize::compareElements, R"({"title": "b", "total_size": 5})",
          R"({"title": "a", "total_size": 5})", 1 },
        { &VTMediaLibFile::SorterByLastUpdated::compareElements, R"({"modified": "2024-01-01 00:00:00", "id": 1})",
          R"({"modified": "2024-01-02 00:00:00", "id": 9})", 1 },
        { &VTMediaLibFile::SorterByLastUpdated::compareElements, R"({"modified": "2024-01-01 00:00:00", "id": 9, "title": "z"})",
          R"({"modified": "2024-01-01 00:00:00", "id": 2, "title": "a"})", -1 },
        { &VTMediaLibFile::SorterByLastUpdated::compareElements, R"({"id": 3, "title": "Kick 2"})",
          R"({"id": 3, "title": "Kick 10"})", -1 },
        { &VTMediaLibFile::SorterByPopularity::compareElements, R"({"popularity": 0.5, "title": "z"})",
          R"({"popularity": 0.7, "title": "a"})", 1 },
        { &VTMediaLibFile::SorterByPopularity::compareElements, R"({"popularity": 0.5, "title": "a"})",
          R"({"popularity": 0.5, "title": "b"})", -1 },
    };

    for (auto& c : cases)
    {
        auto a = item (c.first);
        auto b = item (c.second);
        EXPECT_EQ (c.compare (a.get(), b.get()), c.expected) << c.first << " / " << c.second;
        // Sorting needs an order that agrees with itself, so swapping the two items must exactly
        // flip the sign; a tie stays 0.
        EXPECT_EQ (c.compare (b.get(), a.get()), -c.expected) << c.second << " / " << c.first;
    }

    // Popularities that are not ordered count as a tie, and the titles decide.
    auto nan = item (R"({"title": "b"})");
    // Set on the field because JSON cannot carry NaN. Both less-than and greater-than are false
    // for it, which leaves the titles: b after a gives 1.
    nan->m_popularity = std::numeric_limits<float>::quiet_NaN();
    auto other = item (R"({"title": "a", "popularity": 3})");
    EXPECT_EQ (VTMediaLibFile::SorterByPopularity::compareElements (nan.get(), other.get()), 1);
}
} // namespace
