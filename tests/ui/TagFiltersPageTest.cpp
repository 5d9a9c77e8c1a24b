// The "Tag filters" demo view in the main window with the demo user signed in: the lists hold the library's tags of their
// kinds, ticking tags fills the active filters bar, the search field filters the lists, the tempo bar and the
// tempo chip follow each other; its screens (the bar with demo-tag chips, the tempo bar and the lists) day and
// night.
#include "ui/pages/TagFiltersPage.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

#include <gtest/gtest.h>

namespace tagfilterspage_test
{
struct TagFiltersPageTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};
} // namespace tagfilterspage_test

using tagfilterspage_test::TagFiltersPageTest;

TEST_F (TagFiltersPageTest, ShowsTheLibrarysTagsFiltersThemAndRendersItsScreens)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    // The library's tags by kind, as the lists should show them.
    int expected[TagFiltersPage::numLists] = {};
    {
        auto model = demo.manager().m_tagsModel;
        ASSERT_NE (model, nullptr);
        const juce::ScopedLock lock (model->getLock());
        for (int i = 0; i < model->size(); ++i)
        {
            const auto type = model->getDataPointer (i)->type;
            if (type == TagType::Type || type == TagType::ExtraType)
                ++expected[0];
            else if (type == TagType::Mood)
                ++expected[1];
            else if (type == TagType::Genre)
                ++expected[2];
        }
    }
    ASSERT_GT (expected[0] + expected[1] + expected[2], 5);

    auto shown = vt::test::makeDemoView ("Tag filters");
    shown->setBounds (30, 30, 1000, 720);
    auto* page = dynamic_cast<TagFiltersPage*> (shown.get());
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&]
        {
            for (int i = 0; i < TagFiltersPage::numLists; ++i)
                if (page->getListModel (i).getNumRows() != expected[i])
                    return false;
            return true;
        }));

    // Natural order, case ignored, in every list.
    for (int i = 0; i < TagFiltersPage::numLists; ++i)
        for (int row = 1; row < page->getListModel (i).getNumRows(); ++row)
            EXPECT_LE (
                page->getListModel (i).getTag (row - 1)->value.compareNatural (page->getListModel (i).getTag (row)->value, false),
                0);

    // Ticked tags become chips in the lists' order; the tempo bar makes the tempo chip.
    page->showDemoFilters (2);
    auto* section = page->getBar().getActiveTagsSection();
    juce::Array<std::shared_ptr<VTMediaLibTag>> ticked;
    for (int i = 0; i < TagFiltersPage::numLists; ++i)
        ticked.addArray (page->getListModel (i).getSelectedTags());
    EXPECT_EQ (section->getTags(), ticked);
    ASSERT_NE (section->getTagsView()->getTempoChip(), nullptr);
    EXPECT_EQ (section->getTagsView()->getTempoChip()->getText(), "90-120 Bpm");
    EXPECT_EQ (page->getBar().getHeight(), juce::jmax (45, page->getBar().getRequiredHeight()));

    // Pressing the tempo chip puts the tempo bar back to the full range.
    section->getTagsView()->removeItem (section->getTagsView()->getTempoChip());
    EXPECT_EQ (page->getTempoPanel().getIntervalBar()->getLeftValue(), 40);
    EXPECT_EQ (page->getTempoPanel().getIntervalBar()->getRightValue(), 300);
    page->getTempoPanel().setValues (90, 120, true);

    // The screens: the page in the real main window, with two tags of each list ticked, a main type, a key and a tempo.
    const auto screens = vt::test::renderInMainWindow ("Tag filters", 1000, 720,
                                                   [&] (juce::Component& shown)
                                                   {
                                                       auto& other = dynamic_cast<TagFiltersPage&> (shown);
                                                       vt::test::runMessageLoopUntil (
                                                           [&] { return other.getListModel (2).getNumRows() == expected[2]; });
                                                       other.showDemoFilters (2);
                                                   });
    EXPECT_EQ (screens.size(), 2);

    // The search field filters every list; the selection of a tag still shown stays.
    const auto first = page->getListModel (0).getTag (0)->value;
    const auto word = first.substring (0, 3);
    page->getSearchBar().getField().setText (word, juce::sendNotification);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return page->getProxy (0).getSearchText() == word; }));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return page->getListModel (0).getNumRows() <= expected[0]; }));
    vt::test::runMessageLoopFor (50);
    for (int i = 0; i < TagFiltersPage::numLists; ++i)
        for (int row = 0; row < page->getListModel (i).getNumRows(); ++row)
            EXPECT_TRUE (page->getListModel (i).getTag (row)->value.containsIgnoreCase (word));
    EXPECT_TRUE (page->getListModel (0).getSelectedTags().contains (page->getListModel (0).getTag (0)));
}
