// The main window's views host: named pages made on first show, one shown at a time below their buttons, the
// preview manager its views find, and the screens of its pages with the demo user signed in.
#include "ui/mainwindow/TemporaryViewsHost.h"
#include "audio/AudioPlayManager.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "support/TestEnvironment.h"
#include "ui/collections/CollectionsPage.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

using namespace vt::test;

namespace
{
struct TemporaryViewsHostTest : DrawingTest
{
    void TearDown() override
    {
        // The host's preview manager opens the preview cache, which makes the folders' keeper.
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

/** Finds the nearest PlayerManagerHolder above it, as the preview controls do. */
AudioPlayManager* managerAbove (juce::Component& component)
{
    auto* holder = component.findParentComponentOfClass<PlayerManagerHolder>();
    return holder != nullptr ? holder->getManager() : nullptr;
}
} // namespace

TEST_F (TemporaryViewsHostTest, PagesAreMadeOnFirstShowAndFillTheAreaBelowTheButtons)
{
    TemporaryViewsHost host;
    int made = 0;
    host.addPage ("One",
                  [&made]
                  {
                      ++made;
                      return std::make_unique<juce::Component>();
                  });
    host.addPage ("Two",
                  [&made]
                  {
                      ++made;
                      return std::make_unique<juce::Component>();
                  });
    host.setSize (600, 400);

    // The first page added is shown (and made); the second waits for its first show.
    EXPECT_EQ (made, 1);
    EXPECT_EQ (host.getCurrentPageName(), "One");
    EXPECT_EQ (host.getPageNames(), juce::StringArray ({ "One", "Two" }));
    auto* one = host.getCurrentPage();
    ASSERT_NE (one, nullptr);
    // Below the buttons and the main top bar.
    const auto top = TemporaryViewsHost::buttonRowHeight + TemporaryViewsHost::topBarHeight;
    EXPECT_EQ (one->getBounds(), juce::Rectangle<int> (0, top, 600, 400 - top));
    EXPECT_TRUE (host.getPageButton ("One")->getToggleState());

    host.getPageButton ("Two")->triggerClick();
    runMessageLoopUntil ([&] { return host.getCurrentPageName() == "Two"; }, 2000);
    EXPECT_EQ (host.getCurrentPageName(), "Two");
    EXPECT_EQ (made, 2);
    EXPECT_FALSE (one->isVisible());
    EXPECT_TRUE (host.getCurrentPage()->isVisible());
    EXPECT_FALSE (host.getPageButton ("One")->getToggleState());
    EXPECT_TRUE (host.getPageButton ("Two")->getToggleState());

    // Showing a page again makes nothing; an unknown name changes nothing.
    EXPECT_TRUE (host.showPage ("One"));
    EXPECT_EQ (made, 2);
    EXPECT_EQ (host.getCurrentPage(), one);
    EXPECT_FALSE (host.showPage ("Three"));
    EXPECT_EQ (host.getCurrentPage(), one);
    EXPECT_EQ (host.getPage ("Three"), nullptr);
    EXPECT_EQ (host.getPageButton ("Three"), nullptr);
}

TEST_F (TemporaryViewsHostTest, APageGivenReadyMadeOrReplacedAndTheManagerItsViewsFind)
{
    struct Page : juce::Component
    {
        Page() { addAndMakeVisible (child); }
        juce::Component child;
    };

    TemporaryViewsHost host;
    auto page = std::make_unique<Page>();
    auto* given = page.get();
    host.addPage ("Ready", std::move (page));
    host.setSize (300, 200);
    EXPECT_EQ (host.getCurrentPage(), given);
    ASSERT_NE (host.getManager(), nullptr);
    EXPECT_EQ (managerAbove (given->child), host.getManager());

    // A second page of the same name replaces the first (one button, the new page shown).
    host.addPage ("Ready", [] { return std::make_unique<juce::Label>(); });
    EXPECT_EQ (host.getPageNames().size(), 1);
    EXPECT_TRUE (host.showPage ("Ready"));
    EXPECT_NE (dynamic_cast<juce::Label*> (host.getCurrentPage()), nullptr);

    // A factory that gives nothing leaves an empty page, never a crash.
    host.addPage ("Nothing", [] { return std::unique_ptr<juce::Component>(); });
    EXPECT_TRUE (host.showPage ("Nothing"));
    EXPECT_NE (host.getCurrentPage(), nullptr);
}

TEST_F (TemporaryViewsHostTest, TheStandardPagesRenderDayAndNightWithTheDemoUserSignedIn)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    TemporaryViewsHost host;
    TemporaryViewsHost::addStandardPages (host);
    ASSERT_FALSE (host.getPageNames().isEmpty());

    for (const auto& name : host.getPageNames())
    {
        const auto files = renderHostPage (name);
        ASSERT_EQ (files.size(), 2) << name;

        for (const auto& file : files)
        {
            const auto image = juce::ImageFileFormat::loadFrom (file);
            EXPECT_EQ (image.getWidth(), 1000) << file.getFullPathName();
            EXPECT_EQ (image.getHeight(), 720) << file.getFullPathName();
        }
    }
}

TEST_F (TemporaryViewsHostTest, TheCollectionsPageListsTheDemoUsersSoundsAndShowsTheFeedbackWidgets)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    // What the service holds as the user's own sounds, as the page should list them.
    juce::StringArray expected;
    {
        auto model = std::make_shared<MediaLibListModel>();
        auto filter = std::make_shared<MediaLibFilterModel>();
        filter->mediaType = MediaType::Saved;
        auto task = demo.manager().loadSoundsAsync (model, filter);
        ASSERT_NE (task, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !task->isThreadRunning() && !model->isLoadingMediaItems; }, 15000));
        runMessageLoopFor (20);
        const juce::ScopedLock sl (model->getLock());
        for (auto* item : model->m_items)
            expected.add (item->m_title);
    }
    ASSERT_FALSE (expected.isEmpty());

    const auto files
        = renderHostPage ("Collections", 1000, 720,
                          [&] (juce::Component& page)
                          {
                              auto& collections = dynamic_cast<CollectionsPage&> (page);
                              ASSERT_TRUE (runMessageLoopUntil ([&] { return collections.getTitles() == expected; }, 15000));
                              auto& list = collections.getListBox();
                              EXPECT_EQ (list.getNumRows(), expected.size());
                              list.selectRow (1);
                              list.selectRow (3, false, false);
                              EXPECT_EQ (list.getNumSelectedRows(), 2);
                              EXPECT_TRUE (collections.getSpinner().isAnimating());
                              EXPECT_EQ (collections.getSeekBar().getName(), "PB");
                              EXPECT_TRUE (collections.getEmptyScreen (CollectionsPage::loadingLayout).m_isLoading);
                          });
    EXPECT_EQ (files.size(), 2);
}
