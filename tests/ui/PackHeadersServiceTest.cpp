// The headers of an opened pack, collection or folder fed from the service emulator: the host's "Headers" page
// rendered day and night for a developer to look at, and the options carried out for real (download and cancel,
// like, add to a collection with offline keys, sync, deletes asked and refused, edit and share dialogs).
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/pages/HeadersPage.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/HeadersSupport.h"
#include "ui/support/Screens.h"
#include "ui/support/SignedInTest.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

using namespace vt::test;

namespace headers_service
{
using B = VTSoundPackHeaderOptionsComponent::Listener;

struct PackHeadersServiceTest : DrawingTest
{
    void SetUp() override
    {
        setTheme (0);
        savedConfirm = MediaLibHelper::confirm;
    }
    void TearDown() override
    {
        MediaLibHelper::confirm = savedConfirm;
        VTPopupMenu::dismissAllActiveMenus();
        runMessageLoopFor (20);
        setTheme (0);
        DrawingTest::TearDown();
    }
    std::function<bool (const juce::String&, const juce::String&)> savedConfirm;
};

std::shared_ptr<VTSoundPack> firstOf (const std::shared_ptr<PackListModel>& model,
                                      const std::function<bool (const VTSoundPack&)>& wanted)
{
    for (int i = 0; model != nullptr && i < model->size(); ++i)
        if (auto pack = model->getDataPointer (i); pack != nullptr && wanted (*pack))
            return pack;
    return nullptr;
}

/** Requests the emulator received whose method is that and whose path holds the text. */
int requestsTo (DevService& service, const juce::String& method, const juce::String& pathPart)
{
    int count = 0;
    for (const auto& request : service.recentRequests())
        if (request["method"].toString() == method
            && juce::URL::removeEscapeChars (request["path"].toString()).contains (pathPart))
            ++count;
    return count;
}

/** Chooses, inside the menu's modal loop, the first entry of the group (or none: the menu is dismissed). */
void chooseInNextMenu (int group, juce::String* chosenText = nullptr)
{
    juce::MessageManager::callAsync (
        [group, chosenText]
        {
            using MenuWindow = VTPopupMenu::HelperClasses::MenuWindow;
            for (auto* window : MenuWindow::getActiveWindows())
                for (auto* item : window->items)
                    if (group != 0 && item->item.groupId == group)
                    {
                        if (chosenText != nullptr)
                            *chosenText = juce::String (item->item.itemId);
                        window->dismissMenu (&item->item);
                        return;
                    }
            VTPopupMenu::dismissAllActiveMenus();
        });
}

/** A breadcrumb "Library" then the item; counts the steps back to "Library". */
struct HeaderCrumbs
{
    HeaderCrumbs()
    {
        topBar.addNavigationCategory (new NavigationCategory ("Library", [this] { ++stepsBack; }));
        topBar.addNavigationCategory (new NavigationCategory ("Item", [] {}));
    }
    VTMainTopBar topBar;
    int stepsBack = 0;
};
} // namespace headers_service

using namespace headers_service;

TEST_F (PackHeadersServiceTest, TheHeadersPageDayAndNight)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto files = renderInMainWindow (
        "Headers", 1000, 720,
        [&] (juce::Component& page)
        {
            auto& headers = dynamic_cast<HeadersPage&> (page);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return headers.isFilled(); }, 20000));
            // The pictures and the folder's content arrive from the service.
            auto pack = headers.getPackHeader().getSoundPack();
            runMessageLoopUntil ([&] { return pack->getThumbnail()->isLoaded(); }, 5000);
            auto* folder = headers.getFolderHeader().getSoundFolder();
            runMessageLoopUntil ([&] { return !folder->getContentModel()->isLoading(); }, 10000);
            runMessageLoopFor (300);

            EXPECT_EQ (headers.getPackHeader().getTitleLabel().getText(), pack->name);
            EXPECT_EQ (headers.getPackHeaderReduced().getSoundPack(), pack);
            EXPECT_EQ (headers.getFolderHeader().getTitleLabel().getText(), folder->m_title);
            EXPECT_TRUE (headers.getFolderHeader().getFolderSizeText().startsWith ("Download ("));
            EXPECT_FALSE (headers.getFolderHeader().getFolderSizeText().contains ("-"));
            EXPECT_TRUE (headers.getPackHeader().getInfoComponent().getNumSoundsText().getText().endsWith (" sounds included"));

            // The whole content, at rest and scrolled by 40 (picture 122, information block faded out).
            EXPECT_EQ (renderScreens (headers.getContent(), "Headers-content").size(), 2);
            headers.getOffsetSlider().setValue (40.0, juce::sendNotificationSync);
            EXPECT_EQ (headers.getPackHeader().getImageComponent().getHeight(), 122);
            runMessageLoopFor (200);
            EXPECT_FALSE (headers.getPackHeader().getInfoComponent().isVisible());
            EXPECT_EQ (renderScreens (headers.getContent(), "Headers-content-offset40").size(), 2);
            headers.getOffsetSlider().setValue (0.0, juce::sendNotificationSync);
        });
    EXPECT_EQ (files.size(), 2);
}

TEST_F (PackHeadersServiceTest, PackOptionsAgainstTheService)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto& service = demo.service();
    auto factory = loadedPacks (MediaType::Factory);
    auto pack = firstOf (factory, [] (const VTSoundPack& p) { return p.type == PackType::Pack && p.items > 0; });
    ASSERT_NE (pack, nullptr);

    DialogWindow window;
    window.top.toFront (true);
    runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
    FixedCategory panel (MediaType::Factory);
    VTSoundPackHeader header ("detailPackHeader", &panel, nullptr);
    window.host.addAndMakeVisible (header);
    header.setBounds (0, 0, 1000, 210);
    header.setSoundPack (pack);
    auto& options = header.getOptions();

    // Like: the button turns on at once; the service hears of it; a pack that comes back unliked turns it off.
    service.forgetRequests();
    const bool wasLiked = pack->favourite;
    header.headerOptionsButtonClicked (B::LIKE);
    EXPECT_EQ (options.m_liked, !wasLiked);
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (options.getLikeButton().findColour (juce::TextButton::textColourOffId),
               wasLiked ? theme->getSoundPackHeaderOptionsOffColour() : theme->getSoundPackHeaderOptionsOnColour());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return requestsTo (service, wasLiked ? "DELETE" : "POST", "/favo") > 0; }, 10000));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return pack->favourite == !wasLiked; }, 10000)) << "the service took it";
    header.soundPackChanged (pack.get());
    EXPECT_EQ (options.m_liked, !wasLiked);

    // A like the service refuses: the button turned at once, the pack keeps its flag, and the next change of
    // the pack shows the true state again.
    service.injectFault (faultRule ("/api/v3/sounds/pack/favorites/*", "status", 500));
    service.forgetRequests();
    header.headerOptionsButtonClicked (B::LIKE);
    EXPECT_EQ (options.m_liked, wasLiked);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return requestsTo (service, wasLiked ? "POST" : "DELETE", "/favo") > 0; }, 10000));
    runMessageLoopFor (300);
    EXPECT_EQ (pack->favourite, !wasLiked);
    header.soundPackChanged (pack.get());
    EXPECT_EQ (options.m_liked, !wasLiked) << "the like follows the pack again";
    service.clearFaults();

    // Add to: the user's collections in a menu; a chosen collection receives the pack, a dismissed menu nothing.
    auto* packs = SoundPacksManager::getInstance();
    if (packs->m_addToCollectionsModel->size() == 0)
        packs->loadAddToCollectionsAsync();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return packs->m_addToCollectionsModel->size() > 0; }, 10000));
    service.forgetRequests();
    juce::String collectionId;
    chooseInNextMenu (9, &collectionId);
    header.headerOptionsButtonClicked (B::ADD_TO);
    ASSERT_TRUE (collectionId.isNotEmpty());
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return requestsTo (service, "POST", "/pack/" + juce::String (pack->id) + "/collection/" + collectionId) == 1; },
        10000));

    service.forgetRequests();
    chooseInNextMenu (0);
    header.headerOptionsButtonClicked (B::ADD_TO);
    runMessageLoopFor (300);
    EXPECT_EQ (requestsTo (service, "POST", "/collection/"), 0);

    // A pack made offline is named by -id - 5; its key is taken before the menu opens, so that a header gone
    // while the menu was open (the page closed) still adds it and touches nothing of itself.
    {
        auto offline = makeHeaderPack (PackType::Pack, 12);
        offline->offline = true;
        auto doomed = std::make_unique<VTSoundPackHeader> ("detailPackHeader", &panel, nullptr);
        window.host.addAndMakeVisible (*doomed);
        doomed->setBounds (0, 220, 1000, 210);
        doomed->setSoundPack (offline);
        service.forgetRequests();
        juce::MessageManager::callAsync ([&] { doomed = nullptr; });
        chooseInNextMenu (9);
        doomed->headerOptionsButtonClicked (B::ADD_TO);
        EXPECT_EQ (doomed, nullptr);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return requestsTo (service, "POST", "/pack/-17/collection/") == 1; }, 10000));
    }

    // A collection opens no menu.
    auto collection = makeHeaderPack (PackType::Collection, 13);
    header.setSoundPack (collection);
    bool menuOpened = false;
    juce::MessageManager::callAsync ([&] { menuOpened = !VTPopupMenu::HelperClasses::MenuWindow::getActiveWindows().isEmpty(); });
    header.headerOptionsButtonClicked (B::ADD_TO);
    runMessageLoopFor (50);
    EXPECT_FALSE (menuOpened);

    // Download and cancel: the pack's progress runs, then is reset.
    header.setSoundPack (pack);
    header.headerOptionsButtonClicked (B::DOWNLOAD);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return pack->getProgress() >= 0.0f; }, 10000 * sanitizerSlowdown));
    header.headerOptionsButtonClicked (B::CANCEL);
    EXPECT_LT (pack->getProgress(), 0.0f);

    // Edit and share open their dialogs in the holder.
    header.headerOptionsButtonClicked (B::EDIT);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 1; }, 2000));
    EXPECT_NE (dynamic_cast<VTCreateSoundPackDialog*> (window.host.getDialog (0)), nullptr);
    window.waitForAnimations();
    window.host.getDialog (0)->close();
    runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 0; }, 2000);
    header.headerOptionsButtonClicked (B::SHARE);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 1; }, 2000));
    auto* share = dynamic_cast<VTShareCollectionDialog*> (window.host.getDialog (0));
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->getContent().getInfo().getSoundPack(), pack);
    window.waitForAnimations();
    share->close();
    runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 0; }, 2000);
    window.host.removeChildComponent (&header);
}

TEST_F (PackHeadersServiceTest, CollectionSyncAndDeletesAskedAndRefused)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto& service = demo.service();
    auto saved = loadedPacks (MediaType::Saved);
    const auto user = VTUser::getSignedInUser();
    auto own
        = firstOf (saved, [&] (const VTSoundPack& p) { return p.type == PackType::Collection && p.userId == user->id.load(); });
    ASSERT_NE (own, nullptr);

    FixedCategory panel (MediaType::Saved);
    VTSoundPackHeaderReduced header ("detailPackHeaderReduced", &panel, nullptr);
    header.setSize (1000, 135);
    header.setSoundPack (own);
    auto& options = header.getOptions();
    EXPECT_TRUE (options.m_editable);

    // Sync: the collection's flag and the toggle follow at once.
    const bool wasSynced = own->synced;
    header.headerOptionsButtonClicked (B::SYNC);
    EXPECT_EQ (own->synced, !wasSynced);
    EXPECT_EQ (options.m_synced, !wasSynced);
    EXPECT_EQ (options.getSyncButton().getButtonText(), wasSynced ? "Sync" : "Unsync");
    header.headerOptionsButtonClicked (B::SYNC);
    EXPECT_EQ (own->synced, wasSynced);

    // Delete refused: nothing is deleted and the page stays.
    HeaderCrumbs crumbs;
    header.m_findMainTopBar = [&] { return &crumbs.topBar; };
    juce::StringArray asked;
    MediaLibHelper::confirm = [&] (const juce::String& title, const juce::String& message)
    {
        asked.add (title + " " + message);
        return false;
    };
    service.forgetRequests();
    header.headerOptionsButtonClicked (B::DELETE);
    ASSERT_EQ (asked.size(), 1);
    EXPECT_TRUE (asked[0].contains (own->name));
    runMessageLoopFor (300);
    EXPECT_EQ (requestsTo (service, "DELETE", "/collection/" + juce::String (own->id)), 0);
    EXPECT_EQ (crumbs.stepsBack, 0);

    // Confirmed: the service deletes it and the page goes back one step.
    MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return true; };
    header.headerOptionsButtonClicked (B::DELETE);
    EXPECT_EQ (crumbs.stepsBack, 1);
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return requestsTo (service, "DELETE", "/collection/" + juce::String (own->id)) == 1; }, 10000));
}

TEST_F (PackHeadersServiceTest, FolderOptionsAgainstTheService)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto& service = demo.service();

    // The user's saved content, and a folder of it with its content loaded.
    auto model = std::make_shared<MediaLibListModel>();
    auto proxy = std::make_shared<MediaLibListProxyModel>();
    proxy->m_mediaType = MediaType::Saved;
    proxy->setModel (model);
    demo.manager().loadSoundsAsync (model, proxy->getFilterModel (true));
    VTMediaLibFile* folder = nullptr;
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            for (int i = 0; i < model->size() && folder == nullptr; ++i)
                if (auto* item = model->getDataPointer (i); item != nullptr && item->m_isFolder)
                    folder = item;
            return folder != nullptr;
        },
        15000));
    auto content = std::make_shared<MediaLibListProxyModel>();
    content->m_mediaType = MediaType::Saved;
    content->m_ownerType = 1;
    content->m_ownerId = (int)MediaLibHelper::getListId (*folder);
    content->setModel (folder->getContentModel());
    demo.manager().loadSoundsAsync (folder->getContentModel(), content->getFilterModel (true));
    runMessageLoopUntil ([&] { return folder->getContentModel()->size() > 0 && !folder->getContentModel()->isLoading(); }, 15000);

    FixedCategory panel (MediaType::Saved);
    VTSoundFolderHeader header ("detailFolderHeaderReduced", &panel, nullptr);
    header.setSize (1000, 135);
    header.setSoundFolder (folder);
    EXPECT_TRUE (header.getOptions().m_editable);

    // Nothing of it is on disk yet: the text names what its content weighs.
    juce::int64 total = 0;
    for (int i = 0; i < folder->getContentModel()->size(); ++i)
        if (auto* item = folder->getContentModel()->getDataPointer (i); item != nullptr && !item->m_isFolder)
            total += item->m_totalSize;
    EXPECT_EQ (
        header.getFolderSizeText(),
        VTSoundFolderHeader::formatDownloadSize (header.getFolderSize (folder).first - header.getFolderSize (folder).second));
    EXPECT_GE (header.getFolderSize (folder).first, total);

    // Download, then cancel: the folder's progress runs, then is reset.
    header.headerOptionsButtonClicked (B::DOWNLOAD);
    EXPECT_GE (folder->getProgress(), 0.0f);
    header.headerOptionsButtonClicked (B::CANCEL);
    EXPECT_LT (folder->getProgress(), 0.0f);

    // Sync: the manager changes the flag and the toggle follows the folder's change.
    const bool wasSynced = folder->m_synced;
    header.headerOptionsButtonClicked (B::SYNC);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return header.getOptions().m_synced == !wasSynced; }, 5000));

    // Add to a collection: the folder's key goes to the service.
    {
        DialogWindow window;
        window.top.toFront (true);
        runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); }, 2000);
        window.host.addAndMakeVisible (header);
        auto* packs = SoundPacksManager::getInstance();
        if (packs->m_addToCollectionsModel->size() == 0)
            packs->loadAddToCollectionsAsync();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return packs->m_addToCollectionsModel->size() > 0; }, 10000));
        service.forgetRequests();
        chooseInNextMenu (9);
        header.headerOptionsButtonClicked (B::ADD_TO);
        EXPECT_TRUE (runMessageLoopUntil (
            [&] {
                return requestsTo (service, "POST",
                                   "/pack/" + juce::String (MediaLibHelper::getListId (*folder)) + "/collection/")
                    == 1;
            },
            10000));
        window.host.removeChildComponent (&header);
    }

    // Delete refused, then confirmed: only the confirmed one goes back.
    HeaderCrumbs crumbs;
    header.m_findMainTopBar = [&] { return &crumbs.topBar; };
    MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return false; };
    header.headerOptionsButtonClicked (B::DELETE);
    EXPECT_EQ (crumbs.stepsBack, 0);
    service.forgetRequests();
    MediaLibHelper::confirm = [] (const juce::String&, const juce::String&) { return true; };
    header.headerOptionsButtonClicked (B::DELETE);
    EXPECT_EQ (crumbs.stepsBack, 1);
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return requestsTo (service, "DELETE", "") > 0 || requestsTo (service, "POST", "delete") > 0; }, 10000));
}
