// The pack entity and its JSON form: kinds and keys, status and sort orders, downloaded sounds, thumbnails,
// notifications, and reading and writing the service's and the database's objects.
#include "model/VTSoundPack.h"

#include "ModelTestSupport.h"
#include "model/LibraryUpdateDate.h"
#include "model/MediaLibListModel.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

namespace
{
// Text is decoded as UTF-8, which the name "Deep Ä" in the round trip depends on. JUCE returns a
// void var for malformed text, so a typo in a literal shows up as missing keys and not as a parse
// error.
juce::var json (const char* text)
{
    return juce::JSON::parse (juce::String::fromUTF8 (text));
}

// Packs are held by shared_ptr so that a test can drop the last owner with reset() while a
// notification or refresh is still posted.
std::shared_ptr<VTSoundPack> packFrom (const char* text)
{
    return std::make_shared<VTSoundPack> (json (text));
}

// Milliseconds, the unit of VTTime::time that hoursAgo subtracts in.
constexpr juce::int64 hour = 3600 * 1000;

/** A date text so many hours before now (negative: in the future). */
VTTime hoursAgo (double hours)
{
    // Fractions of an hour survive because the product is cut to whole milliseconds: 71.9 gives
    // 258,840,000 ms. The clock is read on each call, so two calls with the same argument may
    // differ slightly; a test of equal dates must reuse one result.
    return VTTime (VTTime::now().time - (juce::int64) (hours * (double)hour));
}

/** Sets the last library update time for the scope. */
struct ScopedLastUpdate
{
    // The exchange stores the new value and keeps the old one in a single step. Scopes may nest:
    // they are destroyed in reverse order, so each puts back what the one outside it had set.
    explicit ScopedLastUpdate (juce::int64 value) : previous (LibraryUpdateDate::value.exchange (value)) { }
    ~ScopedLastUpdate() { LibraryUpdateDate::value = previous; }
    juce::int64 previous;
};

// Keeps the callbacks as text in the order they arrive, so a test can compare the whole sequence
// at once. The vector has no lock, so callbacks must come on the thread that reads it.
struct PackRecorder : VTSoundPack::Listener
{
    void soundPackChanged (VTSoundPack*) override { calls.push_back ("changed"); }
    void updatePlayerState (VTSoundPack* pack) override
    {
        calls.push_back ("player " + std::to_string ((int)pack->playerState.load()));
    }
    void downloadPackProgressChanged (VTSoundPack*) override { calls.push_back ("progress"); }
    std::vector<std::string> calls;
};

//==============================================================================
TEST (SoundPackIdTest, KeysOfOfflinePacksLieBelowTheServiceIds)
{
    // A service id is its own key. An offline id n becomes -5 - n, so 0 gives -5 and 3 gives -8,
    // and offline keys starting from id 0 cannot meet service ids that are zero or more.
    EXPECT_EQ (SoundPackId::keyOf (12, false), 12);
    EXPECT_EQ (SoundPackId::keyOf (0, true), -5);
    EXPECT_EQ (SoundPackId::keyOf (3, true), -8);

    const SoundPackId none;
    // A default id has a kind of -1, which sets it apart from an id whose kind has been filled in.
    EXPECT_EQ ((int)none.type, -1);
    EXPECT_EQ ((SoundPackId { 3, PackType::Pack }), (SoundPackId { 3, PackType::Pack }));
    EXPECT_NE ((SoundPackId { 3, PackType::Pack }), (SoundPackId { 3, PackType::Collection }));
    // With equal numbers the kind decides the order, so a collection and a pack that share id 3
    // can both be keys in one sorted container.
    EXPECT_TRUE ((SoundPackId { 3, PackType::Collection }) < (SoundPackId { 3, PackType::Pack }));
}

TEST (VTSoundPackTest, NewPackHasItsDefaults)
{
    auto pack = std::make_shared<VTSoundPack>();

    EXPECT_EQ (pack->version, 2);
    EXPECT_EQ (pack->getProgress(), -1.0f);
    EXPECT_EQ (pack->playerState.load(), SoundsPlayerState::Stopped);
    // -1 means that the files have not been counted yet, which is different from a count of 0.
    EXPECT_EQ (pack->localFilesCount.load(), -1);
    EXPECT_FALSE (pack->free); // read as absent by the constructor's setData
    EXPECT_TRUE (pack->autoRemoveListener());
    EXPECT_EQ (pack->getPreviewFile(), juce::File());
}

//==============================================================================
TEST (VTSoundPackTest, StatusFromVisibilityAndDates)
{
    // One row of the table. Ages are in hours before now, and the expected values are 3 for an
    // invisible pack, 1 for new, 2 for updated content and 0 for none of these.
    struct Case
    {
        const char* what;
        bool visible;
        PackType type;
        double createdHoursAgo, firstPublishedHoursAgo, contentUpdatedHoursAgo; // < 0 for none
        double lastUpdateHoursAgo;
        int expected;
    };

    // A date counts as recent when it is less than 72 hours old or later than the last library
    // update. Created 80 h ago is new against an update 90 h ago but not against one 50 h ago;
    // published 71.9 h ago is new although the update came later. The draft row shows that
    // invisibility wins over recent dates.
    const Case cases[] = {
        { "draft", false, PackType::Pack, 1, 1, 1, 50, 3 },
        { "collection created 10 h ago", true, PackType::Collection, 10, -1, -1, 50, 1 },
        { "pack without publication, content 100 h old", true, PackType::Pack, -1, -1, 100, 50, 0 },
        { "pack without publication, content 60 h old", true, PackType::Pack, -1, -1, 60, 50, 2 },
        { "collection created 80 h ago, last update 90 h ago", true, PackType::Collection, 80, -1, -1, 90, 1 },
        { "collection created 80 h ago, last update 50 h ago", true, PackType::Collection, 80, -1, -1, 50, 0 },
        { "published 71.9 h ago", true, PackType::Pack, -1, 71.9, -1, 10, 1 },
        { "published 72.1 h ago", true, PackType::Pack, -1, 72.1, -1, 10, 0 },
        { "published in the future", true, PackType::FactoryCollection, -1, -5, -1, 10, 1 },
    };

    for (auto& c : cases)
    {
        // The guard lives inside the loop, so the old value returns before the next row. The clock
        // moves on between here and getPackStatus; the rows at 71.9 and 72.1 hours leave six
        // minutes of room for that.
        ScopedLastUpdate lastUpdate (hoursAgo (c.lastUpdateHoursAgo).time);
        VTSoundPack pack;
        pack.visible = c.visible;
        pack.type = c.type;
        pack.created = c.createdHoursAgo < 0 ? VTTime() : hoursAgo (c.createdHoursAgo);
        // Compared with exactly -1, unlike the other two dates, because the last row uses -5 for a
        // real date five hours ahead.
        pack.firstPublishedAt = c.firstPublishedHoursAgo == -1 ? VTTime() : hoursAgo (c.firstPublishedHoursAgo);
        pack.contentUpdatedAt = c.contentUpdatedHoursAgo < 0 ? VTTime() : hoursAgo (c.contentUpdatedHoursAgo);
        EXPECT_EQ (pack.getPackStatus(), c.expected) << c.what;
    }

    // A publish date equal to the last update is not later than it.
    const auto then = hoursAgo (100);
    // Both sides take the same stored date, since a second hoursAgo call could be a millisecond
    // later. At 100 hours the pack is outside the 72-hour window, so only the comparison with the
    // last update can decide.
    ScopedLastUpdate lastUpdate (then.time);
    VTSoundPack pack;
    pack.visible = true;
    pack.type = PackType::Pack;
    pack.firstPublishedAt = then;
    EXPECT_EQ (pack.getPackStatus(), 0);
}

TEST (VTSoundPackTest, SortOrders)
{
    auto pack = [] (const char* name, int items, float popularity)
    {
        auto p = std::make_shared<VTSoundPack>();
        p->name = name;
        p->items = items;
        p->popularity = popularity;
        return p;
    };

    auto drums9 = pack ("Drums 9", 12, 0.5f);
    auto drums10 = pack ("drums 10", 12, 0.5f);
    auto big = pack ("Zed", 30, 0.1f);

    // Digits compare as numbers and case is ignored: 9 comes before 10, where a plain character
    // comparison would put "1" before "9".
    EXPECT_LT (VTSoundPack::SorterByName::compareElements (drums9.get(), drums10.get()), 0);
    EXPECT_EQ (VTSoundPack::SorterByName::compareElements (pack ("drums", 0, 0).get(), pack ("Drums", 0, 0).get()), 0);
    // Both have 12 items, so the name breaks the tie.
    EXPECT_LT (VTSoundPack::SorterBySize::compareElements (drums9.get(), drums10.get()), 0);
    // Larger packs come first: 30 items before 12.
    EXPECT_LT (VTSoundPack::SorterBySize::compareElements (big.get(), drums9.get()), 0);
    // More popular packs come first, so 0.1 sorts after 0.5. The next check has equal popularity
    // and falls back to the name.
    EXPECT_GT (VTSoundPack::SorterByPopularity::compareElements (big.get(), drums9.get()), 0);
    EXPECT_LT (VTSoundPack::SorterByPopularity::compareElements (drums9.get(), drums10.get()), 0);

    // With the last update 500 hours back, packs published 20 and 10 hours ago are both new.
    ScopedLastUpdate lastUpdate (hoursAgo (500).time);
    // Sets both publication dates to the same moment, so the result does not depend on which of
    // them a comparison reads.
    auto dated = [&] (const char* name, double published, double content)
    {
        auto p = pack (name, 1, 0);
        p->type = PackType::Pack;
        p->firstPublishedAt = hoursAgo (published);
        p->publishedAt = hoursAgo (published);
        p->contentUpdatedAt = hoursAgo (content);
        return p;
    };

    // Two new packs: by publication, whatever their content dates.
    auto newOlder = dated ("a", 20, 1);
    // The content dates point the other way, 1 hour against 400, so the order below can only come
    // from the publication dates.
    auto newNewer = dated ("b", 10, 400);
    EXPECT_GT (VTSoundPack::SorterByRecent::compareElements (newOlder.get(), newNewer.get()), 0);

    // Two packs that are not new: first by content update.
    ScopedLastUpdate recentUpdate (hoursAgo (1).time);
    // The last update is now one hour ago and both publications are far older than 72 hours, so
    // neither pack is new. The content dates (100 h before 200 h) disagree with the publication
    // dates (1000 h and 900 h), which shows which of them is used.
    auto oldA = dated ("a", 1000, 100);
    auto oldB = dated ("b", 900, 200);
    EXPECT_LT (VTSoundPack::SorterByRecent::compareElements (oldA.get(), oldB.get()), 0);

    // A new pack goes before one that is not.
    auto fresh = dated ("z", 5, 900);
    // Published 5 hours ago, this pack is older than the last update but still inside the 72-hour
    // window, hence new. Its content date is the oldest of all, so content alone would have put it
    // last.
    EXPECT_LT (VTSoundPack::SorterByRecent::compareElements (fresh.get(), oldA.get()), 0);
}

//==============================================================================
class PackDownloadsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so this object is constructed before the test
    // body and destroyed after it.
    vt::test::ScopedUserFolders folders;
};

TEST_F (PackDownloadsTest, RecordsByLookupIdAndCountsFilesOnDisk)
{
    // The item count is what the number of records is compared with before the disk is looked at.
    auto pack = packFrom (R"({"info": {"items": 3}})");

    VTMediaLibFile local (json (R"({"id": 7, "local": true, "relativePath": "User/a.wav", "total_size": 10})"), nullptr,
                          VTMediaLibFile::DataOrigin::Application);
    // Adding the same file twice leaves one record, because records are keyed by lookup id. For a
    // local file with id 7 that key is -107, while files that are not local go by their own id, as
    // the removal of 9 below shows.
    pack->addDownloadedItem (&local);
    pack->addDownloadedItem (&local);
    ASSERT_EQ (pack->downloadedItems.getMap().size(), 1u);
    EXPECT_EQ (pack->downloadedItems.getMap().begin()->first, -107);
    EXPECT_EQ (pack->downloadedItems.getMap().begin()->second.relativePath, "User/a.wav");
    EXPECT_EQ (pack->downloadedItems.getMap().begin()->second.totalSize, 10);

    VTMediaLibFile cloud (json (R"({"id": 8, "relativePath": "User/b.wav"})"), nullptr, VTMediaLibFile::DataOrigin::Application);
    pack->addDownloadedItem (&cloud);

    // Fewer records than sounds: not all local, without looking at the disk.
    EXPECT_FALSE (pack->isAllMediaFilesLocal (false));
    // Still -1: two records for three sounds settle the answer before a count is made.
    EXPECT_EQ (pack->localFilesCount.load(), -1);

    VTMediaLibFile third (json (R"({"id": 9, "relativePath": "User/c.wav"})"), nullptr, VTMediaLibFile::DataOrigin::Application);
    pack->addDownloadedItem (&third);

    // The files must really exist from here on, as the count goes by what is on disk. A failed
    // create stops the test, since the counts below would mean nothing.
    for (auto* item : { &local, &cloud, &third })
        ASSERT_TRUE (item->getItemAsFile().create());

    EXPECT_TRUE (pack->isAllMediaFilesLocal (false));
    EXPECT_EQ (pack->localFilesCount.load(), 3);

    // The count stands until a recount or a change of records.
    third.getItemAsFile().deleteFile();
    // One file is gone, yet the answer stays true because the stored count of 3 is used; passing
    // true forces the recount that finds 2.
    EXPECT_TRUE (pack->isAllMediaFilesLocal (false));
    EXPECT_FALSE (pack->isAllMediaFilesLocal (true));
    EXPECT_EQ (pack->localFilesCount.load(), 2);

    // The id 1234 has no record and is skipped. Removing 9 drops the stored count to -1, so the
    // next question counts again.
    pack->removeDownloadedItems ({ 9, 1234 });
    EXPECT_EQ (pack->localFilesCount.load(), -1);
    EXPECT_EQ (pack->downloadedItems.getMap().size(), 2u);
}

TEST_F (PackDownloadsTest, EmptyPackIsAllLocalAndARecordOutsideTheFolderNeverCounts)
{
    // No items and no records: nothing is missing, so the answer is true.
    EXPECT_TRUE (packFrom ("{}")->isAllMediaFilesLocal (false));

    // The file is really created beside the user folder, so that its record fails for its location
    // and not because the file is absent.
    folders.userFolder().getSiblingFile ("outside.wav").create();
    auto pack = packFrom (R"({"info": {"items": 1}, "downloadedItems": [{"id": 1, "relativePath": "../outside.wav"}]})");
    EXPECT_FALSE (pack->isAllMediaFilesLocal (false));
    // 0 and not -1: one record for one item was enough to start the count, and the record was then
    // passed over.
    EXPECT_EQ (pack->localFilesCount.load(), 0);
}

TEST_F (PackDownloadsTest, PreviewFileIsAPlainNameInTheOfflineFilesFolder)
{
    auto pack = packFrom (R"({"preview_files": {"file": "p.ogg"}})");
    EXPECT_EQ (pack->getPreviewFile(), folders.folder (FoldersManager::FolderType::OFFLINE_FILES).getChildFile ("p.ogg"));

    // Separators, parent steps, absolute paths and a leading tilde are refused. JUCE treats a path
    // that starts with ~ as absolute on Unix-like systems, so even "~p.ogg" would not stay inside
    // the folder.
    for (const char* name : { "../p.ogg", "a/p.ogg", "..", "/etc/passwd", "~", "~nobody", "~p.ogg", "~/p.ogg" })
    {
        // The field is set directly, so the check shown here is the one made when the file is
        // asked for, not one made while reading JSON.
        pack->previewFile = name;
        EXPECT_EQ (pack->getPreviewFile(), juce::File()) << name;
    }
}

//==============================================================================
TEST (VTSoundPackTest, ThumbnailsAreMadeOnceAndKept)
{
    auto pack = packFrom ("{}");
    auto square = pack->getThumbnail();
    // The same object comes back on each call, so a view may hold on to it.
    EXPECT_EQ (square, pack->getThumbnail());
    EXPECT_EQ (pack->getUiModel()->getType(), ThumbnailType::PluginUi);
    EXPECT_EQ (pack->getVerticalThumbnail()->getType(), ThumbnailType::Image);
    EXPECT_EQ (pack->getModel(), pack->getModel());
    EXPECT_EQ (pack->getModel()->page(), 1);

    pack->setData (json (R"({"image": "https://img.velkora.example/a.png"})"));
    // Reading a new image changes the URL inside the existing thumbnail and does not replace it,
    // so a holder of the old pointer sees the new address.
    EXPECT_EQ (square, pack->thumbnail);
    EXPECT_EQ (square->getURL(), "https://img.velkora.example/a.png");
}

TEST (VTSoundPackTest, ProgressAndPlayerNotifications)
{
    // Static so that the lambda below can write to it without a capture.
    static AudioPlayManagerListener* removedWhenStopped = nullptr;
    AudioPlayManagerListener::setRemover ([] (AudioPlayManager*, AudioPlayManagerListener* l) { removedWhenStopped = l; });

    auto pack = packFrom ("{}");
    PackRecorder recorder;
    // Registered twice on purpose: the single "progress" entry below shows that a listener is
    // still called once per change.
    pack->addListener (&recorder);
    pack->addListener (&recorder);

    // With sendNotificationSync the value is stored but no listener is called, unlike
    // sendNotification, which calls them before returning.
    pack->setProgress (0.5f, juce::sendNotificationSync);
    EXPECT_EQ (pack->getProgress(), 0.5f);
    EXPECT_TRUE (recorder.calls.empty());

    pack->setProgress (0.6f, juce::sendNotification);
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "progress" }));

    pack->setProgress (0.7f, juce::sendNotificationAsync);
    // Nothing has arrived yet: an asynchronous notification waits until the message loop runs.
    EXPECT_EQ (recorder.calls.size(), 1u);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return recorder.calls.size() == 2; }));

    recorder.calls.clear();
    // The address points to no object, so the three calls below may pass it on but must not read
    // through it.
    auto* engine = reinterpret_cast<AudioPlayManager*> (0x1234);
    pack->played (engine);
    pack->paused (engine);
    pack->stopped (engine);
    // The state is already stored when the listener runs, and the message loop is not needed. The
    // numbers are the values for playing, paused and stopped.
    EXPECT_EQ (recorder.calls, (std::vector<std::string> { "player 0", "player 1", "player 3" }));
    EXPECT_EQ (removedWhenStopped, pack.get());

    // A posted notification of a pack that is gone is dropped.
    pack->setProgress (0.8f, juce::sendNotificationAsync);
    // The last owner goes while the notification is still posted. The recorder is cleared so that
    // a late call would be seen.
    pack.reset();
    recorder.calls.clear();
    // A fixed wait, because there is no event to wait for when nothing should arrive.
    runMessageLoopFor (30);
    EXPECT_TRUE (recorder.calls.empty());
    // The remover is shared by the whole process and would otherwise stay in place for later
    // tests.
    AudioPlayManagerListener::setRemover (nullptr);
}

//==============================================================================
TEST (PackJsonTest, KindFromTextOrNumber)
{
    // Text is matched by word and a number is taken as the kind's value. Unknown text such as "F",
    // empty text and a missing key fall back to Collection.
    const std::pair<const char*, PackType> cases[] = {
        { R"({"type": "factory"})", PackType::FactoryCollection },
        { R"({"type": "pack"})", PackType::Pack },
        { R"({"type": "collection"})", PackType::Collection },
        { R"({"type": "F"})", PackType::Collection },
        { R"({"type": ""})", PackType::Collection },
        { R"({"type": 2})", PackType::FactoryCollection },
        { R"({})", PackType::Collection },
    };

    for (auto& [text, expected] : cases)
        EXPECT_EQ (packFrom (text)->type, expected) << text;
}

TEST (PackJsonTest, VersionThumbnailsAndThePluginDescription)
{
    // Missing gives 2 but an explicit 0 stays 0, so the reader must test for the key and not for a
    // zero value.
    EXPECT_EQ (packFrom ("{}")->version, 2);
    EXPECT_EQ (packFrom (R"({"version": 0})")->version, 0);

    auto pack
        = packFrom (R"({"image": "https://i/a.png", "image_vertical": "https://i/v.png", "image_rectangular": "https://i/r.png",
                              "xml": "https://i/ui.xml", "image_plugin": "https://i/p.png"})");
    EXPECT_EQ (pack->getUiModel()->getURL(), "https://i/ui.xml");
    // The plugin image reaches the UI model as a component only when "xml" comes in the same
    // object.
    EXPECT_EQ (pack->getUiModel()->getComponents(), (juce::Array<juce::String> { "https://i/p.png" }));

    pack->setData (json (R"({"image_plugin": "https://i/p2.png"})"));
    EXPECT_EQ (pack->verticalThumbnail->getURL(), "https://i/v.png"); // kept
    EXPECT_EQ (pack->rectangularThumbnail->getURL(), "https://i/r.png"); // kept
    EXPECT_EQ (pack->thumbnail->getURL(), ""); // reset
    EXPECT_EQ (pack->pluginThumbnail->getURL(), "https://i/p2.png");
    EXPECT_EQ (pack->getUiModel()->getComponents(), (juce::Array<juce::String> { "https://i/p.png" })); // no "xml": untouched
}

TEST (PackJsonTest, PreviewHashFromTheUrlWhenMissing)
{
    // An empty hash counts as missing. It is then made from the text after the last slash with
    // percent codes decoded, so "ab%20c.ogg" becomes "ab c.ogg", while the URL keeps its encoded
    // form. A URL without a slash is used whole.
    auto pack = packFrom (R"({"preview_files": {"OGG-128": "https://cdn/previews/ab%20c.ogg", "hash": ""}})");
    EXPECT_EQ (pack->previewHash, "ab c.ogg");
    EXPECT_EQ (pack->previewUrl, "https://cdn/previews/ab%20c.ogg");

    EXPECT_EQ (packFrom (R"({"preview_files": {"OGG-128": "noslash.ogg"}})")->previewHash, "noslash.ogg");
    EXPECT_EQ (packFrom (R"({"preview_files": {"OGG-128": "https://cdn/x.ogg", "hash": "h1", "file": "f.ogg"}})")->previewHash,
               "h1");

    pack->setData (json (R"({"preview_files": "text"})"));
    EXPECT_EQ (pack->previewHash, "ab c.ogg"); // not an object: kept
}

TEST (PackJsonTest, StylesAreGroupedByKindAndSortedByName)
{
    // Kinds come out in the order 4, 2, 1, 6, and names are sorted only within a kind; that puts
    // "C minor" last. The style with id 0 is left out.
    auto object = json (R"({"styles": [{"style_id": 5, "type": 1, "name": "House"}, {"style_id": 9, "type": 4, "name": "Bass"},
                                       {"style_id": 7, "type": 2, "name": "Dark"}, {"style_id": 0, "type": 2, "name": "Hidden"},
                                       {"style_id": 3, "type": 6, "name": "C minor"}]})");
    auto pack = std::make_shared<VTSoundPack> (object);
    EXPECT_EQ (pack->styles, "Bass, Dark, House, C minor");
    // The ids run parallel to the names in the text, so both must be reordered together.
    EXPECT_EQ (pack->styleIds, (juce::Array<int> { 9, 7, 5, 3 }));

    // Written back as name and id pairs; read back without kinds, all four fall into one group.
    const auto written = pack->getData()["styles"];
    ASSERT_EQ (written.size(), 4);
    EXPECT_EQ (
        juce::JSON::toString (written, true),
        R"([{"name": "Bass", "style_id": 9}, {"name": "Dark", "style_id": 7}, {"name": "House", "style_id": 5}, {"name": "C minor", "style_id": 3}])");

    // The written form carries no kinds, so a second read sorts by name alone and "C minor" moves
    // up to second place with its id 3. Reading back a pack's own output can thus change the
    // order.
    auto again = std::make_shared<VTSoundPack> (pack->getData());
    EXPECT_EQ (again->styles, "Bass, C minor, Dark, House");
    EXPECT_EQ (again->styleIds, (juce::Array<int> { 9, 3, 7, 5 }));

    // Without "styles" the text goes and the ids stay.
    pack->setData (json ("{}"));
    EXPECT_EQ (pack->styles, "");
    EXPECT_EQ (pack->styleIds, (juce::Array<int> { 9, 7, 5, 3 }));
    // Writing depends on the text: with it empty the key is left out, although four ids remain.
    EXPECT_TRUE (pack->getData()["styles"].isVoid());

    // Names sort in code-point order.
    EXPECT_EQ (
        packFrom (R"({"styles": [{"style_id": 1, "type": 1, "name": "a"}, {"style_id": 2, "type": 1, "name": "B"}]})")->styles,
        "B, a");
}

TEST (PackJsonTest, StyleIdsGoBackWithTheirOwnNames)
{
    // A name holding a comma: every id is written with the name it was read with.
    auto pack = packFrom (
        R"({"styles": [{"style_id": 4, "type": 1, "name": "Rock, Roll"}, {"style_id": 8, "type": 1, "name": "Soul"}]})");
    EXPECT_EQ (pack->styles, "Rock, Roll, Soul");

    const auto written = pack->getData()["styles"];
    // Splitting the joined text at its commas would give three names for two ids and pair 8 with
    // "Roll".
    ASSERT_EQ (written.size(), 2);
    EXPECT_EQ (written[0]["name"].toString(), "Rock, Roll");
    EXPECT_EQ ((int)written[0]["style_id"], 4);
    EXPECT_EQ (written[1]["name"].toString(), "Soul");
    EXPECT_EQ ((int)written[1]["style_id"], 8);

    auto again = std::make_shared<VTSoundPack> (pack->getData());
    EXPECT_EQ (again->styleIds, pack->styleIds);
    EXPECT_EQ (again->styles, pack->styles);

    // Styles set by other means than setData are written from the text.
    pack->styles = "Jazz, Funk";
    pack->styleIds = { 11, 12 };
    // The names remembered from the last read no longer match the edited text, so the text is
    // split at the commas and paired with the ids by position: Jazz with 11, Funk with 12.
    const auto edited = pack->getData()["styles"];
    ASSERT_EQ (edited.size(), 2);
    EXPECT_EQ (edited[1]["name"].toString(), "Funk");
    EXPECT_EQ ((int)edited[1]["style_id"], 12);
}

TEST (PackJsonTest, InfoAndDownloadedItems)
{
    auto pack = packFrom (R"({"info": {"items": 5, "offline_items": 2, "instruments": 1, "loops": 3, "one_shot": 4,
                                        "download_size": 6000000000}})");
    EXPECT_EQ (pack->items, 5);
    EXPECT_EQ (pack->offlineItems, 2);
    // 6,000,000,000 does not fit in 32 bits, so the full size needs the 64-bit field.
    EXPECT_EQ (pack->downloadSize, 6000000000LL);
    // The int field keeps only the low 32 bits: 6,000,000,000 - 4,294,967,296 = 1,705,032,704. Use
    // downloadSize where the true size matters.
    EXPECT_EQ (pack->downloadSizeInt, (int)(juce::int64)juce::var ((juce::int64)6000000000LL));

    pack->setData (json (R"({"info": {"loops": 1}})"));
    // An info object without "items" resets the count to 0, whereas a missing "offline_items"
    // leaves the old value.
    EXPECT_EQ (pack->items, 0);
    EXPECT_EQ (pack->offlineItems, 2); // kept
    EXPECT_EQ (pack->loops, 1);

    pack->setData (json (R"({"info": 3})"));
    EXPECT_EQ (pack->loops, 1); // not an object: all kept
    EXPECT_EQ (pack->downloadSizeInt, 0);

    // Records add up across reads: the second list does not replace the first, and an object
    // without the key removes nothing.
    pack->setData (json (R"({"downloadedItems": [{"id": 1, "relativePath": "User/a.wav", "totalSize": 3}]})"));
    pack->setData (json (R"({"downloadedItems": [{"id": 2, "relativePath": "User/b.wav", "totalSize": 4}]})"));
    pack->setData (json ("{}"));
    EXPECT_EQ (
        juce::JSON::toString (pack->getData()["downloadedItems"], true),
        R"([{"id": 1, "relativePath": "User/a.wav", "totalSize": 3}, {"id": 2, "relativePath": "User/b.wav", "totalSize": 4}])");
}

TEST (PackJsonTest, KeysThatKeepTheirValueAndTheRest)
{
    auto pack = packFrom (R"({"synced": true, "free": true, "favourite": true, "name": "N", "popularity": 0.1})");
    EXPECT_TRUE (pack->synced);
    // The field is a float, so 0.1 comes back as the nearest float widened to double. The round
    // trip below uses 0.5, which a float holds exactly.
    EXPECT_EQ ((double)pack->getData()["popularity"], 0.10000000149011612);

    pack->setData (json (R"({"id": 4})"));
    EXPECT_TRUE (pack->synced); // kept
    EXPECT_FALSE (pack->free); // reset
    EXPECT_FALSE (pack->favourite);
    EXPECT_EQ (pack->name, "");
    EXPECT_EQ (pack->id, 4);
}

TEST (PackJsonTest, FullObjectRoundTrip)
{
    // The keys stand in the order getData writes them, because the comparison is by text. The
    // values are chosen to survive: the largest 32-bit id, a size beyond 32 bits, and styles
    // without kinds already sorted by name.
    const char* text = R"({"version": 3, "image_rect": "https://i/rect.png", "image": "https://i/sq.png",
        "image_rectangular": "https://i/wide.png", "image_plugin": "https://i/pl.png", "xml": "https://i/ui.xml", "type": 1,
        "id": 2147483647, "name": "Deep Ä", "description": "D", "subtitle": "S", "created": "2023-01-02 03:04:05",
        "updated_at": "2023-02-02 03:04:05", "published_at": "2023-03-02 03:04:05", "first_published_at": "2023-04-02 03:04:05",
        "content_updated_at": "2023-05-02 03:04:05", "visible": true, "favourite": true, "user_name": "U", "popularity": 0.5,
        "free": true, "user_url": "https://u", "user_id": 77, "synced": true,
        "preview_files": {"file": "p.ogg", "hash": "h", "OGG-128": "https://cdn/p.ogg"},
        "styles": [{"name": "Bass", "style_id": 9}, {"name": "Dark", "style_id": 7}],
        "info": {"items": 10, "offline_items": 1, "instruments": 2, "loops": 3, "one_shot": 4, "download_size": 5000000000},
        "downloadedItems": [{"id": -107, "relativePath": "User/a.wav", "totalSize": 12}]})";

    auto pack = packFrom (text);
    const auto written = juce::JSON::toString (pack->getData(), true);
    // The expected text is parsed and printed again, so that spacing and line breaks in the
    // literal do not count.
    EXPECT_EQ (written, juce::JSON::toString (json (text), true));

    // The database adds "id" and "offline" to offline packs; "offline" is not written back.
    auto offline = packFrom (R"({"id": 3, "offline": 1})");
    // The number 1 is read as true.
    EXPECT_TRUE (offline->offline);
    EXPECT_FALSE (offline->getData().getDynamicObject()->hasProperty ("offline"));
}

TEST (PackJsonTest, PackWithoutThumbnailsWritesEmptyUrlsAndThenHoldsThem)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->rectThumbnail.reset();
    pack->thumbnail.reset();

    // Writing also has an effect on the pack: thumbnails that are missing are created here, as the
    // pointer checks below confirm.
    const auto data = pack->getData();

    for (const char* key : { "image_rect", "image", "image_rectangular", "image_plugin", "xml" })
    {
        // Checked apart from the text, since a void value also converts to an empty string and
        // would hide a missing key.
        EXPECT_TRUE (data[key].isString()) << key;
        EXPECT_EQ (data[key].toString(), "") << key;
    }

    EXPECT_NE (pack->rectThumbnail, nullptr);
    EXPECT_NE (pack->thumbnail, nullptr);
    EXPECT_NE (pack->rectangularThumbnail, nullptr);
    EXPECT_NE (pack->pluginThumbnail, nullptr);
    EXPECT_NE (pack->uiModel, nullptr);
    // A date that was never set is written as time zero, not left out.
    EXPECT_EQ (data["created"].toString(), "1970-01-01 00:00:00");
}
} // namespace

//==============================================================================
namespace
{
/** A list load's JSON for pack 7 in its given version: name, description, preview and stamp all change. */
juce::var packVersion (int round)
{
    // The var made at the end takes a counted reference to the object, so it needs no delete; the
    // same holds for the preview object.
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", 7);
    object->setProperty ("type", 1);
    object->setProperty ("visible", true);
    object->setProperty ("name", "take " + juce::String (round));
    object->setProperty ("description", "about take " + juce::String (round));
    // Versions lie one second apart because the date text has no smaller unit; a shorter step
    // could give two versions the same stamp.
    object->setProperty ("updated_at", VTTime (1767340800000 + (juce::int64)round * 1000).toString());
    auto* preview = new juce::DynamicObject();
    preview->setProperty ("OGG-128", "https://previews.invalid/" + juce::String (round) + ".ogg");
    object->setProperty ("preview_files", juce::var (preview));
    return juce::var (object);
}
} // namespace

TEST (PackRefreshTest, AListedPackRefreshedFromAThreadIsReadSafelyMeanwhile)
{
    // A list load on a task's thread meets a listed pack again and again, each time changed, while the message
    // thread reads it as a home-page item does and another thread copies it as the database writers do. Run
    // under ThreadSanitizer this catches any rewrite of a field that a view reads without a lock.
    auto pack = std::make_shared<VTSoundPack> (packVersion (0));
    constexpr int rounds = 300;
    // These are touched by more than one thread. The text a view would show, seen, is used on the
    // message thread alone and needs no protection.
    std::atomic<bool> loaded { false }, stopCopying { false };
    std::atomic<int> copies { 0 }, changes { 0 };

    // Each version differs from the one before it, so each call should report a change and the
    // total should equal the number of rounds.
    std::thread loader (
        [&]
        {
            for (int round = 1; round <= rounds; ++round)
                if (pack->refreshData (packVersion (round)))
                    ++changes;

            loaded = true;
        });

    std::thread copier (
        [&]
        {
            while (!stopCopying)
            {
                // The two copies are taken one after the other and a refresh may fall between
                // them, so each is checked by itself and they are not compared with each other.
                const auto d = pack->snapshot();
                const auto data = pack->getData();

                // Each copy is whole: its name and description belong to the same refresh.
                if (d.description != "about " + d.name || !data["name"].toString().startsWith ("take "))
                    ADD_FAILURE() << "a torn copy: " << d.name << " / " << d.description;

                ++copies;
            }
        });

    juce::String seen;
    const bool ended = runMessageLoopUntil (
        [&]
        {
            // What a home-page item shows.
            seen = pack->name + " " + pack->description + " " + pack->previewUrl + " " + pack->updatedAt.toString();
            // Waiting for at least one copy keeps the test from passing when the loader finishes
            // before the copier has started.
            return loaded.load() && copies.load() > 0;
        },
        30000 * vt::test::sanitizerSlowdown);

    // Both threads are joined before the first ASSERT, since leaving the test with a joinable
    // thread would end the process. The copier runs until its flag is set, so the flag must come
    // before its join.
    loader.join();
    stopCopying = true;
    copier.join();
    ASSERT_TRUE (ended);
    EXPECT_FALSE (seen.isEmpty());
    // Compared after the join, when the counter can no longer change.
    EXPECT_EQ (changes.load(), rounds);

    // Copies have the last refresh at once; the fields once the message thread has run.
    const auto last = juce::String ("take ") + juce::String (rounds);
    EXPECT_EQ (pack->snapshot().name, last);
    EXPECT_EQ (pack->getData()["name"].toString(), last);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pack->name == last; }, 10000));
    EXPECT_EQ (pack->description, "about " + last);
    EXPECT_EQ (pack->previewUrl, "https://previews.invalid/" + juce::String (rounds) + ".ogg");
}

TEST (PackRefreshTest, ARefreshFromAThreadWritesOnlyWhatItChangesOnTheMessageThread)
{
    auto pack = std::make_shared<VTSoundPack> (packVersion (1));

    bool changed = false;
    // The thread is joined at once and no message loop runs in between, so the refresh is finished
    // but its changes are still waiting to be applied.
    std::thread ([&] { changed = pack->refreshData (packVersion (2)); }).join();
    EXPECT_TRUE (changed);
    pack->popularity = 0.5f; // a change made meanwhile on the message thread, not by the load
    EXPECT_EQ (pack->name, "take 1") << "not before the message thread runs";
    EXPECT_EQ (pack->snapshot().name, "take 2");
    // A copy combines the waiting refresh with the current fields: the name is already "take 2",
    // and the popularity is the one just set by hand.
    EXPECT_EQ ((double)pack->getData()["popularity"], 0.5);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return pack->name == "take 2"; }, 10000));
    // The load's JSON has no popularity, which reads as 0. Writing the whole object back would
    // have wiped out the 0.5.
    EXPECT_FLOAT_EQ (pack->popularity, 0.5f) << "a field the refresh does not change keeps its value";

    // An unchanged refresh writes nothing; two refreshes in a row leave the latest, and setData supersedes one.
    pack->popularity = 0.0f; // as the load's JSON has it
    // Popularity was put back to 0 first, because a difference there would itself count as a
    // change and the result would be true.
    std::thread ([&] { changed = pack->refreshData (packVersion (2)); }).join();
    EXPECT_FALSE (changed);
    std::thread (
        [&]
        {
            // Both refreshes are queued before the message loop runs, so the second must build on
            // or replace the first while that one is still waiting.
            pack->refreshData (packVersion (3));
            pack->refreshData (packVersion (4));
        })
        .join();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return pack->name == "take 4"; }, 10000));
    std::thread ([&] { pack->refreshData (packVersion (5)); }).join();
    // Called on the message thread while version 5 is still waiting. The name is right at once,
    // and the waiting refresh must be dropped or it would bring back older data.
    pack->setData (packVersion (6));
    EXPECT_EQ (pack->name, "take 6");
    runMessageLoopFor (50);
    EXPECT_EQ (pack->name, "take 6") << "the superseded refresh is not applied afterwards";

    // A pack gone before the message thread runs drops its refresh; on the message thread it is setData.
    std::thread ([&] { pack->refreshData (packVersion (7)); }).join();
    // The last owner is released with version 7 still waiting; running the loop afterwards shows
    // that the posted work does not touch the destroyed pack.
    pack.reset();
    runMessageLoopFor (50);
    auto other = std::make_shared<VTSoundPack> (packVersion (1));
    EXPECT_TRUE (other->refreshData (packVersion (8)));
    // Read without running the message loop, as a refresh made on the message thread is applied
    // before the call returns.
    EXPECT_EQ (other->name, "take 8");
}
