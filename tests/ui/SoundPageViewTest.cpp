// The sound page: its empty screen by loading state and search text, its height and layout by what shows, the
// packs row's title by category, and the scroll hand-over between the page and the list driven by real wheel
// events, a list too short to scroll included, and a page that grows while the list scrolls.
#include "ui/home/SoundPageView.h"
#include "model/PackListModel.h"
#include "model/VTSoundPack.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/home/HomePageLinkButton.h"
#include "ui/home/SoundPagePacks.h"
#include "ui/home/SoundPageViewport.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackComponent.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct SoundPageViewTest : DrawingTest
{
};
} // namespace

TEST_F (SoundPageViewTest, EmptyScreenByLoadingAndSearchText)
{
    SoundPagePacks packs ("soundPagePacks", nullptr);
    packs.initializeUI();
    VTMediaItemsListBox list (nullptr);
    SoundPageView page (&packs, &list);
    page.setSize (800, 600);
    auto& screen = page.getEmptyScreen();
    EXPECT_TRUE (screen.isVisible());
    EXPECT_EQ (screen.m_mainLabel->getText(), "Loading...");

    struct Case
    {
        bool loading;
        const char* text;
        const char* main;
        bool subShown;
    } cases[] = {
        { true, "abc", "Loading...", false },
        { false, "", "There are no items to show in this view", false },
        { false, "abc", "No result has been found for", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.main);
        page.setEmptyScreen (true, c.loading, c.text);
        EXPECT_TRUE (screen.isVisible());
        EXPECT_EQ (screen.m_mainLabel->getText(), c.main);
        EXPECT_EQ (screen.m_subLabel->isVisible(), c.subShown);
        EXPECT_EQ (screen.m_loadingAnimation->isVisible(), c.loading);
        if (c.subShown)
        {
            EXPECT_TRUE (screen.m_subLabel->getText().contains ("\"abc\""));
        }
        bool self = true, children = true;
        screen.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }

    // An item in either model hides the screen and keeps its texts.
    page.setEmptyScreen (false, false, "zzz");
    EXPECT_FALSE (screen.isVisible());
    EXPECT_EQ (screen.m_mainLabel->getText(), "No result has been found for");
}

TEST_F (SoundPageViewTest, HeightAndLayoutFollowWhatShows)
{
    SoundPagePacks packs ("soundPagePacks", nullptr);
    packs.initializeUI();
    VTMediaItemsListBox list (nullptr);
    juce::Component holder;
    holder.setSize (800, 600);
    SoundPageView page (&packs, &list);
    holder.addAndMakeVisible (page);

    // The list's own empty screen covers what shows of the list below the packs and the title while the page is
    // at its top: the list is as high as the viewport, its empty screen that less the packs and the title.
    struct Case
    {
        bool packsShown, listShown;
        int height, titleY, listY, emptyOffset;
    } cases[] = {
        { true, true, 990, 340, 390, 390 },
        { false, true, 650, 0, 50, 50 },
        { true, false, 600, 340, -1, 390 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height));
        packs.setVisible (c.packsShown);
        list.setVisible (c.listShown);
        page.parentSizeChanged();
        EXPECT_EQ (page.getHeight(), c.height);
        EXPECT_EQ (page.getSoundsTitle().getY(), c.titleY);
        EXPECT_EQ (page.getSoundsTitle().getX(), 32);
        EXPECT_EQ (list.m_emptyScreenBottomInset, c.emptyOffset);
        if (c.listY >= 0)
        {
            EXPECT_EQ (list.getY(), c.listY);
            EXPECT_EQ (list.getHeight(), 600);
            EXPECT_EQ (list.getEmptyScreen().getBounds(), juce::Rectangle<int> (0, 0, 800, 600 - c.emptyOffset));
        }
    }

    // A viewport under 390 px: the packs shrink first, then the title, the list gets the rest.
    packs.setVisible (true);
    list.setVisible (true);
    page.setSize (800, 300);
    EXPECT_EQ (packs.getHeight(), 300);
    EXPECT_EQ (page.getSoundsTitle().getHeight(), 0);
    EXPECT_EQ (list.getHeight(), 0);
    page.setSize (800, 370);
    EXPECT_EQ (packs.getHeight(), 340);
    EXPECT_EQ (page.getSoundsTitle().getHeight(), 30);
    EXPECT_EQ (list.getHeight(), 0);
}

TEST_F (SoundPageViewTest, PacksRowTitleByCategory)
{
    SoundPagePacks packs ("soundPagePacks", nullptr);
    packs.initializeUI();
    for (auto [type, title] : { std::pair { MediaType::Saved, "My collections" }, std::pair { MediaType::All, "Velkoras" },
                                std::pair { MediaType::Factory, "Velkoras" } })
    {
        packs.setCurrentMediaCategory (type);
        EXPECT_EQ (packs.getTitle()->getText(), title);
    }
    EXPECT_EQ (packs.getLinkButton()->getButtonText(), "view all");
}

TEST_F (SoundPageViewTest, RowTilesKeepOneItemsPictureHeight)
{
    auto model = std::make_shared<PackListModel>();
    struct Case
    {
        PackType type;
        int tileWidth, pictureHeight;
    } cases[] = {
        { PackType::Pack, 178, 178 },
        { PackType::Collection, 178, 178 },
        { PackType::FactoryCollection, 356, 176 },
    };
    for (const auto& c : cases)
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->id = 1 + model->size();
        pack->type = c.type;
        pack->name = "pack";
        model->add (pack, false);
    }
    SoundPagePacks packs ("soundPagePacks", nullptr);
    packs.initializeUI();
    packs.setModel (model);
    auto& row = dynamic_cast<SoundPageSoundPackGridView&> (*packs.getGridView());
    ASSERT_EQ (row.m_itemWidth, 178);
    ASSERT_EQ (row.m_gap, 4);

    for (int i = 0; i < (int)std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (i);
        auto item = row.createItemComponent (i);
        auto* tile = dynamic_cast<VTSoundPackComponent*> (item.get());
        ASSERT_NE (tile, nullptr);
        EXPECT_EQ (row.getItemWidthRatio (tile) * row.m_itemWidth, c.tileWidth);
        tile->setSize (c.tileWidth, SoundPagePacks::itemHeight);
        EXPECT_EQ (tile->getThumbnailHeight(), c.pictureHeight);
        EXPECT_TRUE (tile->m_isDragEnabled);
    }
}

namespace
{
/** A page of a 390 px band above a list viewport exactly the outer viewport's height, as the sound page is. */
struct ScrollRig
{
    explicit ScrollRig (int listContentHeight)
    {
        listContent.setSize (600, listContentHeight);
        list.setViewedComponent (&listContent, false);
        outer = std::make_unique<SoundPageViewport> (&list);
        outer->setSize (600, 400);
        page.setSize (600, 400 + 390);
        page.addAndMakeVisible (list);
        list.setBounds (0, 390, 600, 400);
        outer->setViewedComponent (&page, false);
    }

    ~ScrollRig() { outer->setViewedComponent (nullptr, false); }

    /** One real wheel notch over a point of the outer viewport. */
    void wheel (juce::Point<int> at, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        auto* peer = outer->getTopLevelComponent()->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = outer->getTopLevelComponent()->getLocalPoint (outer.get(), at).toFloat();
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, juce::Time::currentTimeMillis(),
                                details);
        runMessageLoopFor (10);
    }

    juce::Component listContent;
    juce::Viewport list;
    juce::Component page;
    std::unique_ptr<SoundPageViewport> outer;
};
} // namespace

TEST_F (SoundPageViewTest, WheelHandsTheScrollingToTheListAndBack)
{
    ScrollRig rig (3000);
    DesktopHost host (*rig.outer);
    const juce::Point<int> overList (300, 300);
    for (int i = 0; i < 40 && !rig.outer->isListScrolling(); ++i)
        rig.wheel (overList, -0.5f);
    ASSERT_TRUE (rig.outer->isListScrolling());
    EXPECT_EQ (rig.outer->getViewPositionY(), 390);
    EXPECT_GE (rig.list.getViewPositionY(), 1);

    rig.wheel (overList, -0.5f);
    EXPECT_GT (rig.list.getViewPositionY(), 1);
    EXPECT_EQ (rig.outer->getViewPositionY(), 390);

    for (int i = 0; i < 40 && rig.outer->isListScrolling(); ++i)
        rig.wheel (overList, 0.5f);
    EXPECT_FALSE (rig.outer->isListScrolling());
    EXPECT_EQ (rig.list.getViewPositionY(), 0);
    rig.wheel (overList, 0.5f);
    EXPECT_LT (rig.outer->getViewPositionY(), 390);
}

TEST_F (SoundPageViewTest, AShortListDoesNotPinThePageAtItsBottom)
{
    ScrollRig rig (200);
    DesktopHost host (*rig.outer);
    const juce::Point<int> overList (300, 300);
    for (int i = 0; i < 40 && rig.outer->getViewPositionY() < 390; ++i)
        rig.wheel (overList, -0.5f);
    EXPECT_EQ (rig.outer->getViewPositionY(), 390);
    rig.wheel (overList, -0.5f);
    EXPECT_EQ (rig.outer->getViewPositionY(), 390);

    // Upward over the list that cannot scroll: the page scrolls back up, the packs row comes back.
    rig.wheel (overList, 0.5f);
    EXPECT_LT (rig.outer->getViewPositionY(), 390);
    for (int i = 0; i < 40 && rig.outer->getViewPositionY() > 0; ++i)
        rig.wheel (overList, 0.5f);
    EXPECT_EQ (rig.outer->getViewPositionY(), 0);
}

TEST_F (SoundPageViewTest, APageThatGrowsWhileTheListScrollsShowsAllOfTheList)
{
    // The page grows under the list as the packs row comes in above it: with the list scrolled down, the page
    // goes on to its new bottom; with the list at its top (it took the scrolling while the page had nothing to
    // scroll), the page takes the scrolling back.
    struct Case
    {
        const char* name;
        bool listScrolledDown;
    } cases[] = { { "list scrolled down", true }, { "list at its top", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScrollRig rig (3000);
        DesktopHost host (*rig.outer);
        const juce::Point<int> overList (300, 300);
        int listAt = 0;
        if (c.listScrolledDown)
        {
            rig.page.setSize (600, 400 + 50);
            rig.list.setTopLeftPosition (0, 50);
            for (int i = 0; i < 40 && rig.list.getViewPositionY() <= 1; ++i)
                rig.wheel (overList, -0.5f);
            listAt = rig.list.getViewPositionY();
            ASSERT_GT (listAt, 1);
        }
        else
        {
            rig.listContent.setSize (600, 0);
            rig.page.setSize (600, 400);
            rig.outer->updateScrollBars();
            rig.listContent.setSize (600, 3000);
        }
        ASSERT_TRUE (rig.outer->isListScrolling());

        rig.list.setTopLeftPosition (0, 390);
        rig.page.setSize (600, 400 + 390);
        EXPECT_EQ (rig.outer->isListScrolling(), c.listScrolledDown);
        EXPECT_EQ (rig.outer->getViewPositionY(), c.listScrolledDown ? 390 : 0);
        EXPECT_EQ (rig.list.getViewPositionY(), listAt);
        if (!c.listScrolledDown)
        {
            rig.wheel (overList, -0.5f);
            EXPECT_GT (rig.outer->getViewPositionY(), 0);
        }
    }
}
