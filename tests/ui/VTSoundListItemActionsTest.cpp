// What a sound row does under the pointer, in a list on the desktop against the demo account's library on the
// service emulator: the delayed preview of a title click, the download of a double click, the row's buttons
// acting on the selection, opening an item's pack or folder, the size tooltip, progress notifications, and the
// creator's profile card in the window's dialog holder.
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "model/VTUser.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTUserProfileDialog.h"
#include "ui/packs/VTSoundListItem.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/MediaListSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace
{
using vt::test::DemoList;
using vt::test::ListWindow;
using vt::test::runMessageLoopFor;
using vt::test::runMessageLoopUntil;

// Notes which callbacks the list makes, in call order, as raw pointers to items owned elsewhere. A
// test declares its recorder after the window, so the recorder is destroyed before the list; that
// is why it is removed as a listener at the test's end.
struct RowRecorder : VTMediaItemsListBox::Listener
{
    void playSoundClicked (VTMediaLibFile* item, AudioPlayList*, bool) override
    {
        played.add (item);
        // Read from the same millisecond clock as the test's click time, so the two can be
        // subtracted.
        playedAt = juce::Time::getMillisecondCounterHiRes();
    }
    void openFolderClicked (VTMediaLibFile* folder) override { folders.add (folder); }
    void openPackClicked (const SoundPackId& pack) override { packs.add (pack); }

    juce::Array<VTMediaLibFile*> played, folders;
    juce::Array<SoundPackId> packs;
    double playedAt = 0;
};

struct VTSoundListItemActionsTest : vt::test::DrawingTest
{
    // Looking up where an item lies on disk brings the folders' singleton into being; deleting it
    // before the base class tears down keeps it from reaching the next test.
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

// Null when the row has no component or one of another type. Most callers dereference the result
// unchecked, so they must ask for rows that are on screen.
VTSoundListItem* rowAt (VTMediaItemsListBox& list, int row)
{
    return dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (row));
}

/** A point of a row's child, in the list's coordinates. */
juce::Point<int> centreOf (VTMediaItemsListBox& list, juce::Component& child)
{
    // A component's bounds are relative to its parent, so the conversion starts from the child's
    // parent, not from the child.
    return list.getLocalPoint (child.getParentComponent(), child.getBounds().getCentre());
}

/** Two clicks close enough in time and place to make a double click. */
void doubleClick (ListWindow& window, juce::Point<int> at, int keys = 0)
{
    // The point comes in list coordinates, but send takes window coordinates.
    const auto p = window.getLocalPoint (&window.list, at);
    const auto mods = juce::ModifierKeys (keys);
    // A bare move to the spot, then press, release, press, release; the key modifiers are held
    // throughout and the left button is added for the two presses.
    window.send (p, mods);
    window.send (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
    window.send (p, mods);
    window.send (p, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
    window.send (p, mods);
    // Moves the window's clock on by a second so that a following click is not counted as part of
    // this double click.
    window.time += 1000;
}
} // namespace

TEST_F (VTSoundListItemActionsTest, TitleClicksPreviewLaterDoubleClicksDownloadAndTheRowsButtonsActOnTheSelection)
{
    // Declared before the window and the list's data, so it is destroyed after them.
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    ListWindow window (10);
    DemoList demoList (window);
    ASSERT_TRUE (demoList.loaded);
    auto& list = window.list;
    RowRecorder recorder;
    list.addListener (&recorder);

    // Sounds not on disk, on screen.
    juce::Array<int> sounds;
    // Stops at the first ten rows because the row numbers found here go to rowAt, which needs a
    // component on screen. Folders, local items and items whose file already exists are passed
    // over, since they could not show a download starting.
    for (int row = 0; row < juce::jmin (10, demoList.proxy->size()); ++row)
        if (auto* item = demoList.proxy->getDataPointer (row);
            item != nullptr && !item->m_isFolder && !item->m_local && !item->getItemAsFile().existsAsFile())
            sounds.add (row);
    // Four different rows are needed: 0 for the preview, 1 for the click past the title and the
    // download, 2 and 3 for the selection.
    ASSERT_GE (sounds.size(), 4);

    // Rows are 47 pixels high and 23 is the middle of one, so row 2 is clicked at y = 2 * 47 + 23
    // = 117. This holds while the list is not scrolled.
    const auto titleOf = [&] (int row) { return juce::Point<int> (rowAt (list, row)->getTitleX() + 20, row * 47 + 23); };
    const auto downloadState = [&] (int row) { return rowAt (list, row)->m_downloadComponent->getDownloadState(); };

    // One click on the title: the preview starts about 400 ms later (when it started is checked, not whether it
    // had after some time, which a loop slowed by a sanitizer overruns).
    const auto clicked = juce::Time::getMillisecondCounterHiRes();
    window.click (titleOf (sounds[0]));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !recorder.played.isEmpty(); }, 3000));
    // The bound sits 50 ms under the nominal delay to allow for timer and clock granularity.
    EXPECT_GE (recorder.playedAt - clicked, 350.0);
    EXPECT_EQ (recorder.played, juce::Array<VTMediaLibFile*> ({ demoList.proxy->getDataPointer (sounds[0]) }));

    // 150 pixels right of the title's start: nothing.
    recorder.played.clear();
    // The title's click range ends 100 pixels after its start (getTitleRightX), so 150 is outside
    // it and the 20 of titleOf is inside.
    window.click ({ rowAt (list, sounds[1])->getTitleX() + 150, sounds[1] * 47 + 23 });
    // Longer than the preview delay, so a preview that had been started would have arrived by the
    // check.
    runMessageLoopFor (600);
    EXPECT_TRUE (recorder.played.isEmpty());

    // A double click on the title downloads and never previews.
    EXPECT_EQ (downloadState (sounds[1]), VTSoundItemDownloadComponent::NOT_DOWNLOADED);
    doubleClick (window, titleOf (sounds[1]));
    // Checked before the message loop runs again, so the download must start within the click
    // itself. Any state but the first will do, as the transfer may already have moved on.
    EXPECT_NE (downloadState (sounds[1]), VTSoundItemDownloadComponent::NOT_DOWNLOADED);
    // The first click of the pair could have started a preview on its own; waiting past the delay
    // shows that the second one cancelled it.
    runMessageLoopFor (600);
    EXPECT_TRUE (recorder.played.isEmpty());

    // With Ctrl held, or on a control of the row's own, a double click downloads nothing through the row.
    doubleClick (window, titleOf (sounds[2]), juce::ModifierKeys::commandModifier);
    runMessageLoopFor (50);
    EXPECT_EQ (downloadState (sounds[2]), VTSoundItemDownloadComponent::NOT_DOWNLOADED);
    int menus = 0;
    // Takes the place of showing the menu, which would wait for a choice; 0 is the popup menu
    // result for nothing chosen.
    list.m_runMenu = [&] (VTMediaFileContextMenu&, const VTPopupMenu::Options&)
    {
        ++menus;
        return 0;
    };
    doubleClick (window, centreOf (list, *rowAt (list, sounds[2])->m_addToButton));
    runMessageLoopFor (50);
    EXPECT_EQ (downloadState (sounds[2]), VTSoundItemDownloadComponent::NOT_DOWNLOADED);
    // A double click is two clicks on the button, so one or two menus are both accepted.
    EXPECT_GE (menus, 1);

    // Favourite on a selected row toggles every selected item; on an unselected row only its own.
    auto* a = demoList.proxy->getDataPointer (sounds[2]);
    auto* b = demoList.proxy->getDataPointer (sounds[3]);
    auto* c = demoList.proxy->getDataPointer (sounds[0]);
    // The plain click selects the first row alone and the Ctrl click adds the second, leaving c's
    // row outside the selection as the control.
    window.click (window.plainSpot (sounds[2]));
    window.click (window.plainSpot (sounds[3]), juce::ModifierKeys::commandModifier);
    const auto before = std::make_tuple ((bool)a->m_favourite, (bool)b->m_favourite, (bool)c->m_favourite);
    rowAt (list, sounds[3])->m_favoriteButton->triggerClick();
    // triggerClick posts the click as a message, so nothing has toggled until the loop runs.
    runMessageLoopFor (30);
    EXPECT_EQ (std::make_tuple ((bool)a->m_favourite, (bool)b->m_favourite, (bool)c->m_favourite),
               std::make_tuple (!std::get<0> (before), !std::get<1> (before), std::get<2> (before)));
    rowAt (list, sounds[0])->m_favoriteButton->triggerClick();
    runMessageLoopFor (30);
    // Still compared with the values from before the first click: a and b stay flipped once, and c
    // has now flipped too.
    EXPECT_EQ (std::make_tuple ((bool)a->m_favourite, (bool)b->m_favourite, (bool)c->m_favourite),
               std::make_tuple (!std::get<0> (before), !std::get<1> (before), !std::get<2> (before)));

    // Add-to on an unselected row selects it alone, then opens the menu for it under the button.
    juce::Array<VTMediaLibFile*> menuItems;
    VTPopupMenu::Options shownWith;
    list.m_runMenu = [&] (VTMediaFileContextMenu&, const VTPopupMenu::Options& options)
    {
        // Read at the moment the menu opens, which proves that the selection changed first and not
        // afterwards.
        menuItems = list.getSelectedData();
        shownWith = options;
        return 0;
    };
    auto& addTo = *rowAt (list, sounds[0])->m_addToButton;
    addTo.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (menuItems, juce::Array<VTMediaLibFile*> ({ c }));
    EXPECT_EQ (window.selected(), juce::Array<int> ({ sounds[0] }));
    EXPECT_EQ (shownWith.targetArea, addTo.getScreenBounds());
    list.removeListener (&recorder);
}

TEST_F (VTSoundListItemActionsTest, ArtworkAndFolderTitleOpenThePackAndTheFolder)
{
    // The model holds plain pointers, so the items' owner is declared before the window and
    // outlives the rows that show them.
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    auto model = std::make_shared<MediaLibListModel>();
    // The returned pointer stays valid as the vector grows, because only the unique_ptrs move, not
    // the items.
    const auto add = [&] (const juce::String& title)
    {
        owned.push_back (std::make_unique<VTMediaLibFile>());
        owned.back()->m_title = title;
        owned.back()->m_local = true;
        model->m_items.add (owned.back().get());
        return owned.back().get();
    };
    auto* inPack = add ("In a pack");
    // The pack and collection ids differ, so the expected list below also catches one being taken
    // for the other.
    inPack->m_packId = 31;
    auto* inCollection = add ("In a collection");
    inCollection->m_collectionId = 41;
    add ("Loose");
    auto* folder = add ("Folder");
    folder->m_isFolder = true;

    ListWindow window;
    auto& list = window.list;
    list.m_mediaCategory = 1; // the artwork column shows
    list.setMediaItemsModel (model, nullptr);
    runMessageLoopFor (30);
    RowRecorder recorder;
    list.addListener (&recorder);

    // The third row has neither a pack nor a collection, so its click must add nothing to the two
    // expected entries.
    for (int row = 0; row < 3; ++row)
        window.click (centreOf (list, *rowAt (list, row)->m_thumbnailImage));
    EXPECT_EQ (recorder.packs,
               juce::Array<SoundPackId> ({ SoundPackId { 31, PackType::Pack }, SoundPackId { 41, PackType::Collection } }));

    // The folder's title opens it; a sound's title does not, nor does the folder's row right of the title.
    window.click ({ rowAt (list, 3)->getTitleX() + 10, 3 * 47 + 23 });
    window.click ({ rowAt (list, 2)->getTitleX() + 10, 2 * 47 + 23 });
    window.click ({ 880, 3 * 47 + 23 });
    EXPECT_EQ (recorder.folders, juce::Array<VTMediaLibFile*> ({ folder }));
    list.removeListener (&recorder);
}

TEST_F (VTSoundListItemActionsTest, ARightClickOnATitleOpensTheMenuAndPreviewsNothing)
{
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    auto model = std::make_shared<MediaLibListModel>();
    for (const auto* title : { "First", "Second" })
    {
        owned.push_back (std::make_unique<VTMediaLibFile>());
        owned.back()->m_title = title;
        owned.back()->m_local = true;
        model->m_items.add (owned.back().get());
    }

    ListWindow window;
    auto& list = window.list;
    list.setMediaItemsModel (model, nullptr);
    runMessageLoopFor (30);
    RowRecorder recorder;
    list.addListener (&recorder);
    juce::Array<VTMediaLibFile*> menuItems;
    // Appends instead of replacing, so a second menu would show up as a longer list, such as
    // "Second,First".
    list.m_runMenu = [&] (VTMediaFileContextMenu&, const VTPopupMenu::Options&)
    {
        menuItems.addArray (list.getSelectedData());
        return 0;
    };
    const auto titleOf = [&] (int row) { return juce::Point<int> (rowAt (list, row)->getTitleX() + 20, row * 47 + 23); };
    // Compares titles instead of pointers, so a failure message names the sounds.
    const auto titles = [] (const juce::Array<VTMediaLibFile*>& items)
    {
        juce::StringArray names;
        for (auto* item : items)
            names.add (item->m_title);
        return names.joinIntoString (",");
    };

    // The right click's preview, had it been started, would come before the left click's, which starts later.
    window.click (titleOf (1), 0, true);
    // No loop has run since the click: the row is selected and the menu opened inside the click's
    // own handling.
    EXPECT_EQ (titles (menuItems), "Second");
    window.click (titleOf (0));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !recorder.played.isEmpty(); }, 3000));
    EXPECT_EQ (titles (recorder.played), "First");
    EXPECT_EQ (titles (menuItems), "Second") << "a left click opens no menu";
    list.removeListener (&recorder);
}

TEST_F (VTSoundListItemActionsTest, TheSizeTooltipShowsWhileSomeComponentsAreOnDisk)
{
    // 12.5 MB is 13107200 bytes exactly; 3.1 MB is 3250585.6, which the cast cuts to 3250585 and
    // one decimal rounds back to 3.1.
    EXPECT_EQ (VTSoundListItem::sizeTooltipText ((juce::int64) (12.5 * 1024 * 1024), (juce::int64) (3.1 * 1024 * 1024)),
               "12.5 MB (incl 3.1 MB already downloaded)");

    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    auto model = std::make_shared<MediaLibListModel>();
    const auto add = [&] (int componentsOnDisk, bool local)
    {
        owned.push_back (std::make_unique<VTMediaLibFile>());
        // Kept now because owned.back() will be a component once the loop below has run. For the
        // same reason an index into owned is not a row number; rows follow the model.
        auto* item = owned.back().get();
        item->m_title = "Kit";
        item->m_local = local;
        item->m_totalSize = (juce::int64) (12.5 * 1024 * 1024);
        for (int i = 0; i < 2; ++i)
        {
            owned.push_back (std::make_unique<VTMediaLibFile>());
            item->m_components.add (owned.back().get());
        }
        // The count and size are set by hand, as the component items themselves carry no mark of
        // being on disk.
        item->m_localComponentsCount = componentsOnDisk;
        item->m_localComponentsSize = componentsOnDisk == 0 ? 0 : (juce::int64) (3.1 * 1024 * 1024);
        model->m_items.add (item);
    };
    add (1, false); // state 1: some components
    add (2, false); // state 2: all components
    add (0, false); // state 0: nothing on disk
    // It has both components on disk as well, so state 3 here shows that the item's own file takes
    // precedence over state 2.
    add (2, true); // state 3: the item's own file

    ListWindow window;
    auto& list = window.list;
    list.setMediaItemsModel (model, nullptr);
    runMessageLoopFor (30);

    for (int row = 0; row < 4; ++row)
    {
        auto* r = rowAt (list, row);
        ASSERT_NE (r, nullptr);
        ASSERT_TRUE (r->m_sizeLabel->isVisible());
        // No button in the modifiers makes this a plain mouse move, enough to hover over the size.
        window.send (window.getLocalPoint (&list, centreOf (list, *r->m_sizeLabel)), {});
        runMessageLoopFor (200);
        auto& tooltip = r->m_sizeIndicator->getTooltip();
        // Rows 0 and 1 have components on disk but not the item's own file. Row 2 has nothing to
        // report and row 3 is complete.
        const auto shown = row < 2;
        const std::array<int, 4> states { 1, 2, 0, 3 };
        EXPECT_EQ (r->m_sizeIndicator->getLocalState(), states[(size_t)row]) << row;
        EXPECT_EQ (tooltip.isVisible(), shown) << row;
        if (shown)
        {
            EXPECT_EQ (tooltip.text, "12.5 MB (incl 3.1 MB already downloaded)");
            const auto anchor = r->m_sizeIndicator->getScreenBounds();
            EXPECT_EQ (tooltip.getHeight(), 36);
            // Both sides are screen positions: with the indicator's top at 500, the tooltip ends
            // at 498.
            EXPECT_EQ (tooltip.getBottom(), anchor.getY() - 2);
            // One pixel of tolerance covers the halving of odd widths in whole numbers.
            EXPECT_NEAR (tooltip.getBounds().getCentreX(), anchor.getCentreX(), 1);
        }
        // Leaving the size column hides it at once.
        window.send (window.getLocalPoint (&list, juce::Point<int> (300, row * 47 + 23)), {});
        runMessageLoopFor (30);
        EXPECT_FALSE (tooltip.isVisible()) << row;
    }

    // A transfer in progress changes nothing; its end (-1) shows the new size.
    auto* row = rowAt (list, 0);
    auto* item = row->getData();
    const auto shownSize = row->m_sizeLabel->getText();
    // Setting the field tells nobody; the row can learn of it only through the notifications sent
    // below.
    item->m_totalSize = 40 * 1024 * 1024;
    item->setProgress (0.5f, juce::sendNotification);
    EXPECT_EQ (row->m_sizeLabel->getText(), shownSize);
    item->setProgress (-1.0f, juce::sendNotification);
    // Read without running the loop, so the row is updated inside setProgress. A whole number of
    // megabytes is shown without a decimal.
    EXPECT_EQ (row->m_sizeLabel->getText(), "40 MB");
}

TEST_F (VTSoundListItemActionsTest, TheAvatarOpensTheCreatorsCardInTheWindowsHolder)
{
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    auto model = std::make_shared<MediaLibListModel>();
    for (const auto* title : { "Anonymous", "By Ilse" })
    {
        owned.push_back (std::make_unique<VTMediaLibFile>());
        owned.back()->m_title = title;
        owned.back()->m_local = true;
        model->m_items.add (owned.back().get());
    }
    auto creator = std::make_shared<VTUser>();
    creator->firstName = "Ilse";
    creator->lastName = "Varga";
    // Set before the list gets the model, because a row takes its item's details when it is bound
    // and later changes need a notification. The first item keeps no creator.
    owned[1]->m_creator = creator;

    ListWindow window;
    auto& list = window.list;
    list.m_mediaCategory = 5; // the avatar column shows
    list.setMediaItemsModel (model, nullptr);
    runMessageLoopFor (30);

    const auto labelText = [] (juce::Component& content, const juce::String& name)
    {
        for (auto* child : content.getChildren())
            if (child->getName() == name)
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label->getText();
        return juce::String ("<none>");
    };

    struct Case
    {
        int row;
        juce::String name;
    };
    // Without a creator the card falls back to "User Name"; with one it joins the first and last
    // names with a space.
    for (const auto& c : { Case { 0, "User Name" }, Case { 1, "Ilse Varga" } })
    {
        auto* r = rowAt (list, c.row);
        ASSERT_TRUE (r->m_avatarButton->isVisible());
        window.click (centreOf (list, *r->m_avatarButton));
        // Exactly one dialog also means that the card of the previous pass is gone.
        ASSERT_EQ (window.getNumDialogs(), 1) << c.name;
        auto* card = dynamic_cast<VTUserProfileDialog*> (window.getDialog (0));
        ASSERT_NE (card, nullptr);
        EXPECT_TRUE (window.isMaskVisible());
        EXPECT_TRUE (card->isVisible());
        EXPECT_EQ (labelText (card->getContent(), "userNameLabel"), c.name);
        // Both cards are expected to show the same two counts, though neither item is given any
        // here.
        EXPECT_EQ (labelText (card->getContent(), "collectionsNumberLabel"), "12");
        EXPECT_EQ (labelText (card->getContent(), "soundsNumberLabel"), "125");
        // Hiding the mask dismisses the card, but its removal takes some time. The next pass needs
        // an empty holder, so the wait comes first and the check after it reports a card that
        // stayed.
        window.setMaskVisible (false);
        runMessageLoopUntil ([&] { return window.getNumDialogs() == 0; }, 3000);
        EXPECT_EQ (window.getNumDialogs(), 0);
    }
}
