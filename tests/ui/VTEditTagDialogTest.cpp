// The "Manage tags" dialog and its delete tags list, signed in against the service emulator: tags typed in the
// fields are made on the service in the background, the user's own tags are listed three to a row and deleted
// by their close buttons, and a deletion the service refuses brings its cell back with a message.
#include "ui/dialogs/VTEditTagDialog.h"
#include "../library/ManagerTestFixture.h"
#include "library/MediaLibManager.h"
#include "model/VTUser.h"
#include "support/FakeNotificationServer.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTDeleteTagsComponent.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"
#include "ui/support/TagsSupport.h"

#include <sqlite3.h>

using namespace vt::test;

namespace edittags_test
{
class ManageTagsTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        demo = std::make_unique<SignedInDemo>();
        ASSERT_TRUE (demo->isSignedIn());
        token = demo->service().signIn();
        window = std::make_unique<DialogWindow>();
        userId = VTUser::getSignedInUser()->id.load();
    }

    void TearDown() override
    {
        list.reset();
        window.reset();
        demo.reset();
        editTags.reset();
        DrawingTest::TearDown();
    }

    /** Lets the user make tags on the service (the demo account has no editing rights of its own). */
    void grantEditing()
    {
        sqlite3* db = nullptr;
        const auto path = demo->service().dataFolder().getChildFile ("devservice.sqlite").getFullPathName();
        ASSERT_EQ (sqlite3_open (path.toRawUTF8(), &db), SQLITE_OK);
        sqlite3_busy_timeout (db, 5000);
        EXPECT_EQ (
            sqlite3_exec (db, "UPDATE users SET permissions = 1 WHERE email = 'demo@velkora.example'", nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close (db);
        VTUser::getSignedInUser()->permissions = 1;
        editTags = std::make_unique<EditTagsFlag>();
        editTags->set (true);
    }

    juce::String api (const juce::String& route) const
    {
        return "/" + demo->service().apiUrl().fromFirstOccurrenceOf (demo->service().baseUrl(), false, false) + route;
    }

    /** The tags the emulator lists for the user, as "type:value". */
    juce::StringArray storedTags()
    {
        const auto answer = demo->service().send ("GET", api ("sounds/styles"), {}, { "Authorization: Bearer " + token });
        const auto parsed = juce::JSON::parse (answer.body);
        juce::StringArray found;
        if (auto* results = parsed["results"].getArray())
            for (auto& tag : *results)
                found.add (tag["type"].toString() + ":" + tag["value"].toString());
        return found;
    }

    /** The manager's own tags of the user, by value. */
    juce::StringArray ownTagsInModel()
    {
        juce::StringArray values;
        auto model = demo->manager().m_tagsModel;
        const juce::ScopedLock sl (model->getLock());
        for (auto& tag : model->m_items)
            if (tag != nullptr && tag->user_id == userId)
                values.add (tag->value);
        return values;
    }

    /** The delete list at its place in the dialog, on the window. */
    void makeList()
    {
        list = std::make_unique<VTDeleteTagsComponent>();
        window->top.addAndMakeVisible (*list);
        list->setBounds (74, 320, 280, 140);
        runMessageLoopFor (20);
    }

    juce::StringArray cellValues()
    {
        juce::StringArray values;
        for (int i = 0; i < list->getNumTags(); ++i)
        {
            const auto& tag = list->getViewPanel().m_tags.getReference (i);
            if (auto* cell = list->getCell (i))
            {
                EXPECT_EQ (cell->getTag(), tag) << i;
            }
            values.add (tag->value);
        }
        return values;
    }

    juce::Point<int> inWindow (juce::Component& c, juce::Point<int> local) { return window->top.getLocalPoint (&c, local); }

    /** Replaces the user's own tags in the manager's list by new ones (made here, not on the service). */
    juce::Array<std::shared_ptr<VTMediaLibTag>> replaceOwnTags (const juce::StringArray& names)
    {
        auto model = demo->manager().m_tagsModel;
        juce::Array<std::shared_ptr<VTMediaLibTag>> own, made;
        {
            const juce::ScopedLock sl (model->getLock());
            for (auto& tag : model->m_items)
                if (tag != nullptr && tag->user_id == userId)
                    own.add (tag);
        }
        for (auto& tag : own)
            removeTag (*model, tag);
        removed.addArray (own);
        for (int i = 0; i < names.size(); ++i)
        {
            auto tag = makeTag (90000 + i, 1, names[i]);
            tag->user_id = userId;
            made.add (tag);
        }
        addTags (*model, made);
        deliverPosted();
        return made;
    }

    std::unique_ptr<SignedInDemo> demo;
    std::unique_ptr<EditTagsFlag> editTags;
    juce::String token;
    std::unique_ptr<DialogWindow> window;
    std::unique_ptr<VTDeleteTagsComponent> list;
    juce::Array<std::shared_ptr<VTMediaLibTag>> removed;
    int userId = 0;
};

TEST_F (ManageTagsTest, TheDeleteListShowsOnlyTheUsersTagsThreeToARow)
{
    makeList();
    const auto own = ownTagsInModel();
    ASSERT_FALSE (own.isEmpty());
    EXPECT_EQ (cellValues(), own) << "the user's own tags, in the list's order; other users' tags are not shown";

    struct Case
    {
        int count, height;
    };
    for (auto c : { Case { 0, 0 }, Case { 1, 28 }, Case { 3, 28 }, Case { 4, 56 }, Case { 7, 84 } })
    {
        SCOPED_TRACE (c.count);
        juce::StringArray names;
        for (int i = 0; i < c.count; ++i)
            names.add ("tag" + juce::String (i));
        replaceOwnTags (names);
        EXPECT_EQ (list->getNumCells(), c.count);
        EXPECT_EQ (list->getContentHeight(), c.height);
        EXPECT_EQ (list->getViewPanel().getHeight(), c.height);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ (list->getCell (i)->getBounds(), juce::Rectangle<int> ((i % 3) * 90, (i / 3) * 28, 90, 28)) << i;
    }

    // A rebuild leaves the list at its end.
    juce::StringArray many;
    for (int i = 0; i < 21; ++i)
        many.add ("t" + juce::String (i));
    replaceOwnTags (many);
    EXPECT_EQ (list->getContentHeight(), 196);
    EXPECT_EQ (list->getViewPositionY(), 196 - 140);
    EXPECT_TRUE (list->getVerticalScrollBar().isVisible());
    EXPECT_FALSE (list->getHorizontalScrollBar().isVisible());

    // Only the rows in view (and one either side) have cells; scrolling back binds them to the first tags.
    EXPECT_EQ (list->getNumTags(), 21);
    EXPECT_LT (list->getNumCells(), 21);
    EXPECT_EQ (list->getCell (0), nullptr);
    ASSERT_NE (list->getCell (20), nullptr);
    EXPECT_EQ (list->getCell (20)->getTag()->value, "t20");
    EXPECT_EQ (list->getCell (20)->getBounds().getPosition(), juce::Point<int> (180, 168));
    list->setViewPosition (0, 0);
    ASSERT_NE (list->getCell (0), nullptr);
    EXPECT_EQ (list->getCell (0)->getTag()->value, "t0");
    EXPECT_EQ (list->getCell (0)->getCloseButton().getName(), "t0_closeButton");
}

TEST_F (ManageTagsTest, ACloseButtonDeletesAtOnceAndARefusalBringsTheCellBack)
{
    makeList();
    auto tags = replaceOwnTags ({ "rock", "jazz", "funk", "soul", "blues" });
    juce::Array<std::shared_ptr<VTMediaLibTag>> asked;
    list->setDeleter ([&] (std::shared_ptr<VTMediaLibTag> tag, std::function<void (bool)>) { asked.add (tag); });

    auto* rock = list->getCell (0);
    EXPECT_EQ (rock->getCloseButton().getName(), "rock_closeButton");

    // Hovering: the cell, then its button, keep it highlighted; leaving both ends it.
    window->mouse (inWindow (*rock, { 20, 14 }), {});
    EXPECT_TRUE (rock->isHighlighted());
    window->mouse (inWindow (rock->getCloseButton(), rock->getCloseButton().getLocalBounds().getCentre()), {});
    EXPECT_TRUE (rock->isHighlighted());
    window->mouse ({ 5, 5 }, {});
    EXPECT_FALSE (rock->isHighlighted());

    // The second of five: one click, no question; the later cells move up at once.
    auto* jazz = list->getCell (1);
    window->click (inWindow (jazz->getCloseButton(), jazz->getCloseButton().getLocalBounds().getCentre()));
    ASSERT_EQ (asked.size(), 1);
    EXPECT_EQ (asked[0], tags[1]);
    EXPECT_EQ (cellValues(), juce::StringArray ({ "rock", "funk", "soul", "blues" }));
    EXPECT_EQ (list->getCell (1)->getBounds().getPosition(), juce::Point<int> (90, 0));
    EXPECT_EQ (list->getCell (3)->getBounds().getPosition(), juce::Point<int> (0, 28));
}

TEST_F (ManageTagsTest, TheServiceDeletesTheTagOrRefusesAndTheUserIsTold)
{
    makeList();
    juce::StringArray told;
    list->onDeleteFailed = [&] (const juce::String& message) { told.add (message); };
    const auto first = cellValues()[0];
    ASSERT_TRUE (storedTags().joinIntoString ("|").contains (first));

    for (const char* kind : { "status", "not_json" })
    {
        SCOPED_TRACE (kind);
        demo->service().injectFault (faultRule (
            api ("sounds/styles/*"), kind, juce::String (kind) == "status" ? juce::var (500) : juce::var (true), 1, "DELETE"));
        auto* cell = list->getCell (0);
        window->click (inWindow (cell->getCloseButton(), cell->getCloseButton().getLocalBounds().getCentre()));
        EXPECT_FALSE (cellValues().contains (first));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return told.size() > 0; }, 10000));
        EXPECT_TRUE (cellValues().contains (first)) << "the cell is back";
        EXPECT_EQ (told.joinIntoString (""), VTDeleteTagsComponent::failureMessage (first));
        EXPECT_TRUE (ownTagsInModel().contains (first));
        told.clear();
        demo->service().clearFaults();
    }

    // Accepted: the cell goes and stays gone, the tag leaves the service and the manager.
    auto* cell = list->getCell (0);
    window->click (inWindow (cell->getCloseButton(), cell->getCloseButton().getLocalBounds().getCentre()));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !ownTagsInModel().contains (first); }, 10000));
    runMessageLoopFor (50);
    EXPECT_FALSE (cellValues().contains (first));
    EXPECT_TRUE (told.isEmpty());
    EXPECT_FALSE (storedTags().joinIntoString ("|").contains (first));
}

TEST_F (ManageTagsTest, TypedTagsAreMadeInTheBackgroundAndDoneCloses)
{
    FakeNotificationServer notifications;
    ASSERT_TRUE (notifications.isRunning());

    grantEditing();
    auto* dialog = new VTEditTagDialog();
    open (window->host, dialog);
    DialogWindow::waitForAnimations();
    auto& content = dialog->getContent();

    // Where the parts sit, in the content's coordinates (the window's 1-pixel border around it).
    EXPECT_EQ (content.getWidth(), 370);
    EXPECT_EQ (content.getHeight(), 546);
    EXPECT_EQ (content.getHeaderLabel().getX(), 85);
    EXPECT_EQ (content.getDescriptionLabel().getX(), 51);
    EXPECT_EQ (content.getDoneButton().getX(), 122);
    EXPECT_EQ (content.getGenreLabel().getParentComponent(), nullptr) << "painted by the content";
    EXPECT_EQ (content.getDeleteTagsList().getBounds(), juce::Rectangle<int> (74, 320, 280, 140));

    // "rock, jazz" and Return: the service makes the tag and holds its answer until the test lets it go; meanwhile
    // the field empties and the message loop keeps turning.
    demo->service().injectFault (faultRule (api ("sounds/styles"), "answer_held", true, 1, "POST"));
    auto& genres = content.getGenresTextEditor();
    genres.grabKeyboardFocus();
    genres.setText ("rock, jazz", false);
    EXPECT_TRUE (genres.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    int turns = 0;
    juce::Timer::callAfterDelay (100, [&] { ++turns; });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return genres.isEmpty() && turns == 1 && storedTags().contains ("1:rock"); }, 15000))
        << "emptied, and the message loop turning, while the service holds its answer";
    EXPECT_FALSE (ownTagsInModel().contains ("rock")) << "the service's answer is still held";
    demo->service().releaseHeldAnswers();
    EXPECT_TRUE (storedTags().contains ("1:Jazz")) << "jazz is the catalogue's own Jazz, not made again";
    EXPECT_FALSE (storedTags().contains ("1:jazz"));
    EXPECT_TRUE (runMessageLoopUntil (
        [&] { return notifications.hasReceived ("New tags", "You have successfully added new tags"); }, 5000));
    EXPECT_EQ (window->host.getNumDialogs(), 1) << "the dialog stays open";
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        { return content.getDeleteTagsList().getNumCells() == ownTagsInModel().size() && ownTagsInModel().contains ("rock"); },
        5000));

    // DONE with mood and type texts: both kinds are made and the dialog closes at once.
    content.getMoodTextEditor().setText ("mellow", false);
    content.getTypeTextEditor().setText ("  , kazoo\t,", false);
    window->click (window->top.getLocalPoint (&content.getDoneButton(), content.getDoneButton().getLocalBounds().getCentre()));
    EXPECT_EQ (window->host.getNumDialogs(), 0);
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return storedTags().contains ("2:mellow") && storedTags().contains ("4:kazoo"); }, 15000));
}

TEST_F (ManageTagsTest, CreationSkipsBlanksAndKnownNamesAndRefusesOverlongOnes)
{
    grantEditing();
    auto& manager = demo->manager();
    struct Case
    {
        const char* name;
        juce::String genres;
        int made;
    };
    const juce::String longName = juce::String::repeatedString ("x", 500);
    for (auto c : { Case { "commas and blanks", " , ,, ", 0 }, Case { "a known name", "Funk", 0 },
                    Case { "control characters", juce::String ("zq") + juce::String::charToString (7) + "ux\t", 1 },
                    Case { "far too long", longName, 0 } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (manager.createMultipleTags (c.genres, {}, {}), c.made);
    }
    EXPECT_TRUE (storedTags().contains ("1:zqux"));
    EXPECT_FALSE (storedTags().joinIntoString ("|").contains ("xxxxxxxxxx"));
}

TEST_F (ManageTagsTest, ScreensOfManageTagsWithTheUsersTags)
{
    replaceOwnTags ({ "Bedroom Pop", "Tape Warmth", "rock", "Late Night", "dusty" });
    auto* dialog = new VTEditTagDialog();
    open (window->host, dialog);
    DialogWindow::waitForAnimations();
    dialog->getContent().getMoodTextEditor().setText ("mellow, airy", false);
    runMessageLoopFor (50);
    const auto files = renderScreens (window->top, "manage-tags");
    ASSERT_EQ (files.size(), 2);

    // The dialog's own background by day and by night, just inside its left edge halfway down.
    const auto area = window->top.getLocalArea (&dialog->getContent(), dialog->getContent().getLocalBounds());
    juce::String why;
    EXPECT_TRUE (screensShowThemeColourAt (
        files, { area.getX() + 3, area.getCentreY() },
        [] (const UIModel::VTAppColourTheme& t) { return t.getModalWindowBackgroundColour(); }, why))
        << why;
}
} // namespace edittags_test
