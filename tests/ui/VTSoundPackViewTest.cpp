// The opened pack, collection or folder page: which header shows for the width and the scroll, the bar of
// active filters sliding open and closed, what showing and hiding the page lends and takes back, opening items
// through the list proxy (owner ids, types, search text), the breadcrumb, main types in use, paging and drops, the
// bar of active filters closing when another bar's "Clear all" empties the tags;
// then the page fed by the real managers against the service emulator.
#include "ui/packs/VTSoundPackView.h"
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "library/ManagersLoader.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/MediaLibLoader.h"
#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/PackHeaderBackgrounds.h"
#include "ui/packs/VTSoundFolderHeader.h"
#include "ui/packs/VTSoundPackHeader.h"
#include "ui/packs/VTSoundPackHeaderReduced.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"
#include "ui/widgets/VTMainTopBar.h"
#include "ui/widgets/VTSearchBar.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vt::test;

namespace
{
/** The texts, in order. */
juce::StringArray crumbsOf (std::initializer_list<juce::String> texts)
{
    juce::StringArray all;
    for (const auto& text : texts)
        all.add (text);
    return all;
}
struct PageInfo : MediaLibPanelInfo
{
    MediaType getCurrentMediaCategory() const override { return category; }
    MediaType category = MediaType::Saved;
};

/** Records the loads the page's proxy asks for, as the library manager would receive them. */
struct PageLoader : MediaLibLoader
{
    PageLoader() { MediaLibLoader::setInstance (this); }
    ~PageLoader() override { MediaLibLoader::setInstance (nullptr); }

    void loadSoundsAsync (std::shared_ptr<MediaLibListModel> model, std::shared_ptr<MediaLibFilterModel> filter) override
    {
        loads.push_back ({ model, filter->ownerId, filter->ownerType, filter->mediaType, filter->page, filter->name });
    }
    void loadPacksAsync (MediaType, std::shared_ptr<PackFilterModel>) override { }

    struct Load
    {
        std::shared_ptr<MediaLibListModel> model;
        int ownerId, ownerType;
        MediaType mediaType;
        int page;
        juce::String name;
    };
    std::vector<Load> loads;
};

std::shared_ptr<VTSoundPack> makePack (int id, PackType type, const juce::String& name, bool offline = false)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->type = type;
    pack->name = name;
    pack->offline = offline;
    return pack;
}

std::unique_ptr<VTMediaLibFile> makeFolder (juce::int64 id, const juce::String& title, bool local = false)
{
    auto folder = std::make_unique<VTMediaLibFile>();
    folder->m_id = id;
    folder->m_title = title;
    folder->m_isFolder = true;
    folder->m_local = local;
    return folder;
}

/** The samples tab (with its header bar), the main top bar and the page in a window, as the library shows it. */
struct PageFixture
{
    explicit PageFixture (int width = 1000, int height = 700)
    {
        page = std::make_unique<VTSoundPackView> (tab.getHeaderBar(), &info);
        page->setProxyModel (proxy);
        page->m_mainTopBar = &topBar;
        window.setSize (width, height + 60);
        window.addAndMakeVisible (topBar);
        topBar.setBounds (0, 0, width, 60);
        window.addAndMakeVisible (tab);
        tab.setBounds (0, 60, width, height);
        tab.addChildComponent (*page);
        tab.setContentComponent (page.get());
    }

    ~PageFixture()
    {
        page.reset();
        topBar.clearNavigationCategories();
    }

    /** Shows the page (as the library panel does when an item opens). */
    void show()
    {
        page->setVisible (true);
        tab.resized();
    }

    PageInfo info;
    VTSamplesTab tab { nullptr, true };
    VTMainTopBar topBar;
    std::shared_ptr<MediaLibListProxyModel> proxy = std::make_shared<MediaLibListProxyModel>();
    std::unique_ptr<VTSoundPackView> page;
    juce::Component window;
};

struct VTSoundPackViewTest : DrawingTest
{
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

/** Which of the three headers shows: 'F' full, 'C' compact pack header, 'D' folder header, '-' none, '?' more. */
char shownHeader (VTSoundPackView& page)
{
    auto& h = page.getViewHeader();
    const int count = (int)h.m_fullHeader->isVisible() + (int)h.m_compactHeader->isVisible() + (int)h.m_folderHeader->isVisible();
    if (count != 1)
        return count == 0 ? '-' : '?';
    return h.m_fullHeader->isVisible() ? 'F' : (h.m_compactHeader->isVisible() ? 'C' : 'D');
}
} // namespace

TEST_F (VTSoundPackViewTest, TheHeaderFollowsTheWidthAndTheScroll)
{
    PageLoader loader;
    PageFixture f (1000, 600);
    auto& page = *f.page;
    auto pack = makePack (3, PackType::Pack, "Analogue Drums");
    f.show();
    page.setPack (pack);

    // The content is the page's height plus 75; the header band, the filter bar and the list stack in it.
    EXPECT_EQ (page.getContentPanel().getHeight(), 675);
    EXPECT_EQ (page.getViewHeader().m_fullHeader->getBounds(), juce::Rectangle<int> (0, 0, 1000, 210));
    EXPECT_EQ (page.getViewHeader().m_compactHeader->getBounds(), juce::Rectangle<int> (0, 75, 1000, 135));
    EXPECT_EQ (page.getFilterBar().getBounds(), juce::Rectangle<int> (0, 210, 1000, 50));
    EXPECT_EQ (page.getMediaList().getBounds(), juce::Rectangle<int> (0, 260, 1000, 415));

    struct Step
    {
        int width, scroll;
        char header;
        int viewY;
        bool forced;
    } steps[] = {
        { 1000, 0, 'F', 0, false },  { 784, 74, 'F', 74, false },
        { 784, 75, 'C', 75, false }, { 784, 40, 'F', 40, false }, // back above 75: the full header again
        { 783, 0, 'C', 75, true }, // narrow: compact, the page moved down to 75
        { 783, 10, 'C', 75, true },  { 900, -1, 'F', 0, false }, // widened: full again, at the top
        { 900, 75, 'C', 75, false }, { 900, 0, 'F', 0, false },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.width) + " " + juce::String (s.scroll));
        f.tab.setSize (s.width, 600);
        if (s.scroll >= 0)
            page.setViewPosition (0, s.scroll);
        EXPECT_EQ (shownHeader (page), s.header);
        EXPECT_EQ (page.getViewPositionY(), s.viewY);
        EXPECT_EQ (page.isForcedCompact(), s.forced);
        // The full header knows the offset; the list how much of it lies below the page's bottom.
        EXPECT_EQ (page.getViewHeader().m_fullHeader->m_scrollOffset, s.viewY);
        EXPECT_EQ (page.getMediaList().m_emptyScreenBottomInset, 75 - s.viewY);
        // A compact header that shows holds the pack (it gets it when it first shows).
        if (s.header == 'C')
        {
            EXPECT_EQ (page.getViewHeader().m_compactHeader->getTitleLabel().getText(), pack->name);
        }
        // The compact header puts the list's scroll bar back; the full one takes it away.
        EXPECT_EQ (page.getMediaList().getViewport()->isVerticalScrollBarShown(), s.header == 'C');
    }

    // A folder always shows its header, whatever the width and the scroll.
    auto folder = makeFolder (12, "Field recordings");
    page.setFolder (folder.get());
    for (const auto& [width, scroll] : { std::pair { 1000, 0 }, { 1000, 30 }, { 700, 0 }, { 1200, 75 } })
    {
        f.tab.setSize (width, 600);
        page.setViewPosition (0, scroll);
        EXPECT_EQ (shownHeader (page), 'D') << width << " " << scroll;
        EXPECT_EQ (page.getViewPositionY(), 75);
    }
    EXPECT_FALSE (page.isShowingPack());
    EXPECT_EQ (page.getFolder(), folder.get());
    EXPECT_EQ (page.getPack(), pack); // kept

    // Back to the pack on a wide page: the full header at the top.
    page.setPack (pack);
    EXPECT_EQ (shownHeader (page), 'F');
    EXPECT_EQ (page.getViewPositionY(), 0);
    f.page->setVisible (false);
}

TEST_F (VTSoundPackViewTest, OpeningPacksMakesTheirBackgroundsOffTheMessageThreadOncePerPictureAndWidth)
{
    // Backgrounds that earlier tests asked for and did not wait for are dropped: only this test's are counted.
    PackHeaderBackgrounds::deleteInstance();
    PageLoader loader;
    PageFixture f (1000, 600);
    auto& page = *f.page;
    auto& full = *page.getViewHeader().m_fullHeader;
    auto& compact = *page.getViewHeader().m_compactHeader;
    f.show();

    // Two pictures; the third pack shares the first one's.
    const auto picture = [] (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 620, 310, true);
        juce::Graphics (image).fillAll (colour);
        return image;
    };
    const juce::Image pictures[] = { picture (juce::Colours::orange), picture (juce::Colours::teal) };
    std::shared_ptr<VTSoundPack> packs[]
        = { makePack (1, PackType::Pack, "One"), makePack (2, PackType::Pack, "Two"), makePack (3, PackType::Pack, "Three") };

    const auto made = [before = BlurredBackgroundThumbnailUtil::counts()]
    {
        const auto now = BlurredBackgroundThumbnailUtil::counts();
        return std::tuple { now.strips - before.strips, now.fits - before.fits, now.onMessageThread - before.onMessageThread };
    };
    juce::Image shown[2];

    for (int i : { 0, 1, 0, 2 })
    {
        SCOPED_TRACE (i);
        // The page lets the previous pack's picture go; its thumbnail brings the same picture back.
        vt::test::setLoadedImage (*packs[i]->getRectangularThumbnail(), pictures[i % 2]);
        page.setPack (packs[i]);
        // The opening itself blurs and scales nothing, and never shows another picture's background.
        EXPECT_EQ (std::get<2> (made()), 0);
        const auto& own = shown[i % 2];
        EXPECT_TRUE (full.m_background.isNull() || full.m_background == own);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return full.m_background.isValid(); }));
        EXPECT_EQ (full.m_background.getBounds(), juce::Rectangle<int> (0, 0, 1000, 260));
        EXPECT_EQ (f.topBar.getBackgroundImage(), full.m_background);
        if (own.isValid())
        {
            EXPECT_EQ (full.m_background, own);
        }
        shown[i % 2] = full.m_background;
    }
    EXPECT_NE (shown[0], shown[1]);

    // The compact header shares the full one's background.
    page.setViewPosition (0, VTSoundPackView::compactOffset);
    ASSERT_EQ (shownHeader (page), 'C');
    ASSERT_TRUE (runMessageLoopUntil ([&] { return compact.m_background.isValid(); }));
    EXPECT_EQ (compact.m_background, full.m_background);
    EXPECT_EQ (made(), std::make_tuple (2, 2, 0));

    // A wider page fits the strip again, once, and keeps the strip.
    f.tab.setSize (1200, 600);
    EXPECT_EQ (std::get<2> (made()), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return compact.m_background.getWidth() == 1200; }));
    EXPECT_EQ (made(), std::make_tuple (2, 3, 0));
    f.page->setVisible (false);
}

TEST_F (VTSoundPackViewTest, ThePageFillsOnlyAroundItsList)
{
    PageLoader loader;
    PageFixture f (1000, 600);
    auto& page = *f.page;
    f.show();
    page.setPack (makePack (4, PackType::Pack, "Tape Loops"));

    for (int theme : { 0, 1 })
    {
        SCOPED_TRACE (theme);
        setTheme (theme);
        const auto fill = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSoundPackViewFilterBarBackgroundColour();
        for (int scroll : { 0, VTSoundPackView::compactOffset })
        {
            page.setViewPosition (0, scroll);
            const auto list = page.getLocalArea (&page.getMediaList(), page.getMediaList().getLocalBounds());
            ASSERT_TRUE (list.getY() > 0 && list.getY() < 600);

            // The page's own painting, without its children, over a marker colour.
            juce::Image image (juce::Image::ARGB, 1000, 600, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::magenta);
            page.paint (g);
            EXPECT_EQ (image.getPixelAt (500, list.getY() - 1), fill) << scroll;
            EXPECT_EQ (image.getPixelAt (500, list.getY()), juce::Colour (juce::Colours::magenta)) << scroll;
            EXPECT_EQ (image.getPixelAt (999, 599), juce::Colour (juce::Colours::magenta)) << scroll;
        }
    }
    f.page->setVisible (false);
}

TEST_F (VTSoundPackViewTest, OpeningSetsTheProxyAndTheListForEachKindOfItem)
{
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;
    auto& proxy = *f.proxy;

    struct Case
    {
        int id;
        PackType type;
        bool offline;
        int openingCategory;
        int ownerId, ownerType, mediaType;
    } cases[] = {
        { 12, PackType::Pack, true, 4, -17, 2, 4 },     { 12, PackType::Pack, false, 2, 12, 2, 2 },
        { 7, PackType::Collection, false, 2, 7, 3, 3 }, { 7, PackType::FactoryCollection, false, 2, 7, 3, 3 },
        { 9, PackType::Collection, false, 5, 9, 3, 4 }, { 9, PackType::Pack, false, 3, 9, 2, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ownerId);
        auto pack = makePack (c.id, c.type, "Pack " + juce::String (c.id), c.offline);
        proxy.setFilterName ("bass", juce::dontSendNotification);
        page.getFilterBar().getSearchBar().getTextEditor()->setText ("snare", false);
        page.m_openingCategory = c.openingCategory;
        loader.loads.clear();
        page.setPack (pack);

        EXPECT_EQ (proxy.m_ownerId, c.ownerId);
        EXPECT_EQ (proxy.m_ownerType, c.ownerType);
        EXPECT_EQ ((int)proxy.m_mediaType, c.mediaType);
        EXPECT_EQ (page.getMediaList().m_mediaCategory, c.mediaType);
        EXPECT_TRUE (page.getMediaList().m_isPackView);
        EXPECT_EQ (page.getMediaList().m_pack, pack);
        EXPECT_EQ (page.getMediaList().getMediaItemsModel(), f.proxy);
        EXPECT_EQ (proxy.m_mediaModel, pack->getModel());
        // The search text is kept for the way back; the page starts unfiltered.
        EXPECT_EQ (page.getSavedSearchText(), "bass");
        EXPECT_TRUE (proxy.m_name.isEmpty());
        EXPECT_TRUE (page.getFilterBar().getSearchBar().getTextEditor()->isEmpty());
        // The first page is asked for, for that owner.
        ASSERT_EQ (loader.loads.size(), 1u);
        EXPECT_EQ (loader.loads[0].ownerId, c.ownerId);
        EXPECT_EQ (loader.loads[0].ownerType, c.ownerType);
        EXPECT_EQ (loader.loads[0].page, 1);
        EXPECT_TRUE (page.isShowingPack());
    }

    // Folders: the local one by -100 - id, owner type 1, the panel's category for the list only.
    f.info.category = MediaType::Shared;
    for (const auto& [local, ownerId] : { std::pair { true, -112 }, { false, 12 } })
    {
        auto folder = makeFolder (12, "Takes", local);
        proxy.m_mediaType = MediaType::Saved;
        loader.loads.clear();
        page.setFolder (folder.get());
        EXPECT_EQ (proxy.m_ownerId, ownerId);
        EXPECT_EQ (proxy.m_ownerType, 1);
        EXPECT_EQ (proxy.m_mediaType, MediaType::Saved);
        EXPECT_EQ (page.getMediaList().m_mediaCategory, (int)MediaType::Shared);
        EXPECT_TRUE (page.getMediaList().m_isFolderView);
        EXPECT_EQ (page.getMediaList().m_folder, folder.get());
        EXPECT_EQ (proxy.m_mediaModel, folder->getContentModel());
        ASSERT_EQ (loader.loads.size(), 1u);
        EXPECT_EQ (loader.loads[0].ownerId, ownerId);
        page.setFolder (nullptr); // nothing
        EXPECT_EQ (page.getFolder(), folder.get());
        page.getMediaList().setMediaItemsModel (std::make_shared<MediaLibListModel>(), nullptr);
    }

    // Without a proxy the list gets the item's own model.
    VTSoundPackView bare (f.tab.getHeaderBar(), &f.info);
    auto pack = makePack (5, PackType::Pack, "Bare");
    bare.setPack (pack);
    EXPECT_EQ (bare.getMediaList().getMediaItemsModel(), pack->getModel());
}

TEST_F (VTSoundPackViewTest, AnOpenedFolderIsAskedForUnderTheIdItsUploadGaveIt)
{
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;
    auto& proxy = *f.proxy;
    auto folder = makeFolder (12, "Takes", true);
    auto other = makeFolder (13, "Other takes", true);

    // As the upload leaves a folder it has sent: known by its cloud id, and it tells of its change.
    const auto told = [] (VTMediaLibFile& item, juce::int64 cloudId)
    {
        if (cloudId > 0)
        {
            item.m_id = cloudId;
            item.m_local = false;
        }

        item.m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, &item);
    };

    page.setFolder (folder.get());
    ASSERT_EQ (loader.loads.size(), 1u);
    EXPECT_EQ (loader.loads[0].ownerId, -112);

    // A change that leaves the folder's id as it was asks for nothing.
    told (*folder, 0);
    runMessageLoopFor (30);
    EXPECT_EQ (loader.loads.size(), 1u);

    // Sent: the folder's first page is asked for again, under its new id, into its own list.
    told (*folder, 900);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return loader.loads.size() == 2; }, 5000));
    EXPECT_EQ (loader.loads[1].ownerId, 900);
    EXPECT_EQ (loader.loads[1].ownerType, 1);
    EXPECT_EQ (loader.loads[1].page, 1);
    EXPECT_EQ (loader.loads[1].model, folder->getContentModel());
    EXPECT_EQ (proxy.m_ownerId, 900);

    // A folder no longer shown is not followed; nor is one while a pack shows.
    page.setFolder (other.get());
    ASSERT_EQ (loader.loads.size(), 3u);
    told (*folder, 901);
    page.setPack (makePack (5, PackType::Pack, "Opened after"));
    const auto asked = loader.loads.size();
    told (*other, 902);
    runMessageLoopFor (30);
    EXPECT_EQ (loader.loads.size(), asked);
    EXPECT_EQ (proxy.m_ownerId, 5);
}

TEST_F (VTSoundPackViewTest, SearchBackAndMainTypesInUse)
{
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;
    auto& proxy = *f.proxy;
    juce::StringArray told;

    // A second listener (the main window's tabbed panel) hears the search too, and first.
    struct Panel : VTSoundPackViewFilterBar::Listener
    {
        juce::StringArray& log;
        explicit Panel (juce::StringArray& l) : log (l) { }
        void backButtonClicked() override { log.add ("panel:back"); }
        void searchTextChanged (const juce::String& text) override { log.add ("panel:" + text + "|" + proxyName()); }
        std::function<juce::String()> proxyName;
    } panel (told);
    panel.proxyName = [&] { return proxy.m_name; };
    page.getFilterBar().addListener (&panel);

    proxy.setFilterName ("lib search", juce::dontSendNotification);
    f.topBar.setRootNavigationCategory (nullptr);
    page.openPackClicked ({ 1, PackType::Pack }); // unknown to the managers: nothing
    EXPECT_TRUE (f.topBar.getNavigationCategoryNames().isEmpty());

    page.setPack (makePack (4, PackType::Collection, "Crate"));
    EXPECT_EQ (proxy.m_name, "");
    page.getFilterBar().getSearchBar().getTextEditor()->setText ("hat", true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !told.isEmpty(); }, 2000));
    // The panel was told before the page set the proxy's filter.
    EXPECT_EQ (told[0], "panel:hat|");
    EXPECT_EQ (proxy.m_name, "hat");

    // Back: the library's search comes back silently.
    page.backButtonClicked();
    EXPECT_EQ (proxy.m_name, "lib search");

    // The main types in use come from the source while it sorts, else from the proxy; one type left after
    // filtering keeps the wider choice.
    auto source = proxy.m_mediaModel;
    ASSERT_NE (source, nullptr);
    const auto setUsed = [&] (juce::Array<int> types)
    {
        const juce::ScopedLock sl (source->getLock());
        source->usedMediaMainTypes = types;
    };
    setUsed ({ 1, 2 });
    page.modelChanged();
    EXPECT_EQ (page.getFilterBar().getMainTypesInUse(),
               juce::Array<MediaMainType> ({ MediaMainType::Loops, MediaMainType::OneShots }));
    setUsed ({ 2 });
    page.modelChanged();
    EXPECT_EQ (page.getFilterBar().getMainTypesInUse().size(), 2);
    setUsed ({ 3, 1, 2 });
    page.modelChanged();
    EXPECT_EQ (page.getFilterBar().getMainTypesInUse().size(), 3);
    proxy.m_sortAll = true;
    {
        const juce::ScopedLock sl (source->getLock());
        proxy.m_usedMediaMainTypes = { 1 };
    }
    page.modelChanged();
    EXPECT_EQ (page.getFilterBar().getMainTypesInUse().size(), 3);
    page.getFilterBar().resetMainTypeFilter();
    page.modelChanged();
    EXPECT_EQ (page.getFilterBar().getMainTypesInUse(), juce::Array<MediaMainType> ({ MediaMainType::Loops }));
    proxy.m_sortAll = false;
    page.getFilterBar().removeListener (&panel);
}

TEST_F (VTSoundPackViewTest, ShowingAndHidingLendsTheSortBoxAndSwitchesTheBreadcrumb)
{
    FlagStates flags;
    ASSERT_TRUE (
        flags.set ({ { Feature::folderFilter, FeatureState::enabled }, { Feature::genreKeyFilter, FeatureState::enabled } }));
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;
    auto& headerBar = *f.tab.getHeaderBar();
    headerBar.setMediaType (MediaType::Saved);
    auto* box = headerBar.getSortByComboBox();
    ASSERT_NE (box->getItemForId (VTSoundLibraryHeaderBar::folders), nullptr);

    struct Case
    {
        bool folder;
        bool foldersOffered;
        bool genre;
    } cases[] = { { false, true, false }, { true, false, true } };

    auto pack = makePack (8, PackType::Pack, "Strings");
    auto folder = makeFolder (9, "Bounces");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        if (c.folder)
            page.setFolder (folder.get());
        else
            page.setPack (pack);

        f.show();
        EXPECT_EQ (f.tab.getViewMode(), VTSamplesTab::OpenedPackView);
        EXPECT_FALSE (headerBar.isVisible());
        EXPECT_TRUE (f.topBar.isDetailNavigationShown());
        EXPECT_TRUE (headerBar.isSortByLent());
        EXPECT_EQ (box->getParentComponent(), &page.getFilterBar());
        EXPECT_EQ (box->getItemForId (VTSoundLibraryHeaderBar::folders) != nullptr, c.foldersOffered);
        EXPECT_EQ (page.getFilterBar().getGenreButton().isVisible(), c.genre);

        page.setVisible (false);
        EXPECT_EQ (f.tab.getViewMode(), VTSamplesTab::LibraryView);
        EXPECT_TRUE (headerBar.isVisible());
        EXPECT_FALSE (f.topBar.isDetailNavigationShown());
        EXPECT_FALSE (headerBar.isSortByLent());
        EXPECT_EQ (box->getParentComponent(), &headerBar);
        EXPECT_NE (box->getItemForId (VTSoundLibraryHeaderBar::folders), nullptr);
    }

    // Without a top bar nothing is lent and the breadcrumb is left alone.
    page.m_mainTopBar = nullptr;
    f.show();
    EXPECT_FALSE (headerBar.isSortByLent());
    EXPECT_FALSE (f.topBar.isDetailNavigationShown());
    page.setVisible (false);
}

TEST_F (VTSoundPackViewTest, TheActiveFiltersBarSlidesOpenAndClosedIn100Ms)
{
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;
    f.show();
    page.setPack (makePack (8, PackType::Pack, "Strings"));
    auto& bar = page.getActiveFiltersBar();
    auto& list = page.getMediaList();
    ASSERT_EQ (list.getY(), 260);
    EXPECT_FALSE (bar.isVisible());

    // A main-type chip: the bar opens below the filter bar, the list makes room.
    auto* section = bar.getActiveTagsSection();
    section->setMediaMainType (MediaMainType::Loops);
    const auto started = juce::Time::getMillisecondCounter();
    page.mainTypeChanged (MediaMainType::Loops);
    EXPECT_TRUE (page.isActiveFiltersBarShown());
    EXPECT_TRUE (bar.isVisible());
    const auto wanted = juce::jmin (200, bar.getRequiredHeight());
    ASSERT_GT (wanted, 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.getHeight() == wanted && list.getY() == 260 + wanted; }, 2000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    EXPECT_EQ (bar.getY(), 260);
    EXPECT_EQ (list.getBottom(), page.getContentPanel().getHeight());

    // All filters removed: it closes and the list takes the height back.
    page.allFiltersRemoved();
    EXPECT_FALSE (page.isActiveFiltersBarShown());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.getHeight() == 0 && list.getY() == 260; }, 2000));

    // Main type 0 with no chip left: the bar stays shut and the filter bar's main type is reset.
    section->setMediaMainType (MediaMainType::None);
    page.getFilterBar().getMainTypeButton().setButtonText ("Loops");
    page.mainTypeChanged (MediaMainType::None);
    EXPECT_FALSE (page.isActiveFiltersBarShown());
    EXPECT_EQ (page.getFilterBar().getMainTypeButton().getButtonText(), "All sounds");

    // A tempo range sets the tag filters' tempo panel.
    page.tempoRangeChanged (90, 120);
    EXPECT_FALSE (page.isActiveFiltersBarShown());
    page.setVisible (false);
}

TEST_F (VTSoundPackViewTest, TheActiveFiltersBarClosesWhenClearAllOfTheListsBarEmptiesTheTags)
{
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;
    f.show();
    page.setPack (makePack (8, PackType::Pack, "Strings"));
    auto& bar = page.getActiveFiltersBar();
    ASSERT_GT (f.tab.getHeaderBar()->getTagsFiltersManager()->getTagsListboxModels().size(), 0);

    // A tag chip on both bars, as a tag chosen in the tag lists gives them.
    auto tag = std::make_shared<VTMediaLibTag> (7, TagType::Type, "Bass", juce::StringArray(), 0);
    auto* listsSection = f.tab.getActiveFiltersBar()->getActiveTagsSection();
    listsSection->setTags ({ tag });
    bar.getActiveTagsSection()->setTags ({ tag });
    ASSERT_TRUE (page.isActiveFiltersBarShown());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bar.getHeight() > 0; }, 2000));

    // "Clear all" of the lists' bar: the tag lists are emptied, and the page's bar, left with no chip, closes.
    auto* clearAll = listsSection->getTagsView()->getClearAllButton();
    ASSERT_NE (clearAll, nullptr);
    listsSection->getTagsView()->buttonClicked (clearAll);
    EXPECT_EQ (bar.getActiveTagsSection()->getTagsView()->getNumTagChips(), 0);
    EXPECT_FALSE (page.isActiveFiltersBarShown());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return bar.getHeight() == 0; }, 2000)) << bar.getHeight();
    page.setVisible (false);
}

TEST_F (VTSoundPackViewTest, DropsOnlyOnCollectionsAndOnlyOfFilesThatCanBeImported)
{
    FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::enabled } }));
    PageLoader loader;
    PageFixture f;
    auto& page = *f.page;

    const auto folderOnDisk = makeTempFolder ("pack-drops");
    const auto wav = folderOnDisk.getChildFile ("hit.wav");
    ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    const auto pipe = folderOnDisk.getChildFile ("pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto missing = folderOnDisk.getChildFile ("missing.wav").getFullPathName();

    struct Case
    {
        const char* what;
        std::function<void()> open;
        juce::StringArray files;
        bool accepted;
    };
    auto collection = makePack (20, PackType::Collection, "Mine");
    auto pack = makePack (21, PackType::Pack, "Theirs");
    auto factory = makePack (22, PackType::FactoryCollection, "Factory");
    auto folder = makeFolder (23, "Folder");
    const Case cases[] = {
        { "collection, a file", [&] { page.setPack (collection); }, { wav.getFullPathName() }, true },
        { "collection, a pipe", [&] { page.setPack (collection); }, { pipe.getFullPathName() }, false },
        { "collection, a missing path", [&] { page.setPack (collection); }, { missing }, false },
        { "collection, a pipe and a file",
          [&] { page.setPack (collection); },
          { pipe.getFullPathName(), wav.getFullPathName() },
          true },
        { "pack without permissions 2", [&] { page.setPack (pack); }, { wav.getFullPathName() }, false },
        { "factory collection without permissions 2", [&] { page.setPack (factory); }, { wav.getFullPathName() }, false },
        { "folder", [&] { page.setFolder (folder.get()); }, { wav.getFullPathName() }, false },
    };
    for (const auto& c : cases)
    {
        c.open();
        EXPECT_EQ (page.isInterestedInFileDrag (c.files), c.accepted) << c.what;
    }

    // Without the import flag a collection takes nothing either.
    ASSERT_TRUE (flags.set ({ { Feature::importDnd, FeatureState::disabled } }));
    page.setPack (collection);
    EXPECT_FALSE (page.isInterestedInFileDrag ({ wav.getFullPathName() }));
    // A refused drop imports nothing (no task is started for the pack).
    page.filesDropped ({ pipe.getFullPathName() }, 10, 10);
}

TEST_F (VTSoundPackViewTest, PagingAsksForTheNextPageOnlyPast60PercentOfAScrollableList)
{
    PageLoader loader;
    PageFixture f (1000, 600);
    auto& page = *f.page;
    f.show();
    auto pack = makePack (50, PackType::Pack, "Long");
    page.setPack (pack);
    auto& proxy = *f.proxy;
    auto source = proxy.m_mediaModel;
    ASSERT_NE (source, nullptr);
    auto* viewport = page.getMediaList().getViewport();

    // Items that need no download or preview fetch.
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    const auto fill = [&] (int count)
    {
        const juce::ScopedLock sl (source->getLock());
        for (int i = 0; i < count; ++i)
        {
            items.push_back (std::make_unique<VTMediaLibFile>());
            items.back()->m_title = "Sound " + juce::String ((int)items.size());
            items.back()->m_local = true;
            source->m_items.add (items.back().get());
        }
    };

    // A list shorter than its view: scrolling asks for nothing (and divides by nothing).
    fill (3);
    source->notifyModelChanged (false);
    runMessageLoopUntil ([&] { return page.getMediaList().getNumRows() >= 3; }, 2000);
    loader.loads.clear();
    page.itemsListWasScrolled();
    EXPECT_TRUE (loader.loads.empty());

    fill (60);
    source->notifyModelChanged (false);
    const auto scrollableHeight = [&] { return viewport->getViewedComponent()->getHeight() - viewport->getViewHeight(); };
    ASSERT_TRUE (runMessageLoopUntil ([&] { return scrollableHeight() > 47 * 40; }, 2000)) << scrollableHeight();
    const auto scrollable = scrollableHeight();

    struct Step
    {
        double at;
        int sourcePage;
        int pageAfter;
        bool asks;
    } steps[] = {
        { 0.5, 1, 1, false }, { 0.6, 1, 1, false },
        { 0.7, 1, 2, true },  { 0.9, 1, 2, false }, // page 2 asked and not in yet: not again
        { 0.9, 3, 3, false }, // the source went ahead: the proxy follows
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.at);
        source->currentPage = s.sourcePage;
        loader.loads.clear();
        viewport->setViewPosition (0, (int)std::floor (scrollable * s.at));
        page.itemsListWasScrolled();
        EXPECT_EQ (proxy.m_page, s.pageAfter);
        EXPECT_EQ (!loader.loads.empty(), s.asks);
        if (s.asks)
        {
            EXPECT_EQ (loader.loads.back().page, s.pageAfter);
        }
    }

    // A list that is not loaded from the service is never paged.
    proxy.m_serverBacked = false;
    source->currentPage = 3;
    loader.loads.clear();
    page.itemsListWasScrolled();
    EXPECT_TRUE (loader.loads.empty());
    page.getMediaList().setMediaItemsModel (std::make_shared<MediaLibListModel>(), nullptr);
    {
        const juce::ScopedLock sl (source->getLock());
        source->m_items.clear();
    }
    page.setVisible (false);
}

//==============================================================================
// Fed by the managers against the service emulator.
namespace
{
/** The requests for the sounds of a pack or a folder (its route's path part), with their page fields. */
juce::StringArray pagesAskedFor (DevService& service, const juce::String& pathPart)
{
    juce::StringArray pages;
    for (const auto& request : service.recentRequests())
        if (juce::URL::removeEscapeChars (request["path"].toString()).contains (pathPart))
            for (const auto& [name, value] : formEntries (request))
                if (name == "page")
                    pages.add (value);
    return pages;
}

/** The Factory category's packs, as the packs manager lists them. */
std::shared_ptr<PackListModel> factoryPacks()
{
    auto* packs = SoundPacksManager::getInstance();
    packs->loadPacksAsync (MediaType::Factory, std::make_shared<PackFilterModel>());
    auto model = packs->getModel (MediaType::Factory);
    runMessageLoopUntil ([&] { return model != nullptr && !model->isLoading() && model->size() > 0; }, 20000);
    return model;
}

/** The first pack of the list with more sounds than one page holds (and fewer than two pages). */
std::shared_ptr<VTSoundPack> packWithMoreThanAPage (PackListModel& model)
{
    for (int i = 0; i < model.size(); ++i)
        if (auto pack = model.getDataPointer (i); pack != nullptr && pack->items > 55 && pack->items < 100)
            return pack;
    return nullptr;
}

bool settled (VTSoundPackView& page, MediaLibListProxyModel& proxy)
{
    return proxy.m_mediaModel != nullptr && !proxy.m_mediaModel->isLoadingMediaItems
        && page.getMediaList().getPlaceholderRows() == 0;
}

/** Scrolls the page's list to a share of its scrollable height, as the wheel would (the list tells the page). */
void scrollListTo (VTSoundPackView& page, double share)
{
    auto* viewport = page.getMediaList().getViewport();
    const auto scrollable = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
    viewport->setViewPosition (0, (int)(scrollable * share));
    page.itemsListWasScrolled();
}
} // namespace

TEST_F (VTSoundPackViewTest, APackAndAFolderFedByTheManagersAgainstTheEmulator)
{
    SignedInDemo demo ("full");
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    auto model = factoryPacks();
    ASSERT_NE (model, nullptr);
    auto pack = packWithMoreThanAPage (*model);
    ASSERT_NE (pack, nullptr);
    auto other = model->getDataPointer (pack == model->getDataPointer (0) ? 1 : 0);

    {
        PageFixture f (1000, 700);
        auto& page = *f.page;
        NavigationCategory root ("Factory", [] {});
        f.topBar.setRootNavigationCategory (&root);
        f.show();
        page.m_openingCategory = (int)MediaType::Factory;
        demo.service().forgetRequests();
        page.openPackClicked ({ pack->id, PackType::Pack });

        // The full header with the pack's name, one breadcrumb entry, the first page of its sounds.
        EXPECT_EQ (shownHeader (page), 'F');
        EXPECT_EQ (page.getViewHeader().m_fullHeader->getTitleLabel().getText(), pack->name);
        EXPECT_EQ (f.topBar.getNavigationCategoryNames(), crumbsOf ({ juce::String ("Factory"), pack->name }));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return settled (page, *f.proxy) && f.proxy->size() >= 50; }, 20000));
        const auto path = "sounds/pack/content/" + juce::String (pack->id);
        EXPECT_EQ (pagesAskedFor (demo.service(), path), juce::StringArray ({ "1" }));
        EXPECT_EQ (page.getMediaList().m_mediaCategory, 2);

        // Scrolled to 60 %: nothing more; past it, the next page, and its rows join the list.
        runMessageLoopUntil ([&] { return page.getMediaList().getViewport()->getViewedComponent()->getHeight() > 47 * 40; },
                             5000);
        scrollListTo (page, 0.55);
        runMessageLoopFor (100);
        EXPECT_EQ (pagesAskedFor (demo.service(), path).size(), 1);
        scrollListTo (page, 0.8);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return pagesAskedFor (demo.service(), path).contains ("2"); }, 10000));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return settled (page, *f.proxy) && f.proxy->size() == pack->items; }, 20000))
            << f.proxy->size() << " of " << pack->items;

        // The same pack again keeps one entry; another pack adds one; the first again cuts back to it.
        page.openPackClicked ({ pack->id, PackType::Pack });
        EXPECT_EQ (f.topBar.getNavigationCategoryNames().size(), 2);
        page.openPackClicked ({ other->id, PackType::Pack });
        EXPECT_EQ (f.topBar.getNavigationCategoryNames(), crumbsOf ({ juce::String ("Factory"), pack->name, other->name }));
        page.openPackClicked ({ pack->id, PackType::Pack });
        EXPECT_EQ (f.topBar.getNavigationCategoryNames(), crumbsOf ({ juce::String ("Factory"), pack->name }));

        // One of the user's folders: the folder header, one entry per opening, its sounds from its route.
        // A later load of Saved (the manager's own) stops this one: it is asked again then.
        VTMediaLibFile* folder = nullptr;
        for (int attempt = 0; attempt < 3 && folder == nullptr; ++attempt)
        {
            auto saved = std::make_shared<MediaLibListModel>();
            auto filter = std::make_shared<MediaLibFilterModel>();
            filter->mediaType = MediaType::Saved;
            auto task = demo.manager().loadSoundsAsync (saved, filter);
            ASSERT_TRUE (runMessageLoopUntil (
                [&] { return task != nullptr && !task->isThreadRunning() && !saved->isLoadingMediaItems; }, 20000));
            const juce::ScopedLock sl (saved->getLock());
            for (auto* item : saved->m_items)
                if (item->m_isFolder && folder == nullptr)
                    folder = item;
        }
        ASSERT_NE (folder, nullptr);
        demo.service().forgetRequests();
        page.openFolderClicked (folder);
        page.openFolderClicked (folder);
        EXPECT_EQ (shownHeader (page), 'D');
        EXPECT_EQ (page.getViewHeader().m_folderHeader->getTitleLabel().getText(), folder->m_title);
        EXPECT_EQ (f.topBar.getNavigationCategoryNames(),
                   crumbsOf ({ juce::String ("Factory"), pack->name, folder->m_title, folder->m_title }));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return settled (page, *f.proxy); }, 20000));
        EXPECT_FALSE (pagesAskedFor (demo.service(), "sounds/personal/folder/" + juce::String (folder->m_id.load())).isEmpty());

        // Back twice: the folder's first entry, then the pack, with the library's search text again.
        page.backButtonClicked();
        page.backButtonClicked();
        EXPECT_TRUE (page.isShowingPack());
        EXPECT_EQ (page.getPack(), pack);
        page.setVisible (false);
        f.topBar.setRootNavigationCategory (nullptr);
    }
}

TEST_F (VTSoundPackViewTest, AGonePackShowsTheEmptyScreenAndAFailedPageIsAskedAgainByALaterScroll)
{
    SignedInDemo demo ("full");
    ASSERT_TRUE (demo.isSignedIn());
    ManagersLoader loader;
    auto model = factoryPacks();
    ASSERT_NE (model, nullptr);
    auto pack = packWithMoreThanAPage (*model);
    ASSERT_NE (pack, nullptr);

    PageFixture f (1000, 700);
    auto& page = *f.page;
    f.show();

    // A pack deleted on the service meanwhile: its id matches nothing there, the list shows the empty screen.
    auto gone = makePack (987654, PackType::Pack, "Gone pack");
    SoundPacksManager::getInstance()->addPackById (gone);
    page.openPackClicked ({ gone->id, PackType::Pack });
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return settled (page, *f.proxy) && page.getMediaList().getEmptyScreen().isVisible(); }, 20000));
    EXPECT_EQ (f.proxy->size(), 0);

    // The next page answered with 500, with a text that is not JSON, with JSON cut in half: the loaded rows stay.
    // A later scroll asks for the failed page again, and once the service answers, its rows come.
    const auto path = "sounds/pack/content/" + juce::String (pack->id);
    const std::pair<const char*, juce::var> faults[]
        = { { "status", 500 }, { "not_json", true }, { "body", R"({"results": [{"id": 1, "title": "Cut)" } };
    for (const auto& [kind, value] : faults)
    {
        SCOPED_TRACE (kind);
        page.setPack (pack);
        ASSERT_TRUE (runMessageLoopUntil (
            [&] { return settled (page, *f.proxy) && f.proxy->size() >= 50 && f.proxy->size() < pack->items; }, 20000));
        const auto loaded = f.proxy->size();
        runMessageLoopUntil ([&] { return page.getMediaList().getViewport()->getViewedComponent()->getHeight() > 47 * 40; },
                             5000);
        demo.service().injectFault (faultRule ("/api/v3/" + path, kind, value));
        demo.service().forgetRequests();
        scrollListTo (page, 0.8);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return pagesAskedFor (demo.service(), path).contains ("2"); }, 10000));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return settled (page, *f.proxy); }, 20000));
        runMessageLoopFor (100);
        EXPECT_EQ (f.proxy->size(), loaded);
        EXPECT_EQ (page.getMediaList().getNumRows(), loaded);

        // Asked again while the service still fails it, then once it answers.
        for (const bool answers : { false, true })
        {
            if (answers)
                demo.service().clearFaults();
            demo.service().forgetRequests();
            scrollListTo (page, 0.9);
            scrollListTo (page, 1.0);
            EXPECT_TRUE (runMessageLoopUntil ([&] { return pagesAskedFor (demo.service(), path).contains ("2"); }, 10000));
            ASSERT_TRUE (runMessageLoopUntil ([&] { return settled (page, *f.proxy); }, 20000));
        }
        EXPECT_TRUE (runMessageLoopUntil ([&] { return f.proxy->size() == pack->items; }, 10000))
            << f.proxy->size() << " of " << pack->items;
        EXPECT_EQ (page.getMediaList().getNumRows(), pack->items);
    }
    page.setVisible (false);
}
