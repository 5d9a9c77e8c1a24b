// The pack grids fed by the packs manager from the service emulator: their tiles match its packs, slow answers
// show "Loading...", failed answers keep what is shown, a search that finds nothing says so; the tile's menu per
// type, flag and right, adding to a collection, deleting only after the question, acting on the pack the menu
// was opened for, dropped files, broken pictures; the size text read from the user's database; the Packs page.
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "database/DBWrapper.h"
#include "library/BlockingAlerts.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "library/UserInfoManager.h"
#include "model/PackListModel.h"
#include "model/PackListProxyModel.h"
#include "model/VTUser.h"
#include "support/FeatureFlagSwitch.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/pages/PacksPage.h"
#include "ui/packs/VTSoundPackComponent.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTPopupContextMenuItem.h"
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vt::test;

namespace
{
using PackMenuWindow = VTPopupMenu::HelperClasses::MenuWindow;

/** The packs of one category loaded through the manager into a proxy the grids show. */
struct FedPacks
{
    explicit FedPacks (MediaType type, const juce::String& search = {})
    {
        proxy->m_mediaType = type;
        proxy->setModel (model);
        if (search.isNotEmpty())
            proxy->setFilterName (search);
    }

    void load()
    {
        auto filter = proxy->getFilterModel();
        SoundPacksManager::getInstance()->loadPacksAsync (model, filter);
    }

    bool loaded() const { return !model->isLoadingMediaItems; }

    std::shared_ptr<PackListModel> model = std::make_shared<PackListModel>();
    std::shared_ptr<PackListProxyModel> proxy = std::make_shared<PackListProxyModel>();
};

/** The first pack of the model that the predicate accepts. */
std::shared_ptr<VTSoundPack> findPack (VTSoundPacksComponentView::PackModel& model,
                                       const std::function<bool (const VTSoundPack&)>& accept)
{
    for (int i = 0; i < model.size(); ++i)
        if (auto pack = model.getDataPointer (i); pack != nullptr && accept (*pack))
            return pack;
    return nullptr;
}

/** The tiles of a fixed grid that show a pack, in pool order. */
juce::StringArray tileNames (const VTSoundPackGridView& grid)
{
    juce::StringArray names;
    for (const auto& component : grid.getPool())
        if (auto* tile = dynamic_cast<VTSoundPackComponent*> (component.get());
            tile != nullptr && tile->isVisible() && tile->getPack() != nullptr)
            names.add (tile->getPack()->name);
    return names;
}

juce::StringArray menuTexts (VTPopupMenu& menu)
{
    juce::StringArray texts;
    for (auto* item : menu.getItems())
        if (auto* entry = dynamic_cast<VTPopupContextMenuItem*> (item->customComponent.get()))
            texts.add (entry->getText());
    return texts;
}

struct Host : juce::Component, juce::DragAndDropContainer
{
};

/** Shows the tile's menu; the script runs inside its modal loop with the menu's top window. */
void withTileMenu (VTSoundPackComponent& tile, const std::function<void (PackMenuWindow&)>& script)
{
    bool ran = false;
    juce::MessageManager::callAsync (
        [&]
        {
            ran = true;
            for (auto* window : PackMenuWindow::getActiveWindows())
                if (window->parent == nullptr)
                {
                    script (*window);
                    break;
                }
            VTPopupMenu::dismissAllActiveMenus();
        });
    tile.showContextMenu();
    EXPECT_TRUE (ran);
}

const VTPopupMenu::Item* itemWithId (PackMenuWindow& window, int id)
{
    for (auto* component : window.items)
        if (component->item.itemId == id)
            return &component->item;
    return nullptr;
}

bool requested (DevService& service, const juce::String& method, const juce::String& pathPart)
{
    for (const auto& request : service.recentRequests())
        if (request["method"].toString() == method && request["path"].toString().contains (pathPart))
            return true;
    return false;
}

struct PackGridsTest : DrawingTest
{
    void TearDown() override
    {
        MediaLibHelper::confirm = previousConfirm;
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }

    std::function<bool (const juce::String&, const juce::String&)> previousConfirm = MediaLibHelper::confirm;
};
} // namespace

TEST_F (PackGridsTest, TheGridsShowTheManagersPacksThroughLoadingFailuresAndSearches)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    // A slow answer: "Loading..." with the spinner, then the tiles in the model's order.
    demo.service().injectFault (faultRule ("/api/v3/sounds/content/*", "delay_ms", 1500, 1));
    FedPacks packs (MediaType::Factory);
    VTSoundPackGridView grid;
    grid.setSize (760, 900);
    grid.setModel (packs.proxy);
    packs.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getEmptyView().m_isLoading; }, 5000));
    EXPECT_EQ (grid.getEmptyView().m_mainLabel->getText(), "Loading...");
    EXPECT_TRUE (grid.getEmptyView().isVisible());
    EXPECT_TRUE (grid.getEmptyView().m_loadingAnimation->isVisible());
    EXPECT_FALSE (grid.getViewport().isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return packs.loaded() && packs.proxy->size() > 0; }, 15000));
    runMessageLoopFor (50);
    EXPECT_FALSE (grid.getEmptyView().isVisible());
    EXPECT_TRUE (grid.getViewport().isVisible());
    juce::StringArray expected;
    for (int i = 0; i < juce::jmin (packs.proxy->size(), (int)grid.getPool().size()); ++i)
        expected.add (packs.proxy->getDataPointer (i)->name);
    EXPECT_EQ (tileNames (grid), expected);
    demo.service().clearFaults();

    // The list answering 500, then not JSON: the tiles stay and the grid does not stay "Loading...".
    for (const auto* kind : { "status", "not_json" })
    {
        SCOPED_TRACE (kind);
        demo.service().injectFault (
            faultRule ("/api/v3/sounds/content/*", kind, juce::String (kind) == "status" ? juce::var (500) : juce::var (true)));
        packs.load();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return packs.loaded(); }, 15000));
        runMessageLoopFor (50);
        EXPECT_FALSE (packs.model->isLoading());
        EXPECT_FALSE (grid.getEmptyView().m_isLoading && grid.getEmptyView().isVisible());
        EXPECT_EQ (tileNames (grid), expected);
        demo.service().clearFaults();
    }

    // A search that finds nothing, in both grids.
    FedPacks none (MediaType::Collections, "zzqxv-no-such-pack");
    VTSoundPackGridViewVariantWidth collections;
    collections.setSize (760, 900);
    collections.setModel (none.proxy);
    none.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return none.loaded(); }, 15000));
    runMessageLoopFor (50);
    auto& screen = collections.getEmptyView();
    EXPECT_EQ (screen.m_mainLabel->getText(), "No result has been found for");
    EXPECT_TRUE (screen.m_subLabel->getText().contains ("zzqxv-no-such-pack"));
    EXPECT_TRUE (screen.m_infoLabel->isVisible());
    EXPECT_FALSE (screen.m_isLoading);

    // Without a search text: the plain message, main text only.
    FedPacks empty (MediaType::Collections);
    VTSoundPackGridView plain;
    plain.setSize (500, 500);
    plain.setModel (empty.proxy);
    EXPECT_EQ (plain.getEmptyView().m_mainLabel->getText(), "There are no items to show in this view");
    EXPECT_TRUE (plain.getEmptyView().m_mainTextOnly);
}

TEST_F (PackGridsTest, TheVariableGridSpansCollectionsAndPassesFalseWhileEmpty)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    struct Loading : VTGridViewVariantWidthComponent::Listener, VTGridViewComponent::Listener
    {
        void updateVisibilityForLoadingVariantWidthItems (bool isLoading) override { variable.add (isLoading); }
        void updateVisibilityForLoadingItems (bool isLoading) override { fixed.add (isLoading); }
        juce::Array<bool> variable, fixed;
    } loading;

    FedPacks fed (MediaType::Collections);
    VTSoundPackGridViewVariantWidth grid;
    grid.addListener (&loading);
    grid.setSize (760, 900);
    grid.timerCallback();
    grid.setModel (fed.proxy);
    VTSoundPackGridView fixed;
    fixed.addListener (&loading);
    fixed.setModel (fed.proxy);

    fed.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.loaded() && fed.proxy->size() > 0; }, 15000));
    runMessageLoopFor (50);
    // While empty and loading, the variable grid passes false and the fixed grid the real flag.
    EXPECT_TRUE (loading.variable.contains (false));
    EXPECT_FALSE (loading.variable.isEmpty() ? true : loading.variable[0]);
    EXPECT_TRUE (loading.fixed.contains (true));

    // Collections take two units, packs one; the wide tiles show the wide picture's factor.
    for (const auto& row : grid.getLayout().rows)
        for (const auto& item : row.items)
        {
            auto pack = fed.proxy->getDataPointer (item.item.index);
            ASSERT_NE (pack, nullptr);
            EXPECT_EQ (item.item.span, pack->type == PackType::Pack ? 1 : 2) << pack->name;
            if (auto* tile = dynamic_cast<VTSoundPackComponent*> (item.component))
            {
                EXPECT_EQ (tile->getPack(), pack);
                EXPECT_FLOAT_EQ (
                    tile->m_sizeFactor,
                    VTSoundPackGridViewVariantWidth::tileSizeFactor (grid.getUnitWidth(), grid.m_columnGap, item.span));
            }
        }

    // A model change puts the stepping back to the first pack.
    grid.prelisten (3, fed.proxy->getDataPointer (0));
    EXPECT_EQ (grid.getCurrentIndex(), 3);
    fed.proxy->notifyModelChanged (false);
    EXPECT_EQ (grid.getCurrentIndex(), 0);
}

TEST_F (PackGridsTest, MenusFollowTypeFlagAndRightsAndActOnTheirOwnPack)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FeatureFlagSwitch sync (Feature::collectionSync, "harbex-collection_sync");
    ASSERT_TRUE (sync.set (true));

    FedPacks fed (MediaType::Collections);
    fed.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.loaded() && fed.proxy->size() > 0; }, 15000));
    FedPacks own (MediaType::Saved);
    own.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return own.loaded() && own.proxy->size() > 0; }, 15000));
    FedPacks factory (MediaType::Factory);
    factory.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return factory.loaded() && factory.proxy->size() > 0; }, 15000));
    runMessageLoopFor (50);

    const int userId = UserInfoManager::getInstance()->getCurrentUser()->id;
    auto ownCollection
        = findPack (*own.proxy, [&] (const VTSoundPack& p) { return p.type == PackType::Collection && p.userId == userId; });
    auto pack = findPack (*factory.proxy, [] (const VTSoundPack& p) { return p.type == PackType::Pack; });
    auto factoryCollection = findPack (*fed.proxy, [] (const VTSoundPack& p) { return p.type == PackType::FactoryCollection; });
    ASSERT_NE (ownCollection, nullptr);
    ASSERT_NE (pack, nullptr);

    VTSoundPackGridView view;
    VTSoundPackComponent tile (&view, view.getShadowCacher());
    tile.setSize (160, 240);

    // The demo user (no rights on the service's packs) owns the collection.
    struct Case
    {
        std::shared_ptr<VTSoundPack> pack;
        juce::StringArray texts;
    };
    std::vector<Case> cases = {
        { ownCollection,
          { ownCollection->name, ownCollection->synced ? "Unsync" : "Sync", "Download",
            ownCollection->favourite ? "Unlike" : "Like", "Edit", "Delete" } },
        { pack, { pack->name, "Download", pack->favourite ? "Unlike" : "Like", "Add to" } },
    };
    if (factoryCollection != nullptr)
        cases.push_back (
            { factoryCollection, { factoryCollection->name, "Download", factoryCollection->favourite ? "Unlike" : "Like" } });
    const bool mayEditService = VTUser::getSignedInUser()->permissions > 0;
    for (auto& c : cases)
    {
        if (mayEditService && c.pack->type != PackType::Collection)
            c.texts.addArray ({ "Edit", "Delete" });
        tile.setData (c.pack);
        auto menu = tile.createContextMenu();
        EXPECT_EQ (menuTexts (*menu), c.texts) << c.pack->name;
    }

    // Without the sync flag a collection has no sync item.
    ASSERT_TRUE (sync.set (false));
    tile.setData (ownCollection);
    EXPECT_FALSE (menuTexts (*tile.createContextMenu()).contains ("Sync"));

    // "Add to" offers the user's collections; choosing one adds the pack under its key, an offline one under -id - 5.
    CapturingLogger log;
    ScopedLogLevel level (LogLevel::Info);
    demo.service().forgetRequests();
    VTSoundPackComponent::performMenuAction (pack, ownCollection->id, VTSoundPackComponent::addToCollectionGroup, nullptr);
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("VTPopupMenu GROUP selected: 9"));
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("Adding pack " + juce::String (pack->id) + " to collection "
                                                                  + juce::String (ownCollection->id)));
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            return requested (demo.service(), "POST",
                              "/pack/" + juce::String (pack->id) + "/collection/" + juce::String (ownCollection->id));
        },
        15000));
    auto offline = std::make_shared<VTSoundPack>();
    offline->id = 12;
    offline->offline = true;
    offline->type = PackType::Pack;
    VTSoundPackComponent::performMenuAction (offline, ownCollection->id, VTSoundPackComponent::addToCollectionGroup, nullptr);
    EXPECT_TRUE (
        log.getRecords().joinIntoString ("\n").contains ("Adding pack -17 to collection " + juce::String (ownCollection->id)));

    // Delete asks first, naming the pack; "Cancel" deletes nothing, OK deletes it on the service.
    juce::StringArray questions;
    bool answer = false;
    MediaLibHelper::confirm = [&] (const juce::String& title, const juce::String& message)
    {
        questions.add (title + " " + message);
        return answer;
    };
    demo.service().forgetRequests();
    VTSoundPackComponent::performMenuAction (ownCollection, VTSoundPackComponent::menuDelete, 0, nullptr);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains (ownCollection->name));
    runMessageLoopFor (300);
    EXPECT_FALSE (requested (demo.service(), "DELETE", "/collection/" + juce::String (ownCollection->id)));

    // Through the real menu: the tile is bound to another pack while the menu is open; the choice acts on the
    // pack the menu was opened for.
    Host host;
    host.setSize (160, 240);
    host.addAndMakeVisible (tile);
    DesktopHost desktop (host);
    desktop.getWindow().toFront (true);
    runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    tile.setData (ownCollection);
    answer = true;
    withTileMenu (tile,
                  [&] (PackMenuWindow& window)
                  {
                      tile.setData (pack);
                      if (auto* item = itemWithId (window, VTSoundPackComponent::menuDelete))
                          window.dismissMenu (item);
                      else
                          ADD_FAILURE() << "no Delete item";
                  });
    ASSERT_EQ (questions.size(), 2);
    EXPECT_TRUE (questions[1].contains (ownCollection->name));
    EXPECT_FALSE (questions[1].contains (pack->name));
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return requested (demo.service(), "DELETE", "/collection/" + juce::String (ownCollection->id)); }, 15000));
    SoundPacksManager::getInstance();
}

TEST_F (PackGridsTest, DroppedFilesAreImportedIntoACollectionAndOddPathsRefused)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FeatureFlagSwitch dnd (Feature::importDnd, "harbex-import_dnd");
    ASSERT_TRUE (dnd.set (true));

    // The import's questions and messages are answered here (yes), never left open as windows.
    struct Answers : BlockingAlerts::Responder
    {
        void showMessage (const juce::String& title, const juce::String&) override { asked.add (title); }
        bool confirm (const juce::String& title, const juce::String&, const juce::String&, const juce::String&) override
        {
            asked.add (title);
            return true;
        }
        juce::StringArray asked;
    } answers;
    BlockingAlerts::ScopedResponder answering (answers);
    // The manager's grouped alerts (an item that exists only here is not uploaded) are collected, not shown.
    juce::StringArray alerts;
    demo.manager().m_alerts.setWindowFactory (
        [&] (const juce::String& title, const juce::String&)
        {
            alerts.add (title);
            return std::make_unique<juce::Component>();
        });

    FedPacks own (MediaType::Saved);
    own.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return own.loaded() && own.proxy->size() > 0; }, 15000));
    auto collection = findPack (*own.proxy, [] (const VTSoundPack& p) { return p.type == PackType::Collection; });
    ASSERT_NE (collection, nullptr);

    VTSoundPackGridView view;
    VTSoundPackComponent tile (&view, view.getShadowCacher());
    tile.setData (collection);

    const auto folder = makeTempFolder ("pack-drop");
    const auto pipe = folder.getChildFile ("a-pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto missing = folder.getChildFile ("missing.aif");

    // A short tone as an AIFF file.
    const auto sound = folder.getChildFile ("Dropped Tone.aif");
    {
        juce::AiffAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (sound.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (1, 4410);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, 0.3f * std::sin (i * 0.05f));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    struct Case
    {
        juce::StringArray paths;
        bool interested;
    } cases[] = {
        { { pipe.getFullPathName() }, false },
        { { missing.getFullPathName() }, false },
        { { "" }, false },
        { { sound.getFullPathName() }, true },
        { { pipe.getFullPathName(), sound.getFullPathName() }, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tile.isInterestedInFileDrag (c.paths), c.interested) << c.paths.joinIntoString (",");

    // A pack (not a collection) takes no drop from a user without rights to the service's content.
    if (VTUser::getSignedInUser()->permissions != 2)
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->type = PackType::Pack;
        pack->id = 1;
        VTSoundPackComponent packTile (&view, view.getShadowCacher());
        packTile.setData (pack);
        EXPECT_FALSE (packTile.isInterestedInFileDrag ({ sound.getFullPathName() }));
    }

    // The drop imports only what it keeps: the tone joins the collection's list.
    auto model = collection->getModel();
    const int before = model->size();
    tile.filesDropped ({ pipe.getFullPathName(), sound.getFullPathName(), missing.getFullPathName() }, 10, 10);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return model->size() == before + 1; }, 20000));
    runMessageLoopFor (200);
    EXPECT_EQ (model->size(), before + 1);
    // Only the manager's own alerts may have come; they are closed so that no window stays modal.
    for (const auto& title : alerts)
        EXPECT_EQ (title, "The following files couldn't be uploaded");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessageLoopFor (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (PackGridsTest, TheSizeTextReadsTheUsersDatabase)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    ASSERT_TRUE (userFolder.isDirectory());

    // Pack 7001: four 1 MiB files mapped and on disk, one mapped but missing, one path outside the folder.
    const auto packFolder = userFolder.getChildFile ("Size Text Pack");
    ASSERT_TRUE (packFolder.createDirectory());
    juce::Array<PackSoundMapping> rows;
    for (int i = 0; i < 4; ++i)
    {
        const auto name = "one-" + juce::String (i) + ".wav";
        ASSERT_TRUE (packFolder.getChildFile (name).replaceWithData (std::string (16, 'x').data(), 16));
        rows.add ({ 100 + i, 7001, ("Size Text Pack/" + name).toStdString(), 1048576, 0 });
    }
    rows.add ({ 200, 7001, "Size Text Pack/missing.wav", 1048576, 0 });
    rows.add ({ 201, 7001, "../outside.wav", 1048576, 0 });
    const auto outsideFile = userFolder.getParentDirectory().getChildFile ("outside.wav");
    ASSERT_TRUE (outsideFile.replaceWithText ("x"));
    // A link inside the folder to a file outside it does not count either.
    ASSERT_TRUE (outsideFile.createSymbolicLink (packFolder.getChildFile ("link.wav"), true));
    rows.add ({ 202, 7001, "Size Text Pack/link.wav", 1048576, 0 });
    // Paths that reach a file of the pack another way never count: absolute, through "..", from "~".
    rows.add ({ 203, 7001, packFolder.getChildFile ("one-1.wav").getFullPathName().toStdString(), 1048576, 0 });
    rows.add ({ 204, 7001, "Size Text Pack/../Size Text Pack/one-2.wav", 1048576, 0 });
    rows.add ({ 205, 7001, "~/one-3.wav", 1048576, 0 });
    // The same files under the offline key of pack 3: -8.
    rows.add ({ 300, -8, "Size Text Pack/one-0.wav", 2097152, 0 });
    DBWrapper().addPackSoundMapping (rows);

    auto pack = std::make_shared<VTSoundPack>();
    pack->id = 7001;
    pack->type = PackType::Pack;
    pack->items = 10;
    pack->downloadSize = 10485760;

    CapturingLogger log;
    ScopedLogLevel level (LogLevel::Info);
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (pack),
               "Download " + VTMediaLibFile::formatFileSize (6291456, 0));
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("../outside.wav"));
    EXPECT_TRUE (log.getRecords().joinIntoString ("\n").contains ("Size Text Pack/link.wav"));

    auto offline = std::make_shared<VTSoundPack>();
    offline->id = 3;
    offline->offline = true;
    offline->items = 2;
    offline->downloadSize = 3145728;
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (offline),
               "Download " + VTMediaLibFile::formatFileSize (1048576, 0));

    // More on disk than the pack's size: nothing remains (never a huge size).
    pack->downloadSize = 1024;
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (pack),
               "Download " + VTMediaLibFile::formatFileSize (0, 0));

    // A database error: the sum reached so far (none here), and one Error line.
    {
        DBWrapper database;
        database.getOrmStorage().execute ("DROP TABLE \"PackSoundMapping\"", {});
    }
    CapturingLogger errors;
    ScopedLogLevel errorLevel (LogLevel::Error);
    pack->downloadSize = 10485760;
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (pack),
               "Download " + VTMediaLibFile::formatFileSize (10485760, 0));
    EXPECT_EQ (errors.getRecords().size(), 1);
}

TEST_F (PackGridsTest, TheSizeTextOfAPackDownloadedFromTheService)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FedPacks fed (MediaType::Factory);
    fed.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.loaded() && fed.proxy->size() > 0; }, 15000));
    auto pack = findPack (*fed.proxy, [] (const VTSoundPack& p) { return p.type == PackType::Pack && p.items > 1; });
    ASSERT_NE (pack, nullptr);
    ASSERT_GT (pack->downloadSize, 0);
    EXPECT_TRUE (VTSoundPackTooltipSupporter::generateDownloadSizeString (pack).startsWith ("Download "));

    // The whole pack downloaded through the manager: nothing remains.
    MediaLibHelper::downloadPackContent (pack);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return pack->isAllMediaFilesLocal (true); }, 30000));
    runMessageLoopFor (200);
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (pack), "All sounds have been downloaded");

    // One file gone again: what remains is the pack's size less the mapped files still on disk.
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    juce::Array<PackSoundMapping> rows;
    DBWrapper().forEachPackSoundMapping (pack->id, [&] (const PackSoundMapping& row) { rows.add (row); });
    ASSERT_GT (rows.size(), 1);
    const auto removed = userFolder.getChildFile (juce::String::fromUTF8 (rows[0].relativePath.c_str()));
    ASSERT_TRUE (removed.existsAsFile());
    ASSERT_TRUE (removed.deleteFile());
    pack->progress = -1.0f;
    ASSERT_FALSE (pack->isAllMediaFilesLocal (true));

    juce::int64 onDisk = 0;
    for (const auto& row : rows)
        if (userFolder.getChildFile (juce::String::fromUTF8 (row.relativePath.c_str())).existsAsFile())
            onDisk += row.fileSize;
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (pack),
               "Download "
                   + VTMediaLibFile::formatFileSize ((juce::uint64)juce::jmax ((juce::int64)0, pack->downloadSize - onDisk), 0));
}

TEST_F (PackGridsTest, ABrokenPictureShowsTheDefaultArtwork)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    FedPacks fed (MediaType::Factory);
    fed.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.loaded() && fed.proxy->size() > 0; }, 15000));
    auto pack = fed.proxy->getDataPointer (0);
    const auto url = pack->getThumbnail()->getURL();
    ASSERT_TRUE (url.isNotEmpty());
    const auto path = juce::URL (url).getSubPath();

    for (const auto* kind : { "status", "not_json" })
    {
        SCOPED_TRACE (kind);
        demo.service().injectFault (
            faultRule ("/" + path + "*", kind, juce::String (kind) == "status" ? juce::var (404) : juce::var (true)));
        auto fresh = std::make_shared<VTSoundPack> (pack->getData());
        VTSoundPackGridView view;
        VTSoundPackComponent tile (&view, view.getShadowCacher());
        tile.setData (fresh);
        tile.setSize (140, 220);
        runMessageLoopFor (1500);
        EXPECT_TRUE (tile.getCurrentThumbnailImage() == MediaLibHelper::getDefaultThumbnail());
        EXPECT_FALSE (fresh->getThumbnail()->getImage().isValid());
        demo.service().clearFaults();
    }
}

TEST_F (PackGridsTest, ThePacksPageWithAHoveredTileAndItsTooltip)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto files = renderInMainWindow (
        "Packs", 1200, 800,
        [&] (juce::Component& component)
        {
            auto& page = dynamic_cast<PacksPage&> (component);
            auto& packs = page.getPacksGrid();
            auto& collections = page.getCollectionsGrid();
            ASSERT_TRUE (runMessageLoopUntil (
                [&] {
                    return page.getPacksProxy()->size() > 0 && page.getCollectionsProxy()->size() > 0
                        && !tileNames (packs).isEmpty();
                },
                20000));
            collections.timerCallback();
            runMessageLoopFor (1500); // pictures

            // Hover the first tile of the packs grid and its download control: the controls and the size tooltip.
            auto* tile = dynamic_cast<VTSoundPackComponent*> (packs.getPool()[0].get());
            ASSERT_NE (tile, nullptr);
            auto* peer = component.getTopLevelComponent()->getPeer();
            ASSERT_NE (peer, nullptr);
            auto moveTo = [&] (juce::Component& target)
            {
                const auto point
                    = component.getTopLevelComponent()->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
                juce::Desktop::setMousePosition (component.getTopLevelComponent()->localPointToGlobal (point).roundToInt());
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point, {},
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
            };
            // The checks follow each event at once: other tests on the same display may move the real pointer later.
            moveTo (*tile);
            EXPECT_TRUE (tile->areControlsShown());
            EXPECT_TRUE (tile->getDownloadComponent().isVisible());
            moveTo (tile->getDownloadComponent());
            ASSERT_NE (tile->getCurrentPanel(), nullptr);
            auto* label = dynamic_cast<juce::Label*> (tile->getCurrentPanel()->getContent());
            ASSERT_NE (label, nullptr);
            EXPECT_EQ (label->getText(), VTSoundPackTooltipSupporter::generateDownloadSizeString (tile->getPack()));
            EXPECT_TRUE (tile->areControlsShown());

            // The panel fades in; then the pointer is put back over the control for the screens.
            runMessageLoopFor (300);
            if (!tile->areControlsShown())
            {
                moveTo (*tile);
                moveTo (tile->getDownloadComponent());
                runMessageLoopFor (300);
            }

            EXPECT_TRUE (page.getStatusText().isEmpty());
        });
    EXPECT_EQ (files.size(), 2);
}
