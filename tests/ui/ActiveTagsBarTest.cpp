// The active filters bar over real list-box models (the chips follow their selections, chip presses and
// "Clear all" deselect), its geometry and theme, and the tag search field: geometry, one report per keystroke,
// the clear button and the spinner's 300 ms.
#include "ui/tags/ActiveTagsBar.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/TagsSupport.h"
#include "ui/tags/TagsSearchBar.h"

using namespace vt::test;
using VTTagsPanelComponents::ActiveTagsBar;
using VTTagsPanelComponents::ActiveTagsSection;
using VTTagsPanelComponents::TagsSearchBar;
using VTTagsPanelModels::SortFilterTagsListModel;
using VTTagsPanelModels::TagsListboxModel;

namespace tagsbar_test
{
// Drives the active filters bar through real tag models and the tag search field by itself, and
// compares what their listeners hear with exact lists of calls. The fixture splits one shared tag
// list by kind through two filtering proxies, puts a list-box model on each and builds the bar
// over both models. Tests then select in the models or press chips in the view and look at the
// other side. This log listens to the bar's section and to the first model at once, so a single
// list shows the order of calls across both.
struct OwnerLog : ActiveTagsSection::Listener, TagsListboxModel::Listener
{
    void mainTypeChanged (MediaMainType type) override { calls.add ("mainType " + juce::String ((int)type)); }
    void tempoRangeChanged (int from, int to) override { calls.add ("tempo " + juce::String (from) + "-" + juce::String (to)); }
    void keyChanged (juce::String key) override { calls.add ("key '" + key + "'"); }
    // Left out of the log, so the exact lists below hold removals and resets without a line for
    // each chip that is added.
    void tagAdded() override { }
    void tagRemoved (std::shared_ptr<VTMediaLibTag> tag) override { calls.add ("tagRemoved " + tag->value); }
    void allFiltersRemoved() override { calls.add ("allFiltersRemoved"); }
    void selectedTagsChanged() override { calls.add ("selectedTagsChanged"); }
    juce::StringArray calls;
};

// Keeps each reported text in order, so a test can see a missing, doubled or late report as well
// as a wrong one.
struct SearchLog : TagsSearchBar::Listener
{
    void searchTextChanged (const juce::String& text) override { texts.add (text); }
    juce::StringArray texts;
};

class ActiveTagsBarTest : public DrawingTest
{
protected:
    ActiveTagsBarTest()
    {
        // The second number decides the kind: the two tags with 4 land in the Type model,
        // models[0], and the three with 2 in the Mood model, models[1].
        addTags (*tags,
                 { makeTag (1, 4, "Bass"), makeTag (2, 4, "Pad"), makeTag (3, 2, "Dark"), makeTag (4, 2, "Warm"),
                   makeTag (5, 2, "Airy") });
        for (auto kind : { TagType::Type, TagType::Mood })
        {
            auto proxy = std::make_unique<SortFilterTagsListModel> (kind, tags);
            proxy->setAcceptAllWithoutIds (true);
            proxy->filterChanged();
            // The list-box model gets a bare pointer. Moving the unique_ptr into proxies
            // afterwards does not move the object, so the pointer stays valid for as long as
            // proxies keeps it.
            models.push_back (std::make_unique<TagsListboxModel> (proxy.get()));
            proxies.push_back (std::move (proxy));
        }
        // The rows may need turns of the message loop to arrive. Tests select tags by name, so
        // both models must be filled first: two Type rows and three Mood rows.
        runMessageLoopUntil ([this] { return models[0]->getNumRows() == 2 && models[1]->getNumRows() == 3; });
        bar = std::make_unique<ActiveTagsBar> (juce::Array<TagsListboxModel*> { models[0].get(), models[1].get() });
        bar->getActiveTagsSection()->addListener (&owner);
        // The owner listens to the first model only. A selectedTagsChanged in the log therefore
        // comes from models[0], and the listener counts checked further down are 2 and 1.
        models[0]->addListener (&owner);
        bar->setSize (600, 45);
    }

    ~ActiveTagsBarTest() override
    {
        // Users go before what they use: the bar, then the models, then the proxies the models
        // point to. This has to happen in the destructor's body, because owner is declared last
        // and would otherwise be destroyed first, while the bar and models still list it as a
        // listener.
        bar.reset();
        models.clear();
        proxies.clear();
    }

    // Looked up anew at each call, since a test may replace the bar. It must not be called while
    // bar is null.
    ActiveTagsSection::TagsView& view() { return *bar->getActiveTagsSection()->getTagsView(); }

    std::shared_ptr<TagsListModel> tags = std::make_shared<TagsListModel>();
    std::vector<std::unique_ptr<SortFilterTagsListModel>> proxies;
    std::vector<std::unique_ptr<TagsListboxModel>> models;
    std::unique_ptr<ActiveTagsBar> bar;
    OwnerLog owner;
};
} // namespace tagsbar_test

using tagsbar_test::ActiveTagsBarTest;

TEST_F (ActiveTagsBarTest, ChipsFollowTheModelsSelectionsGroupedByModel)
{
    EXPECT_TRUE (bar->getActiveTagsSection()->getTags().isEmpty());
    models[1]->select ("Warm");
    models[1]->select ("Airy");
    models[0]->select ("Pad");
    // The tags were selected as Warm, Airy, Pad. The chips show the Type model's tag first and
    // then the two Mood tags by name, so the order of selection does not matter.
    EXPECT_EQ (valuesOf (bar->getActiveTagsSection()->getTags()), juce::StringArray ({ "Pad", "Airy", "Warm" }));

    // A chip press while others remain: deselected in its model, the chip goes, no allFiltersRemoved.
    owner.calls.clear();
    // The chips stand as Pad, Airy, Warm, so index 1 is Airy.
    view().removeItem (view().getTagChip (1));
    EXPECT_EQ (valuesOf (models[1]->getSelectedTags()), juce::StringArray ({ "Warm" }));
    EXPECT_EQ (valuesOf (bar->getActiveTagsSection()->getTags()), juce::StringArray ({ "Pad", "Warm" }));
    EXPECT_FALSE (owner.calls.contains ("allFiltersRemoved"));
    EXPECT_TRUE (owner.calls.contains ("tagRemoved Airy"));

    // The last chip: every model cleared, the owner hears allFiltersRemoved and the first model's listeners
    // one selectedTagsChanged.
    view().removeItem (view().getTagChip (0));
    // The press above took Pad and left Warm alone. Its calls are dropped so that the log holds
    // those of the last chip only.
    owner.calls.clear();
    view().removeItem (view().getTagChip (0));
    // The last chip is a Mood tag, yet the first model announces the change. The exact list also
    // shows that no tagRemoved comes with it.
    EXPECT_EQ (owner.calls, juce::StringArray ({ "allFiltersRemoved", "selectedTagsChanged" }));
    EXPECT_TRUE (models[0]->getSelectedTags().isEmpty());
    EXPECT_TRUE (models[1]->getSelectedTags().isEmpty());
    EXPECT_EQ (view().getNumTagChips(), 0);
}

TEST_F (ActiveTagsBarTest, ClearAllResetsEverythingAndTheOwnerHearsItInOrder)
{
    models[0]->select ("Bass");
    models[1]->select ("Dark");
    models[1]->select ("Warm");
    auto* section = bar->getActiveTagsSection();
    section->setMediaMainType (MediaMainType::Loops);
    view().setKey ("A minor");
    view().setTempoRange (90, 120, false);
    // Setting up the filters has been reported too, so the log starts afresh here.
    owner.calls.clear();

    view().buttonClicked (view().getClearAllButton());
    // Each filter reports its empty value first: main type 0, the full tempo range 40 to 300, an
    // empty key. The three tags give no tagRemoved of their own; allFiltersRemoved covers them,
    // and the model's announcement comes last.
    EXPECT_EQ (owner.calls,
               juce::StringArray ({ "mainType 0", "tempo 40-300", "key ''", "allFiltersRemoved", "selectedTagsChanged" }));
    for (auto& model : models)
        EXPECT_TRUE (model->getSelectedTags().isEmpty());
    EXPECT_TRUE (view().getItemsToLayout().empty());
}

TEST_F (ActiveTagsBarTest, ASelectedTagDeletedFromTheLibraryLeavesNoChip)
{
    models[1]->select ("Dark");
    // This copy of the pointer keeps the tag alive while it is taken out of the list.
    auto dark = models[1]->getSelectedTags()[0];
    ASSERT_EQ (bar->getActiveTagsSection()->getTags().size(), 1);
    removeTag (*tags, dark);
    // The removal reaches the filtered model through the message loop. The Mood rows go from three
    // to two, and only then is it fair to look at the chips.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return models[1]->getNumRows() == 2; }));
    EXPECT_TRUE (bar->getActiveTagsSection()->getTags().isEmpty());
}

TEST_F (ActiveTagsBarTest, GeometryAndRequiredHeight)
{
    bar->resized();
    // No chips: the button alone at (5, 5), content 35, the bar 45.
    EXPECT_EQ (view().getClearAllButton()->getBounds(), juce::Rectangle<int> (5, 5, 73, 25));
    EXPECT_EQ (view().getContentHeight(), 35);
    EXPECT_EQ (bar->getRequiredHeight(), 45);
    EXPECT_EQ (bar->getLabel().getBounds(), juce::Rectangle<int> (24, 10, 106, 25)); // 45 - 10 - 10 left
    // The section starts where the label ends, 24 + 106 = 130, and is 600 - 44 - 106 = 450 wide.
    // It runs from y 5 to the bottom of the bar, 45 - 5 = 40.
    EXPECT_EQ (bar->getActiveTagsSection()->getBounds(), juce::Rectangle<int> (130, 5, 600 - 44 - 106, 40));

    // One line of chips with the button beside them.
    models[0]->select ("Bass");
    // One line of chips needs 5 + 21 + 5 = 31. The button is 25 high, so centred it sits at (31 -
    // 25) / 2 = 3, and the bar adds 10 around the content to make 41.
    EXPECT_EQ (view().getContentHeight(), 31);
    EXPECT_EQ (view().getClearAllButton()->getY(), 3);
    EXPECT_EQ (bar->getRequiredHeight(), 41);

    // Many chips: several lines, the bar grows with them.
    for (auto& model : models)
        for (int row = 0; row < model->getNumRows(); ++row)
            model->setSelected (row, true);
    // The height passed here is the one worked out for the old width of 600. At 300 the chips wrap
    // onto more lines, so the next line asks for the height again. The exact value depends on how
    // wide the names come out, so only growth beyond one line is checked.
    bar->setSize (300, bar->getRequiredHeight());
    EXPECT_GT (bar->getRequiredHeight(), 41);
}

TEST_F (ActiveTagsBarTest, ThemeSwitchRecoloursTheBarAndChipsButNotTheSearchField)
{
    models[0]->select ("Bass");
    TagsSearchBar search ("searchBar");
    search.setSize (160, 20);
    // Both colours are read before the first switch, to be compared after each one.
    const auto fieldText = search.getField().findColour (juce::TextEditor::textColourId);
    const auto clearColour = search.getClearButton().findColour (juce::TextButton::textColourOffId);
    auto* model = UIModel::VTUIModel::getInstance();

    // Going through both themes makes at least one of the two steps a real change, whichever theme
    // was set before.
    for (int kind : { 0, 1 })
    {
        model->setAppColourTheme (kind);
        const auto& theme = *model->getAppColourTheme();
        const auto image = paintComponent (*bar);
        EXPECT_TRUE (hasColourIn (image, { 2, 2, 10, 10 }, theme.getActiveTagsBarBackgroundColour(), 2)) << kind;
        // The bar is 45 high, so y 44 is its last row of pixels. The next check looks at x 130,
        // the left edge of the section.
        EXPECT_TRUE (hasColourIn (image, { 0, 44, 600, 1 }, theme.getDefaultHeaderBarOrItemLineSeparatorColour(), 2)) << kind;
        EXPECT_TRUE (hasColourIn (image, { 130, 1, 1, 40 }, theme.getDefaultHeaderBarOrItemLineSeparatorColour(), 2)) << kind;
        EXPECT_EQ (view().getItemTextColour (false), theme.getActiveTagsBarItemFontColourOff());
        EXPECT_EQ (view().getItemBackgroundColour (true), theme.getActiveTagsBarItemHighlightedBackgroundColour());
        EXPECT_EQ (view().getClearAllButton()->findColour (juce::TextButton::buttonColourId),
                   theme.getActiveTagsBarClearAllBackground());
        EXPECT_EQ (bar->getLabel().findColour (juce::Label::textColourId), theme.getFilterFontColourOff());
        // The search field keeps the colours it was made with.
        EXPECT_EQ (search.getField().findColour (juce::TextEditor::textColourId), fieldText);
        EXPECT_EQ (search.getClearButton().findColour (juce::TextButton::textColourOffId), clearColour);
    }
}

TEST_F (ActiveTagsBarTest, TheBarCanGoBeforeItsModelsAndItsModelsBeforeIt)
{
    // The bar goes first: it leaves both models' listeners, and a later selection reaches only those left.
    ASSERT_EQ (models[0]->getNumListeners(), 2); // the bar and the owner
    // The bar alone: the owner was never added to this model.
    ASSERT_EQ (models[1]->getNumListeners(), 1);
    models[0]->select ("Bass");
    bar.reset();
    EXPECT_EQ (models[0]->getNumListeners(), 1);
    EXPECT_EQ (models[1]->getNumListeners(), 0);
    owner.calls.clear();
    models[0]->select ("Pad");
    // Had the bar stayed among the listeners, this selection would have called into a deleted
    // object. The owner hears the model's own report and nothing else.
    EXPECT_EQ (owner.calls, juce::StringArray ({ "selectedTagsChanged" }));

    // A bar over one model (an absent one is skipped) shows its selection; then the models go first.
    bar = std::make_unique<ActiveTagsBar> (juce::Array<TagsListboxModel*> { models[0].get(), nullptr });
    EXPECT_EQ (models[0]->getNumListeners(), 2);
    bar->getActiveTagsSection()->addListener (&owner);
    // Bass and Pad were selected before this bar existed. The announcement makes it read the
    // model's selection as it stands.
    models[0]->notifySelectedTagsChanged();
    EXPECT_EQ (valuesOf (bar->getActiveTagsSection()->getTags()), juce::StringArray ({ "Bass", "Pad" }));
    // Same order as in the fixture's destructor, models before proxies, but this time with the bar
    // still alive above them.
    models.clear();
    proxies.clear();

    // "Clear all" then clears the chips and tells the owner, with no model left to deselect or to announce it.
    owner.calls.clear();
    view().buttonClicked (view().getClearAllButton());
    // No selectedTagsChanged here, unlike in the tests above, because the model that sent it is
    // gone.
    EXPECT_EQ (owner.calls, juce::StringArray ({ "allFiltersRemoved" }));
    EXPECT_EQ (view().getNumTagChips(), 0);
    bar.reset();

    // A bar without models: "Clear all" is heard and leaves no chip.
    ActiveTagsBar none { juce::Array<TagsListboxModel*>() };
    tagsbar_test::OwnerLog noneOwner;
    none.getActiveTagsSection()->addListener (&noneOwner);
    none.getActiveTagsSection()->getTagsView()->buttonClicked (none.getActiveTagsSection()->getTagsView()->getClearAllButton());
    EXPECT_TRUE (noneOwner.calls.contains ("allFiltersRemoved"));
    EXPECT_EQ (none.getActiveTagsSection()->getTagsView()->getNumTagChips(), 0);
}

TEST_F (ActiveTagsBarTest, TheSearchFieldsGeometryAndPainting)
{
    TagsSearchBar search ("tagsSearchBar");
    EXPECT_EQ (search.getName(), "tagsSearchBar");
    search.setSize (160, 20);
    EXPECT_EQ (search.getSpinner().getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    // The three parts fill the 160 px: the spinner up to 20, the field from 20 to 140, and the
    // button from 142 to 160 after a gap of 2.
    EXPECT_EQ (search.getField().getBounds(), juce::Rectangle<int> (20, -1, 120, 20));
    EXPECT_EQ (search.getClearButton().getBounds(), juce::Rectangle<int> (142, 2, 18, 18));
    EXPECT_FALSE (search.getClearButton().isVisible());
    EXPECT_FALSE (search.isLoaderShowing());
    EXPECT_EQ (search.getField().getTextToShowWhenEmpty(), "Search...");

    const auto image = paintComponent (search);
    // The field spans y -1 to 19, so row 18 is its last. Finding the line there and not in row 17
    // shows that it is one pixel thick.
    EXPECT_TRUE (hasColourIn (image, { 20, 18, 120, 1 }, juce::Colour (0xff5d5d5d), 2, 250));
    EXPECT_FALSE (hasColourIn (image, { 20, 17, 120, 1 }, juce::Colour (0xff5d5d5d), 2, 250));
    EXPECT_TRUE (hasColourIn (image, { 0, 0, 20, 20 }, juce::Colour (0xffa0a0a0), 10, 120)); // the magnifier
    search.showLoaderOnContentUpdate();
    const auto loading = paintComponent (search);
    // The same square and colour as for the magnifier above, which must not be drawn while the
    // spinner has its place.
    EXPECT_FALSE (hasColourIn (loading, { 0, 0, 20, 20 }, juce::Colour (0xffa0a0a0), 10, 120));
}

TEST_F (ActiveTagsBarTest, TheSearchFieldReportsEveryKeystrokeAndItsClearButton)
{
    TagsSearchBar search ("searchBar");
    search.setSize (160, 20);
    tagsbar_test::SearchLog log;
    search.addListener (&log);
    // Adding the same listener again must not double the reports. The exact list of texts below
    // would show it.
    search.addListener (&log);

    // The field tells of a change on the next turn of the message loop; each keystroke is one report.
    int count = 0;
    for (auto letter : { 'b', 'a', 's' })
    {
        // The last argument is the character that gets typed; the first is only the key's code.
        search.getField().keyPressed (juce::KeyPress (letter, {}, letter));
        ++count;
        // Waiting for each report before typing on keeps two letters from being reported as one
        // change.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return log.texts.size() >= count; }, 2000));
        EXPECT_TRUE (search.getClearButton().isVisible());
    }
    // Gives a surplus report time to arrive, so that the comparison below would catch it.
    runMessageLoopFor (50);
    EXPECT_EQ (log.texts, juce::StringArray ({ "b", "ba", "bas" }));

    search.buttonClicked (&search.getClearButton());
    // Clearing the text is a change like any other, so the fourth report is the empty text.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return log.texts.size() >= 4; }, 2000));
    runMessageLoopFor (50);
    EXPECT_EQ (log.texts.size(), 4);
    EXPECT_EQ (log.texts[3], "");
    EXPECT_FALSE (search.getClearButton().isVisible());
    // The log was declared after the search field and is destroyed before it, so it leaves the
    // listeners while both still exist.
    search.removeListener (&log);
}

TEST_F (ActiveTagsBarTest, TheSpinnerShowsUntil300msAfterTheLastUpdate)
{
    TagsSearchBar search ("searchBar");
    search.setSize (160, 20);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    search.showLoaderOnContentUpdate();
    EXPECT_TRUE (search.isLoaderShowing());
    runMessageLoopUntil ([&] { return juce::Time::getMillisecondCounterHiRes() - start >= 200; }, 1000);
    // If the loop came back late, the 300 ms may already be over and a hidden spinner would prove
    // nothing, so the check is skipped from 280 ms on.
    if (juce::Time::getMillisecondCounterHiRes() - start < 280)
    {
        EXPECT_TRUE (search.isLoaderShowing());
    }
    // Read before the call, so the time measured from here is never shorter than the time since
    // the update.
    const auto second = juce::Time::getMillisecondCounterHiRes();
    // Made at about 200 ms, this update moves the end of the period from about 300 to about 500
    // ms. The look at 360 ms falls between the two.
    search.showLoaderOnContentUpdate();
    // Past the first update's 300 ms the spinner still shows: the second update started the period again.
    runMessageLoopUntil ([&] { return juce::Time::getMillisecondCounterHiRes() - start >= 360; }, 1000);
    if (juce::Time::getMillisecondCounterHiRes() - second < 280) // not when the machine stalled the loop
    {
        EXPECT_TRUE (search.isLoaderShowing());
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !search.isLoaderShowing(); }, 2000));
    const auto hiddenAfter = juce::Time::getMillisecondCounterHiRes() - second;
    // A timer may fire a few milliseconds early.
    EXPECT_GE (hiddenAfter, 270.0);
    // The upper limit is wide, to leave room for a slow machine, and only rules out a spinner that
    // stays on.
    EXPECT_LT (hiddenAfter, 1000.0);
}
