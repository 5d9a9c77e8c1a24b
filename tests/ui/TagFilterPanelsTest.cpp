// The tag filters manager and its two panels: selections stored and restored through the settings file, the
// category panel's sizes and picks inside a real call-out box, the tempo and key panel's layout, tempo mode and
// keyboard, and the panels' screens against the emulator's demo tags.
#include "library/MediaLibManager.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/support/TagsSupport.h"
#include "ui/pages/TagFiltersPage.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/tags/VTTempoAndKeyPanel.h"
#include "ui/widgets/VTCallOutBox.h"

using namespace vt::test;
using VTTagsPanelModels::TagsListboxModel;

namespace tagfilterpanels_test
{
// Counts the manager's two kinds of notification separately. Tests set changes back to zero before
// a stretch of interest, so the number they then compare covers that stretch alone; keyChanges is
// left running.
struct ChangeLog : VTTagsFiltersManager::Listener
{
    void tagsAndOptionsChanged() override { ++changes; }
    void usedKeysChanged() override { ++keyChanges; }
    int changes = 0;
    int keyChanges = 0;
};

/** A click through the peer of the window holding the component, at a point of the component. */
void clickAt (juce::Component& component, juce::Point<int> local)
{
    // The click enters at the window's peer, so JUCE's own hit testing picks the receiver: a
    // covered, disabled or hidden component does not get it. The component must sit in a window on
    // the desktop, since otherwise there is no peer. The assertion then leaves this helper only,
    // and the calling test goes on.
    auto* top = component.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr);
    // The peer expects positions relative to its own top-level component, so the point is
    // converted before it is sent.
    const auto inTop = top->getLocalPoint (&component, local).toFloat();
    // The desktop's mouse position is moved to the same spot, so code that asks where the mouse is
    // gets an answer that agrees with the event.
    juce::Desktop::setMousePosition (top->localPointToGlobal (inTop.roundToInt()));
    const auto now = juce::Time::currentTimeMillis();
    // The first event, with the left button held, is the press; the second, with no modifiers and
    // one millisecond later, is the release. A button needs both to count as clicked.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now + 1);
}

void clickCentre (juce::Component& component)
{
    clickAt (component, component.getLocalBounds().getCentre());
}

class TagFilterPanelsTest : public DrawingTest
{
protected:
    // Gives each test its own settings file and eight tags. Kinds 4 and 5 both land in the Type
    // category (Loop, Kick, Bass), kind 2 is Mood and kind 1 is Genre. The manager is left to the
    // test, which may want to prepare the settings or the tag list first.
    void SetUp() override
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "TagFilterPanelsTest";
        options.filenameSuffix = "settings";
        options.folderName = "TagFilterPanelsTest";
        // A negative delay switches off the timed saving of PropertiesFile, so no timer writes the
        // file in the middle of a test; the tests read values back from the object in memory.
        options.millisecondsBeforeSaving = -1;
        settingsFile = juce::File::createTempFile ("settings");
        settings = std::make_unique<juce::PropertiesFile> (settingsFile, options);
        addTags (*tags,
                 { makeTag (1, 4, "Loop"), makeTag (2, 4, "Kick"), makeTag (3, 5, "Bass"), makeTag (4, 2, "Dark"),
                   makeTag (5, 2, "Happy"), makeTag (6, 2, "Calm"), makeTag (7, 1, "House"), makeTag (8, 1, "Techno") });
        deliverPosted();
    }

    void TearDown() override
    {
        // The order matters: a PropertiesFile saves pending changes when it is destroyed, so it
        // has to go before the file is deleted, or the file would be written again afterwards. The
        // base class tears down last.
        window.reset();
        settings.reset();
        settingsFile.deleteFile();
        DrawingTest::TearDown();
    }

    // Builds the manager on whatever the tags member points to at this moment, so a test that
    // wants another list or prepared settings must set them up first. Without settings the manager
    // gets a null pointer. Notifications from building are delivered and then wiped from the
    // count, so tests start at zero.
    void makeManager (bool withSettings = true)
    {
        manager = std::make_unique<VTTagsFiltersManager> (withSettings ? settings.get() : nullptr, tags);
        manager->addListener (&log);
        deliverPosted();
        log.changes = 0;
    }

    // Needs makeManager to have run; the reference is into an object reached through the manager
    // and must not be used after the manager is replaced.
    TagsListboxModel& model (VTTagsFiltersManager::Category c) { return *manager->getTagsListboxModel (c); }

    /** A window on the desktop to show call-out boxes in. */
    juce::Component& host()
    {
        // The window is made on first use and shared by later calls in the same test. TearDown
        // destroys it, after boxes held as locals in a test body have gone.
        if (window == nullptr)
        {
            window = std::make_unique<juce::Component> ("host");
            window->setBounds (50, 50, 700, 700);
            window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window->setVisible (true);
            runMessageLoopFor (30);
        }
        return *window;
    }

    /** The panel in a call-out box below a target near the window's top; the test owns the box. */
    std::unique_ptr<VTCallOutBox> showInBox (std::unique_ptr<juce::Component> panel)
    {
        // The panel moves into the box, so from here on tests reach it through getContent() and a
        // cast, and it must not be used after the box is reset. The target rectangle is in the
        // host window's coordinates.
        auto box = std::make_unique<VTCallOutBox> (std::move (panel), juce::Rectangle<int> (100, 20, 60, 20), &host(),
                                                   VTCallOutBox::BELOW);
        runMessageLoopFor (20);
        return box;
    }

    std::shared_ptr<TagsListModel> tags = std::make_shared<TagsListModel>();
    juce::File settingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<VTTagsFiltersManager> manager;
    ChangeLog log;
    std::unique_ptr<juce::Component> window;
};

// Reads back the names under a key in stored order. A missing key or a value that is not XML gives
// an empty array, while an element without text still adds an empty string, so the size counts
// elements and not usable names.
juce::StringArray storedNames (juce::PropertiesFile& settings, const juce::String& key)
{
    juce::StringArray names;
    if (auto xml = settings.getXmlValue (key))
        for (auto* child : xml->getChildIterator())
            names.add (child->getAllSubText());
    return names;
}
} // namespace tagfilterpanels_test

using namespace tagfilterpanels_test;
using Category = VTTagsFiltersManager::Category;

TEST_F (TagFilterPanelsTest, ManagerStoresSelectionsAndTellsEachChange)
{
    makeManager();
    ChangeLog second;
    manager->addListener (&second);
    // The second registration is deliberate: after one selection this listener has counted one
    // change and not two, so adding a listener again has no effect.
    manager->addListener (&second);

    EXPECT_EQ (VTTagsFiltersManager::getCategoryTitle (Category::Type), "Type");
    EXPECT_EQ (VTTagsFiltersManager::getCategoryTitle (Category::Genre), "Genre");
    // 7 is outside the enumeration's named categories and has to give an empty title.
    EXPECT_EQ (VTTagsFiltersManager::getCategoryTitle (static_cast<Category> (7)), "");

    // Lists of their kinds, models in the order Genre, Mood, Type.
    EXPECT_EQ (valuesOf (manager->getSortFilterModels()[0]->getTags()), juce::StringArray ({ "Bass", "Kick", "Loop" }));
    const auto models = manager->getTagsListboxModels();
    ASSERT_EQ (models.size(), 3);
    EXPECT_EQ (models[0], &model (Category::Genre));
    EXPECT_EQ (models[2], &model (Category::Type));

    // Nothing selected: empty "Tag" elements are written at the first change.
    model (Category::Type).select ("Kick");
    EXPECT_EQ (log.changes, 1);
    EXPECT_EQ (second.changes, 1);
    // Type is single choice, so Loop replaces Kick both in the selection and in the settings. The
    // replacement counts as one change, not as a removal followed by an addition.
    model (Category::Type).select ("Loop");
    EXPECT_EQ (valuesOf (model (Category::Type).getSelectedTags()), juce::StringArray ({ "Loop" }));
    EXPECT_EQ (storedNames (*settings, "TypeTags"), juce::StringArray ({ "Loop" }));
    // Only Type has been touched so far, yet Genre has an element of its own: a change writes the
    // other categories too.
    auto empty = settings->getXmlValue ("GenreTags");
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getTagName(), "Tag");
    EXPECT_EQ (empty->getNumChildElements(), 0);

    model (Category::Mood).select ("Happy");
    model (Category::Mood).select ("Calm");
    model (Category::Genre).select ("Techno");
    // Names are stored in the list's order and not in the order of picking: Happy was picked
    // before Calm but comes after it.
    EXPECT_EQ (storedNames (*settings, "MoodTags"), juce::StringArray ({ "Calm", "Happy" }));
    // Across categories the order is Genre, Mood, Type, matching the order of the models above.
    EXPECT_EQ (valuesOf (manager->getSelectedTags()), juce::StringArray ({ "Techno", "Calm", "Happy", "Loop" }));
    // Five picks, five notifications: two in Type, two in Mood and one in Genre.
    EXPECT_EQ (log.changes, 5);

    // The key: a new one tells, the same one does not; case counts.
    manager->setKey ("C#");
    manager->setKey ("C#");
    EXPECT_EQ (log.changes, 6);
    manager->setKey ("c#");
    EXPECT_EQ (log.changes, 7);
    EXPECT_FALSE (settings->containsKey ("Key"));

    // The tempo tells too and is not stored.
    manager->getIntervalPanel()->setValues (90, 120, true);
    EXPECT_EQ (log.changes, 8);

    // The used keys are announced through their own callback, which lets a listener refresh its
    // keyboard without taking it for a change of the filters.
    manager->setUsedKeys ({ "A", "c#" });
    EXPECT_EQ (log.keyChanges, 1);
    EXPECT_EQ (manager->getUsedKeys().size(), 2);

    // By name, case ignored, only among the tags shown.
    ASSERT_NE (manager->getTagByName ("LOOP"), nullptr);
    EXPECT_EQ (manager->getTagByName ("LOOP")->value, "Loop");
    // With the filter on "kick" the Loop row is hidden, so the lookup that found it a moment ago
    // gives null, although the tag is still in the library's list.
    manager->getSortFilterModels()[0]->filter ("kick", {});
    deliverPosted();
    EXPECT_EQ (manager->getTagByName ("LOOP"), nullptr);
    EXPECT_NE (manager->getTagByName ("kick"), nullptr);
    // This listener is a local and dies at the end of the test body, while the manager lives on in
    // the fixture, so it has to be unregistered here. One removal is enough because the double
    // registration counted once.
    manager->removeListener (&second);
}

TEST_F (TagFilterPanelsTest, ManagerRestoresStoredSelectionsWithoutRewriting)
{
    // Four stored elements, of which two can be restored: one has no text and one names a tag that
    // does not exist.
    juce::XmlElement mood ("Tag");
    mood.createNewChildElement ("SelectedTag")->addTextElement ("Happy");
    mood.createNewChildElement ("SelectedTag")->addTextElement ("Dark");
    mood.createNewChildElement ("SelectedTag"); // no text
    mood.createNewChildElement ("SelectedTag")->addTextElement ("Gone from library"); // unknown
    settings->setValue ("MoodTags", &mood);
    settings->setValue ("TypeTags", "<<not xml");
    // The unreadable value is remembered as text, so that a later comparison can show that
    // restoring did not overwrite it.
    const auto storedBefore = settings->getValue ("TypeTags");

    auto emptyTags = std::make_shared<TagsListModel>();
    // After the swap the fixture's member is the empty list and the filled one stays in the local.
    // The manager is therefore built on no tags, and the later addTags fills the very list it
    // watches.
    std::swap (tags, emptyTags);
    makeManager();
    EXPECT_EQ (model (Category::Mood).getNumRows(), 0);

    // The tags arrive: the first rebuild that shows them selects them, two notifications, no write.
    addTags (*tags, { makeTag (4, 2, "Dark"), makeTag (5, 2, "Happy"), makeTag (6, 2, "Calm") });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return model (Category::Mood).getSelectedTags().size() == 2; }));
    deliverPosted();
    EXPECT_EQ (valuesOf (model (Category::Mood).getSelectedTags()), juce::StringArray ({ "Dark", "Happy" }));
    EXPECT_EQ (log.changes, 2);
    EXPECT_EQ (settings->getValue ("TypeTags"), storedBefore);
    // Still four elements, the empty and the unknown one included: restoring reads the settings
    // and leaves them as they are.
    EXPECT_EQ (storedNames (*settings, "MoodTags").size(), 4);

    // A later rebuild keeping them sends nothing.
    addTags (*tags, { makeTag (9, 2, "Warm") });
    deliverPosted();
    EXPECT_EQ (log.changes, 2);

    // The next change writes clean values.
    model (Category::Mood).select ("Calm");
    // This write comes from the live selection, so the empty and the unknown name drop out. Type
    // is written along with it: its unreadable text has become XML that parses.
    EXPECT_EQ (storedNames (*settings, "MoodTags"), juce::StringArray ({ "Calm", "Dark", "Happy" }));
    ASSERT_NE (settings->getXmlValue ("TypeTags"), nullptr);

    // Thousands of stored names: a bounded number is read, nothing breaks.
    juce::XmlElement many ("Tag");
    for (int i = 0; i < 10000; ++i)
        many.createNewChildElement ("SelectedTag")->addTextElement ("name " + juce::String (i));
    many.createNewChildElement ("SelectedTag")->addTextElement ("Warm");
    settings->setValue ("GenreTags", &many);
    manager->modelChanged();
    EXPECT_EQ (model (Category::Genre).getSelectedTags().size(), 0);
}

TEST_F (TagFilterPanelsTest, CategoryPanelSizesFollowRowsChipsAndSearch)
{
    // No rows, no chip.
    {
        // A section without rows is 51 px high, and the panel adds 76 px around it: 51 + 76 = 127.
        // The cases below use the same two constants.
        auto none = std::make_shared<TagsListModel>();
        VTTagsFiltersManager emptyManager (nullptr, none);
        deliverPosted();
        VTSplittedTagsPanel panel ("Genre", emptyManager.getTagsListboxModel (Category::Genre), true, nullptr);
        EXPECT_EQ (panel.getFilterSectionHeight(), 51);
        EXPECT_EQ (panel.getWidth(), 210);
        EXPECT_EQ (panel.getHeight(), 127);
        EXPECT_FALSE (panel.getActiveTags().isVisible());
    }

    juce::Array<std::shared_ptr<VTMediaLibTag>> moods;
    // Twelve more moods join Dark, Happy and Calm, giving 15 rows, well above the five that the
    // list shows at once.
    for (int i = 0; i < 12; ++i)
        moods.add (makeTag (100 + i, 2, "Mood " + juce::String (i)));
    addTags (*tags, moods);
    deliverPosted();
    makeManager();

    // The section's height is 30 px a row for at most five rows, plus 51: three rows give 141, two
    // give 111, and 15 are cut to five and give 201. The vertical scroll bar appears only in the
    // last case.
    struct Case
    {
        const char* title;
        int rows;
        int sectionHeight;
    };
    // Type shows 3 rows, Genre 2, Mood 15.
    for (auto c : { Case { "Type", 3, 141 }, Case { "Genre", 2, 111 }, Case { "Mood", 15, 201 } })
    {
        // Titles other than Type and Mood fall through to Genre, so a new case for another
        // category needs its own branch here.
        const auto category = juce::String (c.title) == "Type" ? Category::Type
            : juce::String (c.title) == "Mood"                 ? Category::Mood
                                                               : Category::Genre;
        VTSplittedTagsPanel panel (c.title, manager->getTagsListboxModel (category), category != Category::Mood, nullptr);
        EXPECT_EQ (panel.getFilterSectionHeight(), c.sectionHeight) << c.title;
        EXPECT_EQ (panel.getHeight(), c.sectionHeight + 76) << c.title;
        EXPECT_EQ (panel.getFilterSection().getBounds(), juce::Rectangle<int> (0, 52, 210, c.sectionHeight)) << c.title;
        EXPECT_EQ (panel.getSearchBar().getBounds(), juce::Rectangle<int> (10, 15, 160, 20));
        EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (184, 15, 16, 20));
        auto& list = panel.getFilterSection().getListBox();
        EXPECT_EQ (list.getHeight(), juce::jmin (c.rows, 5) * 30 - 1);
        EXPECT_EQ (list.getVerticalScrollBar().isVisible(), c.rows > 5) << c.title;
        EXPECT_FALSE (list.getHorizontalScrollBar().isVisible());
    }

    // Mood in a box: picks add chips and keep it open; the chip section grows up to 126 px; the box follows.
    auto box = showInBox (std::make_unique<VTSplittedTagsPanel> ("Mood", &model (Category::Mood), false, settings.get()));
    auto& panel = dynamic_cast<VTSplittedTagsPanel&> (*box->getContent());
    // Both heights are noted before the first pick, and later checks compare growth. Whatever
    // height the box adds around the panel then drops out of the comparison.
    const auto boxHeight = box->getHeight();
    const auto panelHeight = panel.getHeight();
    auto& mood = model (Category::Mood);
    mood.setSelected (0, true);
    runMessageLoopFor (30);
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (panel.isActiveTagsShown());
    EXPECT_TRUE (panel.getActiveTags().isVisible());
    EXPECT_EQ (panel.getActiveTags().getTagsView()->getNumTagChips(), 1);
    // The height of the first chip row is taken from the panel rather than written down; the next
    // check needs only the 30 px that a second row adds.
    const int oneRow = panel.getActiveTagsHeight();
    EXPECT_EQ (panel.getHeight(), panelHeight + oneRow);
    EXPECT_EQ (box->getHeight() - boxHeight, panel.getHeight() - panelHeight);
    mood.setSelected (1, true);
    runMessageLoopFor (30);
    EXPECT_EQ (panel.getActiveTagsHeight(), oneRow + 30);
    EXPECT_EQ (box->getHeight() - boxHeight, panel.getHeight() - panelHeight);
    // Ten moods are now selected. Their chips would need more room than the section may take, so
    // it stops at 126 px and the panel at 201 + 76 + 126 = 403, while the ten names are still
    // stored.
    for (int row = 2; row < 10; ++row)
        mood.setSelected (row, true);
    runMessageLoopFor (30);
    EXPECT_EQ (panel.getActiveTagsHeight(), 126);
    EXPECT_EQ (panel.getHeight(), 201 + 76 + 126);
    EXPECT_EQ (box->getHeight() - boxHeight, panel.getHeight() - panelHeight);
    EXPECT_EQ (storedNames (*settings, "MoodTags").size(), 10);

    // A search that leaves no rows shrinks the list; clearing it brings the rows back.
    panel.getSearchBar().getField().setText ("nothing like this", juce::sendNotification);
    // The rows follow the search text only after messages have run, so the test waits for the
    // height instead of checking it at once.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getFilterSectionHeight() == 51; }));
    EXPECT_EQ (box->getHeight() - boxHeight, panel.getHeight() - panelHeight);
    panel.getSearchBar().getField().setText ({}, juce::sendNotification);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getFilterSectionHeight() == 201; }));

    // "Clear all" hides the chip section again.
    mood.clearSelection (true);
    runMessageLoopFor (30);
    EXPECT_FALSE (panel.isActiveTagsShown());
    EXPECT_EQ (panel.getHeight(), panelHeight);
    EXPECT_EQ (box->getHeight(), boxHeight);

    // The close button hides the box.
    clickCentre (panel.getCloseButton());
    runMessageLoopFor (30);
    EXPECT_FALSE (box->isVisible());

    // A box deleted before the manager leaves nothing registered with the model.
    box.reset();
    log.changes = 0;
    mood.setSelected (0, true);
    mood.clearSelection (true);
    EXPECT_EQ (log.changes, 2);
}

TEST_F (TagFilterPanelsTest, TypeAndGenreCloseOnTheFirstPickTypeStaysSingleChoice)
{
    makeManager();
    for (auto category : { Category::Type, Category::Genre })
    {
        const auto title = VTTagsFiltersManager::getCategoryTitle (category);
        // The third argument is true for the two categories whose panel closes after a pick; the
        // Mood panels in the other tests pass false and stay open.
        auto box = showInBox (std::make_unique<VTSplittedTagsPanel> (title, &model (category), true, nullptr));
        auto& panel = dynamic_cast<VTSplittedTagsPanel&> (*box->getContent());
        ASSERT_TRUE (box->isShowing());
        auto& list = panel.getFilterSection().getListBox();
        // A ListBox has components only for rows on screen, so the box must be showing before a
        // row can be fetched and clicked.
        auto* row = list.getComponentForRowNumber (1);
        ASSERT_NE (row, nullptr);
        clickCentre (*row);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return !box->isVisible(); })) << title;
        EXPECT_EQ (model (category).getSelectedTags().size(), 1) << title;
    }

    // Multiple selection is switched on beforehand so that the panel has something to undo:
    // building it puts the model back to single choice, and of rows 0 and 2 only one stays
    // selected.
    model (Category::Type).setMultipleSelection (true);
    VTSplittedTagsPanel type ("Type", &model (Category::Type), true, nullptr);
    EXPECT_FALSE (model (Category::Type).isMultipleSelection());
    model (Category::Type).setSelected (0, true);
    model (Category::Type).setSelected (2, true);
    EXPECT_EQ (model (Category::Type).getSelectedTags().size(), 1);

    // Without a box: the close button and picks do nothing to a parent.
    type.buttonClicked (&type.getCloseButton());
    EXPECT_TRUE (type.isActiveTagsShown());
}

TEST_F (TagFilterPanelsTest, TempoAndKeyPanelLayoutModeAndKeys)
{
    makeManager();
    auto* interval = manager->getIntervalPanel();
    interval->setValues (90, 120, true);
    log.changes = 0;

    // Only a stored "1" means fix mode. A missing value, "0", another number or text that is no
    // number falls back to range mode.
    struct ModeCase
    {
        const char* stored;
        bool fix;
    };
    for (auto c : { ModeCase { nullptr, false }, ModeCase { "0", false }, ModeCase { "1", true }, ModeCase { "7", false },
                    ModeCase { "junk", false } })
    {
        if (c.stored == nullptr)
            settings->removeValue ("RangeFixFilter");
        else
            settings->setValue ("RangeFixFilter", c.stored);
        // Each round's panel borrows the manager's single tempo bar as a child and lets go of it
        // when destroyed at the end of the round. The bar outlives the panels, as the null parent
        // after the loop shows.
        VTTempoAndKeyPanel panel (manager.get(), settings.get());
        EXPECT_EQ (panel.getFixButton().getToggleState(), c.fix) << (c.stored ? c.stored : "missing");
        EXPECT_EQ (panel.getRangeButton().getToggleState(), !c.fix);
        EXPECT_EQ (interval->isFixMode(), c.fix);
        EXPECT_EQ (interval->getParentComponent(), &panel);
    }
    EXPECT_EQ (interval->getParentComponent(), nullptr);
    // The rounds above passed through fix mode, so the mode and the tempo are put back before the
    // check that opening a panel leaves 90 to 120 alone.
    interval->setFixMode (false);
    interval->setValues (90, 120, true);
    settings->setValue ("RangeFixFilter", 0);
    log.changes = 0;

    // Opening keeps the chosen tempo and tells nobody.
    auto box = showInBox (std::make_unique<VTTempoAndKeyPanel> (manager.get(), settings.get()));
    auto& panel = dynamic_cast<VTTempoAndKeyPanel&> (*box->getContent());
    EXPECT_EQ (interval->getIntervalBar()->getLeftValue(), 90);
    EXPECT_EQ (interval->getIntervalBar()->getRightValue(), 120);
    EXPECT_EQ (log.changes, 0);

    // The layout at 175 x 271.
    EXPECT_EQ (panel.getBounds().getWidth(), 175);
    EXPECT_EQ (panel.getHeight(), 271);
    EXPECT_EQ (panel.getRangeButton().getBounds(), juce::Rectangle<int> (33, 22, 60, 30));
    EXPECT_EQ (panel.getFixButton().getBounds(), juce::Rectangle<int> (101, 22, 41, 30));
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (149, 22, 16, 30));
    EXPECT_EQ (interval->getBounds(), juce::Rectangle<int> (10, 70, 155, 45));
    EXPECT_EQ (panel.getKeyLabel().getBounds(), juce::Rectangle<int> (10, 117, 155, 20));
    EXPECT_EQ (panel.getMajorButton().getBounds(), juce::Rectangle<int> (23, 220, 57, 30));
    EXPECT_EQ (panel.getMinorButton().getBounds(), juce::Rectangle<int> (91, 220, 60, 30));
    // The x positions are gathered by colour in the order of the key items, so the comparison also
    // checks that order. White keys are 15 px apart; a black key starts 11 px after the left edge
    // of a white one, for example 33 + 11 = 44, and none starts at 74.
    juce::Array<int> whites, blacks;
    for (auto& key : panel.getKeyItems())
    {
        EXPECT_EQ (key->getY(), 152);
        (key->isBlack() ? blacks : whites).add (key->getX());
        EXPECT_EQ (key->getHeight(), key->isBlack() ? 33 : 51);
    }
    EXPECT_EQ (whites, juce::Array<int> ({ 18, 33, 48, 63, 78, 93, 108, 123, 138 }));
    EXPECT_EQ (blacks, juce::Array<int> ({ 44, 59, 89, 104, 119 }));

    // The painted keyboard: a white key white, a disabled key in the grey gradient.
    manager->setUsedKeys ({ "c#", "A" });
    auto image = paintComponent (panel);
    // The patch lies in the white key that starts at x 48. At y 190 it is below the black keys,
    // which end at 152 + 33 = 185, and still inside the white key, which ends at 152 + 51 = 203.
    EXPECT_TRUE (hasColourIn (image, { 50, 190, 6, 6 }, juce::Colour (0xFF343537), 24)); // D: disabled
    EXPECT_FALSE (panel.findKey ("D")->isEnabled());
    EXPECT_TRUE (panel.findKey ("C#")->isEnabled());
    EXPECT_TRUE (panel.findKey ("A")->isEnabled());
    EXPECT_FALSE (panel.getKeyItems().getFirst()->isEnabled());

    // Picking a key, clicking it again clears it; the current key matches exactly.
    clickCentre (*panel.findKey ("A"));
    EXPECT_EQ (manager->getKey(), "A");
    EXPECT_TRUE (panel.findKey ("A")->getToggleState());
    clickCentre (*panel.findKey ("A"));
    EXPECT_EQ (manager->getKey(), "");
    EXPECT_FALSE (panel.findKey ("A")->getToggleState());
    // The chosen key has to match in case too, so "c#" leaves the C# button off.
    manager->setKey ("c#");
    panel.updateKeyItems();
    EXPECT_FALSE (panel.findKey ("C#")->getToggleState());
    // No key is in use now, yet the chosen D stays enabled. It has to, because a second click is
    // what clears a choice and a disabled button takes no clicks.
    manager->setUsedKeys ({});
    manager->setKey ("D");
    panel.updateKeyItems();
    for (auto& key : panel.getKeyItems())
        EXPECT_EQ (key->isEnabled(), key->getKeyName() == "D") << key->getKeyName();
    log.changes = 0;

    // "Minor" turns "Major" off and changes no filter.
    clickCentre (panel.getMajorButton());
    clickCentre (panel.getMinorButton());
    EXPECT_TRUE (panel.getMinorButton().getToggleState());
    EXPECT_FALSE (panel.getMajorButton().getToggleState());
    EXPECT_EQ (log.changes, 0);

    // A click on "Fix" or "Range" resets the knobs, tells and saves the mode.
    clickCentre (panel.getFixButton());
    EXPECT_TRUE (interval->isFixMode());
    EXPECT_EQ (settings->getIntValue ("RangeFixFilter"), 1);
    // At least one notification is asked for, not an exact number, because the click changes both
    // the mode and the knobs.
    EXPECT_GE (log.changes, 1);
    clickCentre (panel.getRangeButton());
    // The second click lands on a button that is already on. It must keep range mode and the full
    // range of 40 to 300 rather than switch the mode off.
    clickCentre (panel.getRangeButton());
    EXPECT_FALSE (interval->isFixMode());
    EXPECT_EQ (interval->getIntervalBar()->getLeftValue(), 40);
    EXPECT_EQ (interval->getIntervalBar()->getRightValue(), 300);
    EXPECT_EQ (settings->getIntValue ("RangeFixFilter"), 0);

    // The close button hides the box; deleting it leaves nothing registered and gives the bar back.
    clickCentre (panel.getCloseButton());
    runMessageLoopFor (20);
    EXPECT_FALSE (box->isVisible());
    // Counted after the box is hidden but before it is deleted: hiding keeps the panel registered,
    // and the count has to drop by one on deletion.
    const auto listeners = manager->getNumListeners();
    box.reset();
    EXPECT_EQ (manager->getNumListeners(), listeners - 1);
    EXPECT_EQ (interval->getParentComponent(), nullptr);
    // Sends a notification after the panel's death; a registration left behind would be called
    // here.
    manager->setUsedKeys ({ "A" });
}

TEST_F (TagFilterPanelsTest, ThemeSwitchRecoloursAnOpenPanel)
{
    makeManager();
    model (Category::Mood).select ("Dark");
    auto box = showInBox (std::make_unique<VTSplittedTagsPanel> ("Mood", &model (Category::Mood), false, nullptr));
    auto& panel = dynamic_cast<VTSplittedTagsPanel&> (*box->getContent());
    auto* ui = UIModel::VTUIModel::getInstance();
    // Two kinds in turn, so at least one round is a real switch whichever theme was on at the
    // start. The panel stays open throughout and is not rebuilt by the test.
    for (int kind : { 1, 0 })
    {
        ui->setAppColourTheme (kind);
        const auto& theme = *ui->getAppColourTheme();
        EXPECT_EQ (panel.getFilterSection().getTitle().findColour (juce::Label::textColourId),
                   theme.getFilterPanelFontColourOff());
        EXPECT_EQ (panel.getFilterSection().getListBox().getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   theme.getFilterSectionScrollbarThumbColour());
        auto* view = panel.getActiveTags().getTagsView();
        EXPECT_EQ (view->getItemBackgroundColour (false), theme.getFilterPanelItemBackgroundColour());
        auto* chip = view->getTagChip (0);
        ASSERT_NE (chip, nullptr);
        // The chip is painted as well as asked for its colours, since its text could still be
        // drawn in the old one. The outer 4 px are left out of the search.
        const auto image = paintComponent (*chip);
        EXPECT_TRUE (hasColourIn (image, image.getBounds().reduced (4), theme.getFilterPanelFontColourOff(), 40)) << kind;
    }
}

TEST_F (TagFilterPanelsTest, PanelsOnTheEmulatorsTagsAndTheirScreens)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    TagFiltersPage page;
    page.setBounds (0, 0, 1000, 720);
    page.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    page.setVisible (true);
    // The tags arrive while messages run, and the picks below need rows 0 to 2 of this list to
    // exist.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return page.getListModel (1).getNumRows() > 5; }));

    // Type with a chip.
    page.getListModel (0).setSelected (0, true);
    page.openPanel (0);
    ASSERT_NE (page.getOpenBox(), nullptr);
    EXPECT_EQ (renderScreens (*page.getOpenBox(), "Tag-panel-Type").size(), 2);

    // Mood with chips, scrolled.
    page.getListModel (1).setSelected (0, true);
    page.getListModel (1).setSelected (2, true);
    page.openPanel (1);
    auto& mood = dynamic_cast<VTSplittedTagsPanel&> (*page.getOpenBox()->getContent());
    // Scrolling to the last row puts the list's lower end into the picture, with the two chips
    // still shown.
    mood.getFilterSection().getListBox().scrollToEnsureRowIsOnscreen (page.getListModel (1).getNumRows() - 1);
    EXPECT_TRUE (mood.isActiveTagsShown());
    EXPECT_EQ (renderScreens (*page.getOpenBox(), "Tag-panel-Mood").size(), 2);

    // Tempo & Key in both modes: the page's tempo bar moves into the panel and comes back.
    page.getManager().setUsedKeys ({ "A", "C", "D#" });
    page.getManager().setKey ("A");
    page.openPanel (3);
    auto& tempo = dynamic_cast<VTTempoAndKeyPanel&> (*page.getOpenBox()->getContent());
    EXPECT_EQ (page.getTempoPanel().getParentComponent(), &tempo);
    EXPECT_EQ (renderScreens (*page.getOpenBox(), "Tag-panel-Tempo-range").size(), 2);
    // Calling the handler directly runs its action but does not flip the button as a real click
    // would. The state is set by hand, without a notification so that the handler does not run a
    // second time.
    tempo.buttonClicked (&tempo.getFixButton());
    tempo.getFixButton().setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (renderScreens (*page.getOpenBox(), "Tag-panel-Tempo-fix").size(), 2);
    tempo.buttonClicked (&tempo.getRangeButton());
    page.closePanel();
    // Here the bar had a parent before the panel opened, so closing must return it to the page;
    // without a page, as in the layout test, it ends with no parent.
    EXPECT_EQ (page.getTempoPanel().getParentComponent(), &page);

    // A button of the page opens its panel; Escape / outside click dismissal ends with the box deleted.
    clickCentre (page.getPanelButton (2));
    ASSERT_NE (page.getOpenBox(), nullptr);
    // Hiding the box stands in for a dismissal. The page deletes it later, from the message loop,
    // so the pointer is asked for afresh each time and not kept.
    page.getOpenBox()->setVisible (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return page.getOpenBox() == nullptr; }));
    page.removeFromDesktop();
}

TEST_F (TagFilterPanelsTest, AnOpenPanelFollowsATagListThatShrinks)
{
    makeManager();
    model (Category::Mood).select ("Dark");
    model (Category::Mood).select ("Calm");
    auto box = showInBox (std::make_unique<VTSplittedTagsPanel> ("Mood", &model (Category::Mood), false, nullptr));
    auto& panel = dynamic_cast<VTSplittedTagsPanel&> (*box->getContent());
    EXPECT_EQ (panel.getFilterSectionHeight(), 3 * 30 + 51);
    EXPECT_EQ (panel.getActiveTags().getTagsView()->getNumTagChips(), 2);

    // The service answers with fewer tags: a selected one and another go.
    juce::Array<std::shared_ptr<VTMediaLibTag>> gone;
    for (auto& tag : tags->m_items)
        if (tag->value == "Dark" || tag->value == "Happy")
            gone.add (tag);
    for (auto& tag : gone)
        removeTag (*tags, tag);
    // Of Dark, Happy and Calm only Calm is left: one row of 30 px plus the fixed 51. The open
    // panel reaches this height without being reopened.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getFilterSectionHeight() == 30 + 51; }));
    deliverPosted();
    EXPECT_EQ (panel.getFilterSection().getListBox().getModel()->getNumRows(), 1);
    EXPECT_EQ (valuesOf (model (Category::Mood).getSelectedTags()), juce::StringArray ({ "Calm" }));
    EXPECT_EQ (valuesOf (panel.getActiveTags().getTags()), juce::StringArray ({ "Calm" }));
    // The panel's lower edge, measured in the box's coordinates, must lie within the box, so the
    // two have shrunk together.
    EXPECT_TRUE (box->getLocalArea (&panel, panel.getLocalBounds()).getBottom() <= box->getHeight());

    // Signed out: no tags at all.
    {
        // The rows are changed under the list's lock, and the inner scope gives it back before the
        // listeners are told.
        const juce::ScopedLock sl (tags->getLock());
        tags->m_items.clear();
    }
    tags->notifyModelChanged (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getFilterSectionHeight() == 51; }));
    EXPECT_TRUE (model (Category::Mood).getSelectedTags().isEmpty());
    EXPECT_FALSE (panel.isActiveTagsShown());
    // The same 51 + 76 as a panel opened on an empty list: neither rows nor chips leave any height
    // behind.
    EXPECT_EQ (panel.getHeight(), 127);
    const auto image = paintComponent (*box);
    EXPECT_FALSE (image.isNull());
}
