// The home page and its pack and sound rows over models filled by the test: the page's heights and section
// places by the curated-collections flag, the pack sections' layout, paging, arrows and links, the rows' tiles
// (count, lines, texts, pictures, places, preview states), the reverse proxy, the popular sounds' grid, its
// paging, the kind glyphs, the title's click and drag, the download cancel, and a tile opening only for a press
// that started on it.
#include "app/MediaLibHelper.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/Feature.h"
#include "core/FoldersManager.h"
#include "core/VTIcomoonIcons.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/PackListModel.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/home/CustomReverseProxy.h"
#include "ui/home/HomePageComponent.h"
#include "ui/home/HomePageGenres.h"
#include "ui/home/HomePageLinkButton.h"
#include "ui/home/HomePageMediaFileGridView.h"
#include "ui/home/HomePageMediaFileItem.h"
#include "ui/home/HomePageMoods.h"
#include "ui/home/HomePagePacks.h"
#include "ui/home/HomePagePopularSounds.h"
#include "ui/home/HomePageSlideshow.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/home/HomePageSoundPackItem.h"
#include "ui/lookandfeel/VTGenericLinkButtonLookAndFeel.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/TagsSupport.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct RecordingOpener : HomePageSoundLibraryOpener
{
    void openSoundLibraryTab (const juce::String& category, bool gridView, const juce::String& sorting) override
    {
        calls.add (category + "|" + (gridView ? "grid" : "list") + "|" + sorting);
    }
    void openSoundLibraryTabAndFilter (const juce::String&, bool, const juce::String&) override { }
    void openSoundLibraryTabForSoundPackView() override { }
    void openSoundPack (const std::shared_ptr<VTSoundPack>& pack) override { opened.add (pack != nullptr ? pack->name : "null"); }

    juce::StringArray calls, opened;
};

std::shared_ptr<VTSoundPack> makePack (int id, PackType type = PackType::Pack)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->name = "Pack " + juce::String (id);
    pack->subtitle = "Subtitle " + juce::String (id);
    pack->type = type;
    pack->items = 12;
    pack->offlineItems = 3;
    return pack;
}

std::shared_ptr<PackListModel> packModel (int count, int firstId = 1)
{
    auto model = std::make_shared<PackListModel>();
    juce::Array<std::shared_ptr<VTSoundPack>> packs;
    for (int i = 0; i < count; ++i)
        packs.add (makePack (firstId + i));
    model->addPage (packs, 1, false);
    return model;
}

/** Runs the after-resize step of a section at once (as 300 ms after the last resize). */
void settle (VTHideChildrenOnResizeComponent& section)
{
    section.timerCallback();
}

/** A "Latest Releases" section over a model of the test's own, 1000 x 355 and settled. */
struct RecentSection : HomePageRecentPacks
{
    explicit RecentSection (std::shared_ptr<PackListModel> source, HomePageSoundLibraryOpener* opener = nullptr)
        : HomePageRecentPacks ("Latest Releases", opener), model (std::move (source))
    {
    }
    void initializePackModel() override { m_packModel = model; }
    std::shared_ptr<PackListModel> model;
};

struct PreviewHolder : juce::Component, PlayerManagerHolder
{
    AudioPlayManager* getManager() override { return manager; }
    AudioPlayManager* manager = nullptr;
};

struct HomePageTest : DrawingTest
{
    void SetUp() override { UIModel::VTUIModel::getInstance()->setAppColourTheme (0); }
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};
} // namespace

TEST_F (HomePageTest, PageHeightsAndSectionPlacesFollowTheCuratedFlag)
{
    FlagStates flags;
    struct Case
    {
        const char* what;
        std::optional<FeatureState> state;
        int height;
        std::vector<int> tops; // slideshow, recent, popular packs, popular sounds, curated (or -1), genres, moods
    } cases[] = {
        { "enabled", FeatureState::enabled, 1902, { 0, 268, 623, 913, 1116, 1369, 1701 } },
        { "blocked", FeatureState::blocked, 1649, { 0, 268, 623, 913, -1, 1116, 1448 } },
        { "disabled", FeatureState::disabled, 1649, { 0, 268, 623, 913, -1, 1116, 1448 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (flags.set ({ { Feature::homePageCollections, *c.state } }));
        juce::Component viewport;
        viewport.setSize (1000, 600);
        HomePageComponent page ("HomePage", nullptr);
        viewport.addAndMakeVisible (page);
        page.parentSizeChanged();

        EXPECT_EQ (page.getName(), "HomePage");
        EXPECT_EQ (page.getHeight(), c.height);
        EXPECT_EQ (page.getWidth(), 1000);
        juce::Component* sections[]
            = { page.getSlideshow(),          page.getRecentPacks(), page.getPopularPacks(), page.getPopularSounds(),
                page.getCuratedCollections(), page.getGenres(),      page.getMoods() };
        const int heights[] = { 247, 355, 283, 203, 253, 325, 190 };
        for (int i = 0; i < 7; ++i)
        {
            if (c.tops[(size_t)i] < 0)
            {
                EXPECT_FALSE (sections[i]->isVisible());
                continue;
            }
            EXPECT_TRUE (sections[i]->isVisible()) << i;
            EXPECT_EQ (sections[i]->getBounds(), juce::Rectangle<int> (0, c.tops[(size_t)i], 1000, heights[i])) << i;
        }
        viewport.removeChildComponent (&page);
    }

    // A flag change moves the rows below at once, without a resize.
    ASSERT_TRUE (flags.set ({ { Feature::homePageCollections, FeatureState::disabled } }));
    juce::Component viewport;
    viewport.setSize (854, 600);
    HomePageComponent page ("HomePage", nullptr);
    viewport.addAndMakeVisible (page);
    page.parentSizeChanged();
    EXPECT_EQ (page.getGenres()->getY(), 1116);
    ASSERT_TRUE (flags.set ({ { Feature::homePageCollections, FeatureState::enabled } }));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return page.getHeight() == 1902; }));
    EXPECT_EQ (page.getGenres()->getY(), 1369);
    EXPECT_EQ (page.getMoods()->getY(), 1701);
    EXPECT_EQ (page.getCuratedCollections()->getBounds(), juce::Rectangle<int> (0, 1116, 854, 253));
    viewport.removeChildComponent (&page);
}

TEST_F (HomePageTest, TheLinkButtonIsALeftCentredLinkUnderlinedOnlyWhileHovered)
{
    HomePageLinkButton button ("m_sideLinkButton", "More");
    EXPECT_EQ (button.getName(), "m_sideLinkButton");
    EXPECT_EQ (button.getButtonText(), "More");
    EXPECT_EQ (&button.getLookAndFeel(), &button.getLinkLookAndFeel());
    EXPECT_FALSE (button.getLinkLookAndFeel().m_alwaysUnderlined);
    EXPECT_EQ (button.getLinkLookAndFeel().m_justification, juce::Justification (juce::Justification::centredLeft));

    // Painted: the text-off colour at rest, the text-on colour while hovered.
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::blue);
    button.setSize (64, 18);
    const auto countColour = [&] (juce::Colour wanted)
    {
        auto image = button.createComponentSnapshot (button.getLocalBounds(), true, 1.0f);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                if (p.getAlpha() > 200 && std::abs (p.getRed() - wanted.getRed()) < 40
                    && std::abs (p.getBlue() - wanted.getBlue()) < 40 && p.getGreen() < 60)
                    ++n;
            }
        return n;
    };
    EXPECT_GT (countColour (juce::Colours::red), 0);
    EXPECT_EQ (countColour (juce::Colours::blue), 0);
    button.setState (juce::Button::buttonOver);
    EXPECT_GT (countColour (juce::Colours::blue), 0);
    EXPECT_EQ (countColour (juce::Colours::red), 0);

    // The opener's grid-or-list switch does nothing unless an implementation overrides it.
    RecordingOpener opener;
    opener.openGridOrListView (true);
    EXPECT_TRUE (opener.calls.isEmpty());
}

TEST_F (HomePageTest, PackSectionLayoutPagingArrowsAndLinks)
{
    RecordingOpener opener;
    RecentSection section (packModel (8), &opener);
    section.initializeUI();
    section.setSize (1000, 355);
    settle (section);

    const int title = juce::jmin (950, getTitleLabelAppropriateWidth (*section.getTitle()));
    EXPECT_EQ (section.getTitle()->getBounds(), juce::Rectangle<int> (25, 0, title, 30));
    EXPECT_EQ (section.getLinkButton()->getBounds(), juce::Rectangle<int> (25 + title + 12, 12, 64, 18));
    EXPECT_EQ (section.getArrows()->getBounds(), juce::Rectangle<int> (933, 12, 42, 18));
    EXPECT_EQ (section.getViewport()->getBounds(), juce::Rectangle<int> (25, 50, 950, 300));

    // No tiles yet: the arrows are disabled and the row shows its spinner over the viewport.
    EXPECT_FALSE (section.getArrows()->getLeftButton().isEnabled());
    EXPECT_FALSE (section.getArrows()->getRightButton().isEnabled());

    section.model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 8; }));
    EXPECT_EQ (section.getGridView()->getWidth(), 8 * 164);
    EXPECT_TRUE (section.getArrows()->getLeftButton().isEnabled());
    EXPECT_TRUE (section.getArrows()->getRightButton().isEnabled());

    const auto glide = [&] (bool right)
    {
        section.doHorizontalScroll (right);
        EXPECT_TRUE (section.isScrolling());
        // A second click during the glide is ignored.
        section.doHorizontalScroll (!right);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !section.isScrolling(); }));
        return section.getViewport()->getViewPositionX();
    };
    EXPECT_EQ (glide (true), 362);
    EXPECT_EQ (glide (true), 0);
    EXPECT_EQ (glide (false), 362);
    EXPECT_EQ (glide (false), 0);

    // The link leaves for "Factory" in grid view, each section with its own sort option.
    section.getLinkButton()->triggerClick();
    RecordingOpener other;
    HomePagePopularPacks popular ("Popular Velkoras", &other);
    popular.initializeUI();
    HomePageCuratedCollections curated ("Curated Collections", &other);
    curated.initializeUI();
    popular.getLinkButton()->triggerClick();
    curated.getLinkButton()->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return opener.calls.size() == 1 && other.calls.size() == 2; }));
    EXPECT_EQ (opener.calls[0], "Factory|grid|Recent");
    EXPECT_EQ (other.calls[0], "Factory|grid|Popular");
    EXPECT_EQ (other.calls[1], "Factory|grid|Collection/Name");
    EXPECT_EQ (curated.getLinkButton()->getButtonText(), "View all");
}

TEST_F (HomePageTest, ArrowsStayDisabledWhileTheRowFitsAndNarrowSectionsGiveNothingNegative)
{
    RecentSection section (packModel (3));
    section.initializeUI();
    section.setSize (1000, 355);
    settle (section);
    section.model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 3; }));
    EXPECT_FALSE (section.getArrows()->getLeftButton().isEnabled());
    EXPECT_FALSE (section.getViewport()->isHorizontalScrollBarShown());

    section.setSize (40, 355);
    EXPECT_EQ (section.getTitle()->getWidth(), 0);
    EXPECT_EQ (section.getLinkButton()->getWidth(), 0);
    EXPECT_EQ (section.getArrows()->getWidth(), 0);
}

TEST_F (HomePageTest, ANotificationBeforeTheFirstPlacementLeavesEveryTileReachable)
{
    RecentSection section (packModel (8));
    section.initializeUI();
    section.model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 8; }));

    section.setSize (1000, 355);
    settle (section);
    auto* row = section.getGridView();
    EXPECT_EQ (row->getWidth(), 8 * 164);
    EXPECT_EQ (row->getHeight(), 300);
    for (const auto& tile : row->getItems())
        EXPECT_EQ (tile->getWidth(), 160);
    EXPECT_EQ (row->getItems().back()->getBounds(), juce::Rectangle<int> (7 * 164, 0, 160, 285));
}

TEST_F (HomePageTest, TilesCountLinesTextsPicturesAndPlaces)
{
    // At most m_maxItems tiles; two rows split five tiles three and two.
    auto model = packModel (5);
    HomePageSoundPackGridView row (model, nullptr, nullptr);
    row.setSize (600, 400);
    model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row.getItems().size() == 5; }));
    EXPECT_EQ (row.getWidth(), 5 * 114);
    std::vector<int> tops;
    for (const auto& tile : row.getItems())
        tops.push_back (tile->getY());
    EXPECT_EQ (tops, (std::vector<int> { 0, 0, 0, 154, 154 }));

    auto many = packModel (12);
    RecentSection section (many);
    section.initializeUI();
    many->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 8; }));

    auto* tile = dynamic_cast<HomePageSoundPackItem*> (section.getGridView()->getItems()[0].get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (160, 285);
    EXPECT_EQ (tile->getTitleLabel().getText(), "Pack 1");
    EXPECT_EQ (tile->getFilesLabel().getText(), "15 Sounds");
    EXPECT_EQ (tile->getSubtitleLabel().getText(), "Subtitle 1");
    EXPECT_EQ (tile->getPlayer().getBounds(), juce::Rectangle<int> (8, 162, 38, 38));
    EXPECT_EQ (tile->getTitleLabel().getBounds(), juce::Rectangle<int> (0, 223, 160, 16));
    EXPECT_EQ (tile->getFilesLabel().getBounds(), juce::Rectangle<int> (5, 248, 150, 14));
    EXPECT_EQ (tile->getSubtitleLabel().getBounds(), juce::Rectangle<int> (5, 265, 150, 14));
    // 150 x 208 is taller than wide: the vertical picture (the default one, nothing loaded).
    EXPECT_TRUE (tile->usesVerticalPicture());
    EXPECT_EQ (tile->getImage().getBounds(), MediaLibHelper::getDefaultVerticalThumbnail().getBounds());

    // A factory collection in a wide tile still uses the vertical picture; a pack there the square one.
    struct Case
    {
        PackType type;
        int width, height;
        bool vertical;
    } cases[] = { { PackType::FactoryCollection, 280, 120, true },
                  { PackType::Pack, 280, 120, false },
                  { PackType::Collection, 140, 140, false },
                  { PackType::Pack, 150, 208, true } };
    for (const auto& c : cases)
    {
        HomePageSoundPackItem item (nullptr, nullptr);
        item.setImageSize (c.width, c.height);
        item.updateSoundPack (makePack (40, c.type), 0);
        EXPECT_EQ (item.usesVerticalPicture(), c.vertical) << (int)c.type << " " << c.width;
    }
}

// A row makes up to forty tiles at each rebuild: a tile holds no picture of its own before it has a pack (the
// pack's picture or the shared default artwork), and the titles of all tiles share one look.
TEST_F (HomePageTest, TilesHoldNoPictureOfTheirOwnAndShareOneTitleLook)
{
    HomePageSoundPackItem first (nullptr, nullptr), second (nullptr, nullptr);
    EXPECT_TRUE (first.getImage().isNull());
    EXPECT_EQ (&first.getTitleLabel().getLookAndFeel(), &second.getTitleLabel().getLookAndFeel());
    EXPECT_NE (&first.getTitleLabel().getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

    first.setImageSize (100, 100);
    first.updateSoundPack (makePack (40, PackType::Pack), 0);
    EXPECT_EQ (first.getImage(), MediaLibHelper::getDefaultThumbnail());
}

TEST_F (HomePageTest, TileHoverClickAndPreviewStates)
{
    RecordingOpener opener;
    auto model = packModel (2);
    model->getDataPointer (0)->previewHash = "abc";
    RecentSection section (model, &opener);
    section.initializeUI();
    section.setSize (1000, 355);
    settle (section);
    model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 2; }));
    auto* withPreview = dynamic_cast<HomePageSoundPackItem*> (section.getGridView()->getItems()[0].get());
    auto* without = dynamic_cast<HomePageSoundPackItem*> (section.getGridView()->getItems()[1].get());

    DesktopHost host (section);
    const auto centreOf = [&] (juce::Component& c) { return section.getLocalPoint (&c, juce::Point<int> (75, 100)); };

    // Over a pack with a preview: play button and dark picture; over one without: neither.
    host.hover (centreOf (*withPreview));
    EXPECT_TRUE (withPreview->getPlayer().isVisible());
    EXPECT_TRUE (withPreview->isHighlighted());
    host.hover (centreOf (*without));
    EXPECT_FALSE (withPreview->getPlayer().isVisible());
    EXPECT_FALSE (withPreview->isHighlighted());
    EXPECT_FALSE (without->getPlayer().isVisible());
    EXPECT_FALSE (without->isHighlighted());

    // Playing (asked for from the player): kept shown and dark when the pointer leaves; stopped: gone at the
    // next paint.
    auto pack = withPreview->getPack();
    withPreview->getPlayer().m_keepShown = true;
    pack->playerState = SoundsPlayerState::Playing;
    withPreview->getPlayer().updatePlayerButtonState();
    host.moveOutside();
    withPreview->createComponentSnapshot (withPreview->getLocalBounds());
    EXPECT_TRUE (withPreview->getPlayer().isVisible());
    EXPECT_TRUE (withPreview->isHighlighted());
    pack->playerState = SoundsPlayerState::Stopped;
    withPreview->getPlayer().updatePlayerButtonState();
    withPreview->createComponentSnapshot (withPreview->getLocalBounds());
    EXPECT_FALSE (withPreview->getPlayer().isVisible());
    EXPECT_FALSE (withPreview->isHighlighted());

    // A click on the tile opens its pack.
    host.press (centreOf (*without));
    host.release (centreOf (*without));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return opener.opened.size() == 1; }));
    EXPECT_EQ (opener.opened[0], "Pack 2");
}

/** A left-button event from `origin`, as a mouse handler receives it: `at` in `origin`'s coordinates. */
static juce::MouseEvent leftButtonEvent (juce::Component& origin, juce::Point<int> at)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &origin, &origin, now,
                             at.toFloat(), now, 1, false);
}

TEST_F (HomePageTest, ATileOpensOnlyForAPressThatStartedOnIt)
{
    RecordingOpener opener;
    auto model = packModel (2);
    RecentSection section (model, &opener);
    section.initializeUI();
    section.setSize (1000, 355);
    settle (section);
    model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 2; }));
    auto* tile = dynamic_cast<HomePageSoundPackItem*> (section.getGridView()->getItems()[0].get());
    ASSERT_NE (tile, nullptr);
    auto& title = tile->getTitleLabel();
    const juce::Point<int> onPicture (75, 100);
    const auto onTitle = title.getLocalBounds().getCentre();

    // A release whose press was taken elsewhere (another page closed by that press) reaches the tile: on the
    // picture or on the name, it opens nothing.
    tile->mouseUp (leftButtonEvent (*tile, onPicture));
    tile->mouseUp (leftButtonEvent (title, onTitle));
    runMessageLoopUntil ([] { return false; }, 50);
    EXPECT_TRUE (opener.opened.isEmpty());

    // The same handlers with the press on the tile: each opens the pack once.
    tile->mouseDown (leftButtonEvent (*tile, onPicture));
    tile->mouseUp (leftButtonEvent (*tile, onPicture));
    tile->mouseDown (leftButtonEvent (title, onTitle));
    tile->mouseUp (leftButtonEvent (title, onTitle));
    EXPECT_EQ (opener.opened, juce::StringArray ({ "Pack 1", "Pack 1" }));
    // One press opens at most once.
    tile->mouseUp (leftButtonEvent (*tile, onPicture));
    EXPECT_EQ (opener.opened.size(), 2);
    opener.opened.clear();

    // Through the window: a press beside the row and a release over the tile opens nothing; a press on the tile
    // that is released off it opens nothing; a press and release on it opens it.
    DesktopHost host (section);
    const auto centre = section.getLocalPoint (tile, onPicture);
    const juce::Point<int> beside (5, 5);
    auto* underBeside = section.getComponentAt (beside);
    ASSERT_TRUE (underBeside != nullptr && underBeside != tile && !tile->isParentOf (underBeside));
    host.press (beside);
    host.mouseAt (centre, juce::ModifierKeys::leftButtonModifier);
    host.release (centre);
    host.press (centre);
    host.mouseAt (beside, juce::ModifierKeys::leftButtonModifier);
    host.release (beside);
    runMessageLoopUntil ([] { return false; }, 50);
    EXPECT_TRUE (opener.opened.isEmpty());
    host.press (centre);
    host.release (centre);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return opener.opened.size() == 1; }));
    EXPECT_EQ (opener.opened, juce::StringArray ({ "Pack 1" }));
}

TEST_F (HomePageTest, APreviewScrollsItsTileIntoViewAndWithoutAPlayerDoesNothing)
{
    auto model = packModel (8);
    RecentSection section (model);
    section.initializeUI();
    section.setSize (1000, 355);
    settle (section);
    model->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return section.getGridView()->getItems().size() == 8; }));

    // No window player above: the pack stays stopped, the row still follows.
    section.prelisten (7, model->getDataPointer (7));
    EXPECT_EQ (model->getDataPointer (7)->playerState.load(), SoundsPlayerState::Stopped);
    // The last tile ends at the view's right edge: 7 x 164 + 160 - 950.
    EXPECT_EQ (section.getViewport()->getViewPositionX(), 358);
    EXPECT_EQ (section.getCurrentIndex(), 7);
    section.prelisten (0, model->getDataPointer (0));
    EXPECT_EQ (section.getViewport()->getViewPositionX(), 0);
}

TEST_F (HomePageTest, TheReverseProxyReadsLastFirstAndHasNothingOutsideItsRows)
{
    CustomReverseProxy empty;
    EXPECT_EQ (empty.getDataPointer (0), nullptr);
    EXPECT_EQ (empty.getDataPointerRef (0), nullptr);

    auto source = packModel (4);
    CustomReverseProxy proxy;
    proxy.setModel (source);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return proxy.size() == 4; }));
    juce::StringArray names;
    for (int i = 0; i < proxy.size(); ++i)
        names.add (proxy.getDataPointer (i)->name);
    EXPECT_EQ (names.joinIntoString (","), "Pack 4,Pack 3,Pack 2,Pack 1");
    EXPECT_EQ (proxy.getDataPointerRef (0)->name, "Pack 4");
    for (int outside : { -1, 4, 100 })
    {
        EXPECT_EQ (proxy.getDataPointer (outside), nullptr) << outside;
        EXPECT_EQ (proxy.getDataPointerRef (outside), nullptr) << outside;
    }

    // "Popular Velkoras" shows its model that way round.
    struct PopularSection : HomePagePopularPacks
    {
        explicit PopularSection (std::shared_ptr<PackListModel> m) : HomePagePopularPacks ("Popular Velkoras", nullptr), model (m)
        {
        }
        void initializePackModel() override
        {
            auto reverse = std::make_shared<CustomReverseProxy>();
            reverse->setModel (model);
            m_packModel = reverse;
        }
        std::shared_ptr<PackListModel> model;
    } popular (source);
    popular.initializeUI();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return popular.getGridView()->getItems().size() == 4; }));
    auto* first = dynamic_cast<HomePageSoundPackItem*> (popular.getGridView()->getItems()[0].get());
    EXPECT_EQ (first->getPack()->name, "Pack 4");
}

//==============================================================================
namespace
{
/** Sound items owned by the test, shown through a list model. */
struct Sounds
{
    explicit Sounds (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto file = std::make_unique<VTMediaLibFile>();
            file->m_id = 1000 + i;
            file->m_title = "sound number " + juce::String (i);
            file->m_mainType = MediaMainType::Loops;
            files.push_back (std::move (file));
        }
    }
    void fill()
    {
        juce::Array<VTMediaLibFile*> items;
        for (auto& f : files)
            items.add (f.get());
        model->mergeAnswer (items, nullptr, MediaLibListModel::Answer::replacing, true, 1);
    }
    std::vector<std::unique_ptr<VTMediaLibFile>> files;
    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
};
} // namespace

TEST_F (HomePageTest, PopularSoundsGridColumnsAndItsEmptyAnswers)
{
    struct Case
    {
        int sounds, items, width;
    } cases[] = { { 100, 40, 6120 }, { 7, 7, 1224 } };
    for (const auto& c : cases)
    {
        Sounds sounds (c.sounds);
        HomePageMediaFileGridView grid (sounds.model);
        grid.setSize (100, 143);
        EXPECT_TRUE (grid.getLoadingAnimation().isVisible());
        sounds.fill();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return (int)grid.getItems().size() == c.items; }));
        EXPECT_GE (grid.getWidth(), c.width);
        EXPECT_FALSE (grid.getLoadingAnimation().isVisible());
        if (c.sounds == 7)
        {
            // Filled row by row: four in the first row, three in the second.
            EXPECT_EQ (grid.getItems()[3]->getBounds(), juce::Rectangle<int> (918, 0, 306, 60));
            EXPECT_EQ (grid.getItems()[4]->getBounds(), juce::Rectangle<int> (0, 67, 306, 60));
        }

        // An empty model later keeps the items.
        for (auto& f : sounds.files)
            sounds.model->remove (f.get(), true);
        runMessageLoopFor (30);
        EXPECT_EQ ((int)grid.getItems().size(), c.items);
    }
}

TEST_F (HomePageTest, PopularSoundsGridRebuildsOncePerTurnAndKeepsItemsOfTheSameFiles)
{
    Sounds sounds (12);
    HomePageMediaFileGridView grid (sounds.model);
    grid.setSize (100, 143);

    // Many notifications in one turn of the message loop make the items once.
    sounds.fill();
    for (int i = 0; i < 5; ++i)
        grid.modelChanged();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getItems().size() == 12; }));
    runMessageLoopFor (30);
    EXPECT_EQ (grid.getRebuildCount(), 1);

    // A notification whose files are the ones shown keeps the items.
    const auto first = grid.getItems().front();
    grid.modelChanged();
    runMessageLoopFor (30);
    EXPECT_EQ (grid.getRebuildCount(), 1);
    EXPECT_EQ (grid.getItems().front(), first);

    // Other files make them again.
    sounds.model->remove (sounds.files.front().get(), true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getItems().size() == 11; }));
    EXPECT_EQ (grid.getRebuildCount(), 2);
    EXPECT_EQ (grid.getItems().front()->getFile(), sounds.files[1].get());
}

TEST_F (HomePageTest, ARenamedOrRetaggedShownSoundShowsItsNewTextsInTheSameItems)
{
    // The manager tells a rename or new tags of a file to the file's listeners, a reload that brings the same
    // files to the model's: either way the items stay where they are and show the new texts.
    for (const bool toldByModel : { true, false })
    {
        SCOPED_TRACE (toldByModel ? "model" : "file");
        Sounds sounds (6);
        HomePageMediaFileGridView grid (sounds.model);
        grid.setSize (100, 143);
        sounds.fill();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return grid.getItems().size() == 6; }));
        const auto items = grid.getItems();
        const auto rebuilds = grid.getRebuildCount();
        std::vector<juce::Rectangle<int>> places;
        for (auto& item : items)
            places.push_back (item->getBounds());

        auto& renamed = *sounds.files[1];
        auto& retagged = *sounds.files[4];
        const auto titleArea = items[1]->getTitleLabel().getBounds();
        const auto titleBefore = paintComponent (*items[1]).getClippedImage (titleArea);
        ASSERT_EQ (items[4]->getTagsLabel().getText(), "");

        renamed.m_title = "deep sub drop";
        retagged.addTag (vt::test::makeTag (7, (int)TagType::Mood, "Gritty"));
        const auto newTags = VTMediaLibFile::formatTags (retagged.m_tags);
        ASSERT_TRUE (newTags.isNotEmpty());

        if (toldByModel)
        {
            sounds.model->notifyModelChanged (true);
        }
        else
        {
            for (auto* file : { &renamed, &retagged })
                file->m_listeners.callAsync (&VTMediaLibFile::Listener::VTMediaLibFileChanged, file);
        }

        const bool followed = runMessageLoopUntil (
            [&]
            { return items[1]->getTitleLabel().getText() == "Deep Sub Drop" && items[4]->getTagsLabel().getText() == newTags; });
        EXPECT_TRUE (followed) << items[1]->getTitleLabel().getText() << " | " << items[4]->getTagsLabel().getText();
        if (!followed)
            continue;
        EXPECT_EQ (grid.getItems(), items) << "the same items";
        EXPECT_EQ (grid.getRebuildCount(), rebuilds);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ (items[i]->getBounds(), places[i]) << i;
        EXPECT_EQ (items[0]->getTitleLabel().getText(), "Sound Number 0");

        // The item is drawn from a cached image: the new title reaches the screen, not only the label.
        EXPECT_FALSE (sameImage (paintComponent (*items[1]).getClippedImage (titleArea), titleBefore));
    }
}

TEST_F (HomePageTest, PopularSoundsSectionLayoutPagingAndLink)
{
    RecordingOpener opener;
    HomePagePopularSounds section ("Popular Sounds", &opener);
    EXPECT_EQ (section.getName(), "Popular Sounds");
    section.setSize (750, 203);
    settle (section);
    EXPECT_EQ (section.getViewport()->getBounds(), juce::Rectangle<int> (25, 50, 700, 143));
    EXPECT_EQ (section.getArrows()->getBounds(), juce::Rectangle<int> (683, 12, 42, 18));

    section.getLinkButton()->triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return opener.calls.size() == 1; }));
    EXPECT_EQ (opener.calls[0], "Factory|list|Popular");
}

TEST_F (HomePageTest, TheKindGlyphFollowsTheSoundType)
{
    struct Case
    {
        MediaMainType type;
        bool folder;
        juce::String glyph;
        bool visible;
    } cases[] = {
        { MediaMainType::Loops, false, juce::String::charToString (0xE9CD), true },
        { MediaMainType::OneShots, false, juce::String::charToString (0xE9BC), true },
        { MediaMainType::Instruments, false, juce::String::charToString (0xE9C8), true },
        { MediaMainType::SoundSource, false, {}, true },
        { MediaMainType::None, false, {}, true },
        { MediaMainType::Loops, true, {}, false },
    };
    for (const auto& c : cases)
    {
        VTMediaLibFile file;
        file.m_title = "hello  wide world";
        file.m_mainType = c.type;
        file.m_isFolder = c.folder;
        HomePageMediaFileItem item (&file);
        EXPECT_EQ (item.getTypeIconLabel().getText(), c.glyph) << (int)c.type;
        EXPECT_EQ (item.getTypeIconLabel().isVisible(), c.visible) << (int)c.type;
        EXPECT_EQ (item.getTitleLabel().getText(), "Hello Wide World");
        EXPECT_EQ (item.getFavoriteButton().getName(), "m_favoriteButon");
    }
}

TEST_F (HomePageTest, TheItemLayoutAndAnUndownloadedTitlePlaysOnRelease)
{
    VTMediaLibFile file;
    file.m_title = "kick";
    file.m_previewUrl = "http://127.0.0.1:9/preview.ogg";
    HomePageMediaFileItem item (&file);
    item.setSize (306, 60);
    EXPECT_EQ (item.getPlayerComponent().getBounds(), juce::Rectangle<int> (11, 11, 32, 32));
    EXPECT_EQ (item.getTitleLabel().getBounds(), juce::Rectangle<int> (67, 7, 164, 16));
    EXPECT_EQ (item.getFavoriteButton().getBounds(), juce::Rectangle<int> (231, 0, 28, 30));
    EXPECT_EQ (item.getDownloadComponent().getBounds(), juce::Rectangle<int> (259, 0, 36, 30));
    EXPECT_EQ (item.getTypeIconLabel().getBounds(), juce::Rectangle<int> (67, 30, 26, 25));
    EXPECT_EQ (item.getTagsLabel().getBounds(), juce::Rectangle<int> (97, 30, 189, 25));

    // A release whose press was taken elsewhere plays nothing.
    item.mouseUp (leftButtonEvent (item.getTitleLabel(), { 10, 8 }));
    EXPECT_FALSE (item.getPlayerComponent().m_keepShown);
    EXPECT_FALSE (item.getPlayerComponent().isVisible());

    // Not on disk: pressing, moving far and releasing counts as a click (no drag, no copying cursor).
    PreviewHolder holder;
    holder.setSize (306, 60);
    holder.addAndMakeVisible (item);
    DesktopHost host (holder);
    const juce::Point<int> title (100, 15);
    host.press (title);
    host.mouseAt (title + juce::Point<int> (20, 0), juce::ModifierKeys::leftButtonModifier);
    EXPECT_FALSE (item.isDragging());
    host.release (title + juce::Point<int> (20, 0));
    EXPECT_TRUE (item.getPlayerComponent().m_keepShown);
    EXPECT_TRUE (item.getPlayerComponent().isVisible());
    holder.removeChildComponent (&item);
}
