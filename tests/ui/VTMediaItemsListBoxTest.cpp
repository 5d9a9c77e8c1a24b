// The media-items list: its rows and placeholders over a list model, the type view of its rows, its keys,
// previews and pre-fetching, its empty screen, and the list fed for real by the media library manager against
// the service emulator (delays, failures and searches that find nothing included).
#include "ui/packs/VTMediaItemsListBox.h"
#include "../audio/AudioTestSupport.h"
#include "../library/ManagerTestFixture.h"
#include "app/MediaLibHelper.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "support/TestEnvironment.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/pages/SoundsPage.h"
#include "ui/packs/VTMediaItemPlaceHolder.h"
#include "ui/packs/VTSoundListItem.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vt::test;

namespace
{
/** Items made here and a model over them, as the manager would fill it. */
struct Items
{
    explicit Items (const juce::StringArray& titles)
    {
        for (const auto& title : titles)
        {
            auto item = std::make_unique<VTMediaLibFile>();
            item->m_title = title;
            item->m_mainType = MediaMainType::OneShots;
            item->m_local = true; // on disk already: nothing to download or fetch
            model->m_items.add (item.get());
            owned.push_back (std::move (item));
        }
    }

    VTMediaLibFile* operator[] (int i) const { return owned[(size_t)i].get(); }

    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
};

struct Recorder : VTMediaItemsListBox::Listener
{
    void playSoundClicked (VTMediaLibFile* item, AudioPlayList* list, bool restart) override
    {
        played.add (item);
        restarts.add (restart);
        lists.add (list);
    }
    void updateVisibilityForLoadingItems (bool isLoading) override { loading.add (isLoading); }
    void itemsListWasScrolled() override { ++scrolled; }

    juce::Array<VTMediaLibFile*> played;
    juce::Array<bool> restarts;
    juce::Array<AudioPlayList*> lists;
    juce::Array<bool> loading;
    int scrolled = 0;
};

const juce::StringArray titles { "Bass one", "bright keys", "Clap",   "Drum fill", "echo hat", "Flute",
                                 "Gong",     "Horn",        "Impact", "Jam",       "Kick",     "Lead" };

struct VTMediaItemsListBoxTest : DrawingTest
{
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

/** Every player state an item is put in, in order. The demo previews are short (0.4 s, a tenth of that at the
    test output's pace): a preview may have played and ended before the message loop next looks at the item. */
struct PlayerStateTrail : VTMediaLibFile::Listener
{
    explicit PlayerStateTrail (VTMediaLibFile& followed) : item (followed) { item.addListener (this); }
    ~PlayerStateTrail() override { item.removeListener (this); }

    void VTMediaLibFilePlayerStateChanged (VTMediaLibFile* changed) override { states.add (changed->m_playerState.load()); }

    VTMediaLibFile& item;
    juce::Array<SoundsPlayerState> states;
};

/** The titles of the sound rows on screen, top to bottom. */
juce::StringArray rowTitles (VTMediaItemsListBox& list)
{
    juce::StringArray shown;
    for (int row = 0; row < list.getNumRows(); ++row)
        if (auto* component = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (row)))
            if (auto* item = component->getData())
                shown.add (item->m_title);
    return shown;
}
} // namespace

TEST_F (VTMediaItemsListBoxTest, TypeViewByCategoryAndPackView)
{
    struct Case
    {
        int category;
        bool packView;
        VTMediaItemTypeView view;
    } cases[] = {
        { 1, false, ThumbnailPopularity }, { 2, false, ThumbnailPopularity },
        { 3, false, CloudState },          { 4, false, CloudState },
        { 5, false, PopularityCreator },   { 0, false, CloudState },
        { 9, false, CloudState },          { 1, true, PopularityOnly },
        { 2, true, PopularityOnly },       { 3, true, CollectionThumbnailPopularity },
        { 4, true, CloudState },           { 5, true, CloudState },
        { -1, true, PopularityOnly },      { 7, true, PopularityOnly },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VTMediaItemsListBox::typeViewFor (c.category, c.packView), c.view) << c.category << " " << c.packView;

    // The rows take it: a Factory pack has popularity but neither artwork nor avatar; category 5 the avatar.
    Items items ({ "One" });
    VTMediaItemsListBox list (nullptr);
    list.setVisible (true);
    list.setSize (900, 300);
    list.m_mediaCategory = 2;
    list.m_isPackView = true;
    list.setMediaItemsModel (items.model, nullptr);
    auto* row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_FALSE (row->m_showThumbnail);
    EXPECT_TRUE (row->m_showPopularity);
    EXPECT_FALSE (row->m_showCreator);

    list.m_isPackView = false;
    list.m_mediaCategory = 5;
    list.updateContent();
    list.repaint();
    list.modelChanged();
    row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (row->m_showCreator);
    EXPECT_TRUE (row->m_avatarButton->isVisible());
}

TEST_F (VTMediaItemsListBoxTest, AScrollStepPaintsTheRowsStraightInAndLaysOutNoTextOfARowThatStaysBound)
{
    juce::StringArray titles;
    for (int i = 0; i < 200; ++i)
        titles.add ("Sound " + juce::String (i));
    Items items (titles);
    VTMediaItemsListBox list (nullptr);
    list.setVisible (true);
    list.setSize (900, 600);
    list.setMediaItemsModel (items.model, nullptr);
    paintComponent (list);

    // A scroll step moves every row: a cached image of the list or of a row would be cleared, painted and copied
    // out in full at each step. Neither the list nor its rows keep one; a row's laid-out texts are what it keeps.
    const auto layoutsOf = [&] (int row)
    {
        auto* item = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (row));
        return item == nullptr ? -1 : item->m_titleLabel->getLayoutCount() + item->m_tempoTagLabel->getLayoutCount();
    };
    std::vector<int> before;
    for (int row = 1; row < 10; ++row)
        before.push_back (layoutsOf (row));

    EXPECT_EQ (list.getCachedComponentImage(), nullptr);
    list.getViewport()->setViewPosition (0, 8);
    paintComponent (list);
    for (int row = 1; row < 10; ++row)
    {
        auto* component = list.getComponentForRowNumber (row);
        ASSERT_NE (component, nullptr);
        EXPECT_EQ (component->getCachedComponentImage(), nullptr) << row;
        EXPECT_GT (layoutsOf (row), 0) << row;
        EXPECT_EQ (layoutsOf (row), before[(size_t)row - 1]) << row;
    }
}

TEST_F (VTMediaItemsListBoxTest, LoadingAddsFiveAnimatedPlaceholdersNeverPaintedAsSelected)
{
    Items items (titles);
    items.model->isLoadingMediaItems = true;
    VTMediaItemsListBox list (nullptr);
    Recorder recorder;
    list.addListener (&recorder);
    list.setSize (900, 47 * 20);
    list.setMediaItemsModel (items.model, nullptr);

    EXPECT_EQ (list.getNumRows(), 17);
    EXPECT_FALSE (list.getEmptyScreen().isVisible());
    EXPECT_EQ (recorder.loading, juce::Array<bool> ({ true }));
    EXPECT_NE (dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (11)), nullptr);
    for (int row = 12; row < 17; ++row)
    {
        auto* placeholder = dynamic_cast<VTMediaItemPlaceHolder*> (list.getComponentForRowNumber (row));
        ASSERT_NE (placeholder, nullptr) << row;
        EXPECT_EQ (placeholder->getController(), &list.getPlaceholderAnimator());
        EXPECT_FALSE (placeholder->m_showThumbnail); // category 4: the cloud-state view
        EXPECT_TRUE (placeholder->m_showCloudState);
    }
    EXPECT_TRUE (list.getPlaceholderAnimator().isRunning());

    // A selected placeholder row is painted as an unselected one.
    const auto& colours = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto paintRow = [&] (int row, bool selected)
    { return paintInto (100, 47, [&] (juce::Graphics& g) { list.paintListBoxItem (row, g, 100, 47, selected); }); };
    EXPECT_TRUE (hasColourIn (paintRow (3, true), { 50, 20, 1, 1 }, colours.getSoundItemHighlightedBackgroundColour(), 1));
    EXPECT_FALSE (hasColourIn (paintRow (13, true), { 50, 20, 1, 1 }, colours.getSoundItemHighlightedBackgroundColour(), 1)
                  && colours.getSoundItemHighlightedBackgroundColour() != colours.getSoundItemBackgroundColour());
    list.selectRangeOfRows (0, 16);
    EXPECT_EQ (list.getSelectedData().size(), 12);

    // Loading ends: the placeholders go, the animator stops, the listeners hear it.
    items.model->isLoadingMediaItems = false;
    items.model->notifyModelChanged (false);
    EXPECT_EQ (list.getNumRows(), 12);
    EXPECT_FALSE (list.getPlaceholderAnimator().isRunning());
    EXPECT_EQ (recorder.loading.getLast(), false);
    EXPECT_EQ (list.getComponentForRowNumber (13), nullptr);
}

TEST_F (VTMediaItemsListBoxTest, KeysSelectPreviewAndFindByFirstLetter)
{
    Items items (titles);
    VTMediaItemsListBox list (nullptr);
    Recorder recorder;
    list.addListener (&recorder);
    list.setSize (900, 47 * 14);
    list.setMediaItemsModel (items.model, nullptr);
    list.setVisible (true);

    using KP = juce::KeyPress;
    const auto press = [&] (const KP& key) { return list.keyPressed (key, &list); };
    const auto selected = [&] { return list.getSelectedRows(); };
    const auto only = [] (int row)
    {
        juce::SparseSet<int> set;
        set.addRange ({ row, row + 1 });
        return set;
    };

    // Up with nothing selected: nothing; Down selects and previews the first item.
    EXPECT_FALSE (press (KP (KP::upKey)));
    EXPECT_TRUE (press (KP (KP::downKey)));
    EXPECT_EQ (selected(), only (0));
    ASSERT_EQ (recorder.played.size(), 1);
    EXPECT_EQ (recorder.played[0], items[0]);
    EXPECT_FALSE (recorder.restarts[0]);
    EXPECT_EQ (recorder.lists[0], static_cast<AudioPlayList*> (&list));
    EXPECT_TRUE (dynamic_cast<VTMediaItemComponent*> (list.getComponentForRowNumber (0))->m_isKeyPressed);

    // Up on the first item is not consumed.
    EXPECT_FALSE (press (KP (KP::upKey)));

    struct Step
    {
        KP key;
        bool consumed;
        int selectedRow; // -2: the selection is not looked at
        int previews; // previews after the key
        bool restart;
    } steps[] = {
        { KP (KP::downKey), true, 1, 2, false },
        { KP (KP::spaceKey), true, 1, 3, true }, // preview with restart, no move
        { KP (KP::rightKey), true, 2, 3, false }, // no preview
        { KP (KP::leftKey), true, 1, 3, false },
        { KP (KP::leftKey), true, 0, 3, false },
        { KP (KP::leftKey), false, 0, 3, false }, // nothing before the first
        { KP ('g', juce::ModifierKeys(), 'g'), true, 6, 3, false }, // Gong
        { KP ('b', juce::ModifierKeys(), 'b'), true, 0, 3, false }, // Bass one, before bright keys
        { KP ('e', juce::ModifierKeys(), 'e'), true, 4, 3, false }, // echo hat
        { KP ('z', juce::ModifierKeys(), 'z'), true, 4, 3, false }, // no match: consumed, nothing changes
        { KP (KP::escapeKey), false, 4, 3, false }, // goes on to dialogs
        { KP (KP::tabKey), false, 4, 3, false }, // leaves the list
        { KP (KP::F5Key), false, 4, 3, false },
        { KP ('c', juce::ModifierKeys::commandModifier, 'c'), false, 4, 3, false }, // copy: not ours
        { KP (KP::upKey), true, 3, 4, false },
        { KP (KP::downKey), true, 4, 5, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.key.getTextDescription());
        const auto before = recorder.played.size();
        EXPECT_EQ (press (step.key), step.consumed);
        EXPECT_EQ (selected(), only (step.selectedRow));
        EXPECT_EQ (recorder.played.size(), step.previews);
        if (recorder.played.size() > before)
        {
            EXPECT_EQ (recorder.restarts.getLast(), step.restart);
        }
    }
    EXPECT_EQ (recorder.played.getLast(), items[4]);

    // Pressing the letter of an item that is selected already selects it again alone.
    EXPECT_TRUE (press (KP ('E', juce::ModifierKeys::shiftModifier, 'E')));
    EXPECT_EQ (selected(), only (4));

    // Ctrl-A selects every item; the next and previous of the player move and preview.
    EXPECT_TRUE (press (KP ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (list.getNumSelectedRows(), 12);
    list.selectRow (10);
    EXPECT_TRUE (list.playNext());
    EXPECT_EQ (recorder.played.getLast(), items[11]);
    EXPECT_FALSE (list.playNext());
    EXPECT_TRUE (list.playPrevious());
    EXPECT_EQ (recorder.played.getLast(), items[10]);

    // Right with nothing selected goes to the first row; the page keys go on to the list box.
    list.deselectAllRows();
    EXPECT_TRUE (press (KP (KP::rightKey)));
    EXPECT_EQ (selected(), only (0));
    EXPECT_FALSE (press (KP (KP::pageDownKey)));

    // Keys that need a selection are not consumed without one; nothing at all while the list is hidden.
    list.deselectAllRows();
    EXPECT_FALSE (press (KP (KP::spaceKey)));
    EXPECT_FALSE (press (KP (KP::returnKey)));
    EXPECT_FALSE (press (KP (KP::backspaceKey)));
    EXPECT_FALSE (press (KP (KP::deleteKey)));
    list.setVisible (false);
    EXPECT_FALSE (press (KP (KP::downKey)));
}

TEST_F (VTMediaItemsListBoxTest, PrefetchOrderRemovalAndTheEmptyScreen)
{
    EXPECT_EQ (VTMediaItemsListBox::preloadRows (5, 12), juce::Array<int> ({ 5, 5, 4, 6, 3, 7 }));
    EXPECT_EQ (VTMediaItemsListBox::preloadRows (0, 12), juce::Array<int> ({ 0, 0, 1, 2 }));
    EXPECT_EQ (VTMediaItemsListBox::preloadRows (11, 12), juce::Array<int> ({ 11, 11, 10, 9 }));
    EXPECT_EQ (VTMediaItemsListBox::preloadRows (0, 1), juce::Array<int> ({ 0, 0 }));
    EXPECT_TRUE (VTMediaItemsListBox::preloadRows (3, 0).isEmpty());

    Items items (titles);
    VTMediaItemsListBox list (nullptr);
    list.setSize (900, 600);

    // Before a model the empty screen shows; a null model changes nothing.
    EXPECT_TRUE (list.getEmptyScreen().isVisible());
    list.setMediaItemsModel (nullptr, items[0]);
    EXPECT_EQ (list.m_folder, nullptr);
    EXPECT_EQ (list.getNumRows(), 0);

    list.setMediaItemsModel (items.model, items[3]);
    EXPECT_EQ (list.m_folder, items[3]);
    EXPECT_FALSE (list.getEmptyScreen().isVisible());
    list.selectRow (2);
    list.selectRow (5, false, false);
    EXPECT_EQ (list.getSelectedData(), juce::Array<VTMediaLibFile*> ({ items[2], items[5] }));

    // Removing an item deselects every row.
    items.model->remove (items[7], false);
    items.model->notifyItemRemoved (7, false);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (list.getNumRows(), 11);

    // An empty model that is not loading: the main text alone.
    auto empty = std::make_shared<MediaLibListModel>();
    list.setMediaItemsModel (empty, nullptr);
    auto& screen = list.getEmptyScreen();
    EXPECT_TRUE (screen.isVisible());
    EXPECT_TRUE (screen.m_mainTextOnly);
    EXPECT_EQ (screen.m_mainLabel->getText(), VTMediaItemsListBox::EMPTY_MESSAGE);
    EXPECT_FALSE (screen.m_subLabel->isVisible());
    EXPECT_EQ (screen.getBounds(), list.getLocalBounds());
    list.m_emptyScreenBottomInset = 100;
    list.resized();
    EXPECT_EQ (screen.getHeight(), 500);

    // A search that found nothing: the text, the quoted search text and the hint.
    auto proxy = std::make_shared<MediaLibListProxyModel>();
    proxy->m_serverBacked = false;
    proxy->setModel (empty);
    proxy->setFilterName ("granular", juce::dontSendNotification);
    list.setMediaItemsModel (proxy, nullptr);
    EXPECT_FALSE (screen.m_mainTextOnly);
    EXPECT_EQ (screen.m_mainLabel->getText(), VTMediaItemsListBox::NO_ITEM_MESSAGE);
    EXPECT_TRUE (screen.m_subLabel->isVisible());
    EXPECT_TRUE (screen.m_subLabel->getText().contains ("granular"));
    EXPECT_TRUE (screen.m_infoLabel->isVisible());
}

TEST_F (VTMediaItemsListBoxTest, AModelThatOutlivesItsListNeverCallsIt)
{
    Items items (titles);
    {
        VTMediaItemsListBox list (nullptr);
        list.setSize (900, 600);
        items.model->isLoadingMediaItems = true;
        list.setMediaItemsModel (items.model, nullptr);
        EXPECT_GT (list.getPlaceholderRows(), 0);
    }
    // Under AddressSanitizer a call into the destroyed list would be reported here.
    items.model->notifyModelChanged (false);
    items.model->notifyItemAdded (0, false);
    items.model->notifyItemRemoved (0, false);
    items.model->notifyModelChanged (true);
    runMessageLoopFor (20);
}

TEST_F (VTMediaItemsListBoxTest, ThePointerOverTheListLeavesTheFocusWithATextField)
{
    Items items (titles);
    juce::Component content;
    content.setSize (900, 400);
    juce::TextEditor field;
    field.setBounds (0, 0, 400, 30);
    juce::TextButton button ("other");
    button.setWantsKeyboardFocus (true);
    button.setBounds (450, 0, 100, 30);
    VTMediaItemsListBox list (nullptr);
    list.setBounds (0, 40, 900, 360);
    list.setMediaItemsModel (items.model, nullptr);
    content.addAndMakeVisible (field);
    content.addAndMakeVisible (button);
    content.addAndMakeVisible (list);
    DesktopHost host (content);
    host.getWindow().toFront (true);
    runMessageLoopUntil ([&] { return host.getWindow().isShowing(); }, 2000);

    field.grabKeyboardFocus();
    runMessageLoopUntil ([&] { return field.hasKeyboardFocus (false); }, 2000);
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    host.hover ({ 300, 100 });
    host.hover ({ 310, 200 });
    runMessageLoopFor (50);
    EXPECT_TRUE (field.hasKeyboardFocus (false));

    // Without a text field holding the focus the pointer brings the keys to the list, also when it enters a
    // control inside a row (the rows and the viewport cover the whole list).
    auto* row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (2));
    ASSERT_NE (row, nullptr);
    const auto overDownload = content.getLocalPoint (row, row->m_downloadComponent->getBounds().getCentre());
    host.moveOutside();
    button.grabKeyboardFocus();
    runMessageLoopUntil ([&] { return button.hasKeyboardFocus (false); }, 2000);
    ASSERT_TRUE (button.hasKeyboardFocus (false));
    host.hover (overDownload);
    runMessageLoopUntil ([&] { return list.hasKeyboardFocus (true); }, 2000);
    EXPECT_TRUE (list.hasKeyboardFocus (true));

    // Keys now reach the list through the window: Down selects the first row.
    juce::KeyPress down (juce::KeyPress::downKey);
    if (auto* peer = host.getWindow().getPeer())
        peer->handleKeyPress (down);
    EXPECT_EQ (list.getSelectedRow (0), 0);
}

//==============================================================================
// Fed by the media library manager against the emulator.
namespace
{
struct FedList
{
    explicit FedList (const juce::String& filterName = {})
    {
        list.setVisible (true);
        list.setSize (1000, 47 * 12);
        list.m_mediaCategory = 4;
        list.addListener (&recorder);
        proxy->m_mediaType = MediaType::Saved;
        proxy->setModel (model);
        if (filterName.isNotEmpty())
            proxy->setFilterName (filterName, juce::dontSendNotification);
        list.setMediaItemsModel (proxy, nullptr);
    }

    void load() { MediaLibManager::getInstance()->loadSoundsAsync (model, proxy->getFilterModel (true)); }
    bool settled() { return !model->isLoadingMediaItems && list.getPlaceholderRows() == 0; }

    std::shared_ptr<MediaLibListModel> model = std::make_shared<MediaLibListModel>();
    std::shared_ptr<MediaLibListProxyModel> proxy = std::make_shared<MediaLibListProxyModel>();
    VTMediaItemsListBox list { nullptr };
    Recorder recorder;
};

juce::StringArray expectedSavedTitles (MediaLibManager& manager)
{
    auto model = std::make_shared<MediaLibListModel>();
    auto filter = std::make_shared<MediaLibFilterModel>();
    filter->mediaType = MediaType::Saved;
    auto task = manager.loadSoundsAsync (model, filter);
    runMessageLoopUntil ([&] { return task != nullptr && !task->isThreadRunning() && !model->isLoadingMediaItems; }, 15000);
    runMessageLoopFor (20);
    juce::StringArray titles;
    const juce::ScopedLock sl (model->getLock());
    for (auto* item : model->m_items)
        titles.add (item->m_title);
    return titles;
}
} // namespace

TEST_F (VTMediaItemsListBoxTest, ARowShowsTheNameALoadOfTheTagListGaveItsTag)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    auto& m = demo.manager();
    std::shared_ptr<VTMediaLibTag> kind;
    {
        const juce::ScopedLock sl (m.m_tags.getLock());
        for (auto& tag : m.m_tags)
            if (tag != nullptr && tag->type == TagType::Type && !tag->offline && kind == nullptr)
                kind = tag;
    }
    ASSERT_NE (kind, nullptr);

    Items items ({ "Tagged" });
    items[0]->addTag (kind);
    VTMediaItemsListBox list (nullptr);
    list.setVisible (true);
    list.setSize (900, 300);
    list.setMediaItemsModel (items.model, nullptr);
    auto* row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (0));
    ASSERT_NE (row, nullptr);
    ASSERT_EQ (row->m_tagsLabel->getText(), VTMediaLibFile::formatTags ({ kind }));

    // A load gives the tag another name: a new object takes its place in the list, the sound keeps the one it was
    // given, and its row, bound already, shows the new name once the change is told.
    auto changed = kind->getData();
    changed.getDynamicObject()->setProperty ("value", "renamed by a load");
    m.replaceTags ({ { kind, std::make_shared<VTMediaLibTag> (changed) } }, {});
    EXPECT_EQ (items[0]->m_tags[0], kind);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return row->m_tagsLabel->getText() == "Renamed By A Load"; }, 5000))
        << row->m_tagsLabel->getText();
    EXPECT_EQ (list.getComponentForRowNumber (0), row);
}

TEST_F (VTMediaItemsListBoxTest, TheDemoUsersSavedSoundsThroughTheManagerWithDelaysFailuresAndSearches)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto expected = expectedSavedTitles (demo.manager());
    ASSERT_FALSE (expected.isEmpty());

    // A slow answer: five placeholders first, then the rows in the service's order.
    {
        demo.service().injectFault (faultRule ("/api/v3/sounds/content/*", "delay_ms", 1500, 1));
        FedList fed;
        fed.load();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.list.getPlaceholderRows() == 5; }, 5000));
        EXPECT_EQ (fed.list.getNumRows(), 5);
        EXPECT_NE (dynamic_cast<VTMediaItemPlaceHolder*> (fed.list.getComponentForRowNumber (0)), nullptr);
        EXPECT_FALSE (fed.list.getEmptyScreen().isVisible());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.settled() && fed.list.getNumRows() == expected.size(); }, 15000));
        runMessageLoopFor (20);
        juce::StringArray shown;
        for (int row = 0; row < fed.proxy->size(); ++row)
            shown.add (fed.proxy->getDataPointer (row)->m_title);
        EXPECT_EQ (shown.size(), expected.size());
        for (const auto& title : shown)
            EXPECT_TRUE (expected.contains (title)) << title;
        EXPECT_FALSE (rowTitles (fed.list).isEmpty());
        EXPECT_EQ (rowTitles (fed.list)[0], shown[0]);

        // Return downloads the selected item through its row; Space previews it with the restart flag.
        fed.list.selectRow (0);
        auto* row = dynamic_cast<VTSoundListItem*> (fed.list.getComponentForRowNumber (0));
        ASSERT_NE (row, nullptr);
        EXPECT_TRUE (fed.list.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey), &fed.list));
        EXPECT_TRUE (fed.recorder.restarts.getLast());
        EXPECT_TRUE (fed.list.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &fed.list));
        EXPECT_NE (row->m_downloadComponent->getDownloadState(), VTSoundItemDownloadComponent::NOT_DOWNLOADED);
        demo.service().clearFaults();
    }

    // The list answering 500, then not JSON: the placeholders stop and nothing else is shown.
    for (const auto* kind : { "status", "not_json" })
    {
        SCOPED_TRACE (kind);
        demo.service().injectFault (
            faultRule ("/api/v3/sounds/content/*", kind, juce::String (kind) == "status" ? juce::var (500) : juce::var (true)));
        FedList fed;
        fed.load();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.settled(); }, 15000));
        runMessageLoopFor (50);
        EXPECT_EQ (fed.list.getPlaceholderRows(), 0);
        EXPECT_EQ (fed.list.getNumRows(), fed.proxy->size());
        EXPECT_FALSE (fed.list.getPlaceholderAnimator().isRunning());
        demo.service().clearFaults();
    }

    // A search that matches nothing shows the no-result screen with the search text.
    {
        FedList fed ("zzqxv-no-such-sound");
        fed.load();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return fed.settled() && fed.list.getEmptyScreen().isVisible(); }, 15000));
        auto& screen = fed.list.getEmptyScreen();
        EXPECT_EQ (screen.m_mainLabel->getText(), VTMediaItemsListBox::NO_ITEM_MESSAGE);
        EXPECT_TRUE (screen.m_subLabel->getText().contains ("zzqxv-no-such-sound"));
        EXPECT_TRUE (screen.m_infoLabel->isVisible());
    }
}

TEST_F (VTMediaItemsListBoxTest, TheSoundsPageListsTheSavedSoundsAndPreviewsThroughTheHostsPlayer)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    const auto expected = expectedSavedTitles (demo.manager());
    ASSERT_FALSE (expected.isEmpty());

    // A silent output pulled at the real pace stands in for the sound card.
    vt::test::PullOutput output { 4.0 };
    // Alerts are kept, not shown: a preview that fails says so here.
    juce::StringArray alerts;
    const auto files = renderInMainWindow (
        "Sounds", 1000, 720,
        [&] (juce::Component& page)
        {
            auto& sounds = dynamic_cast<SoundsPage&> (page);
            auto* holder = page.findParentComponentOfClass<PlayerManagerHolder>();
            ASSERT_NE (holder, nullptr);
            ASSERT_NE (holder->getManager(), nullptr);
            holder->getManager()->setOutput (&output);
            holder->getManager()->setAlertHandler ([&alerts] (const juce::String& title, const juce::String& text)
                                                   { alerts.add (title + " " + text); });
            auto& list = sounds.getList();
            ASSERT_TRUE (runMessageLoopUntil (
                [&] { return list.getNumRows() == expected.size() && list.getPlaceholderRows() == 0; }, 15000));
            runMessageLoopFor (50);
            EXPECT_FALSE (rowTitles (list).isEmpty());

            // Down previews the next sound through the host's preview manager (the first playable one: folders
            // come first and have no preview).
            int playable = -1;
            for (int row = 0; row < sounds.getProxy()->size() && playable < 0; ++row)
                if (auto* item = sounds.getProxy()->getDataPointer (row);
                    item != nullptr && !item->m_isFolder && item->isPlayable())
                    playable = row;
            ASSERT_GE (playable, 0);
            if (playable > 0)
                list.selectRow (playable - 1);
            auto* item = sounds.getProxy()->getDataPointer (playable);
            PlayerStateTrail trail (*item);
            EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &list));
            EXPECT_EQ (list.getSelectedRow (0), playable);
            EXPECT_EQ (sounds.getPreviewRequests(), 1);
            // The host's manager took the preview with the list as its play list.
            EXPECT_EQ (holder->getManager()->getCurrentPlayList(), static_cast<AudioPlayList*> (&list));
            // The item is loading at once, and its row shows it: the play control (its spinner) in place of the
            // glyph, the title in the highlight colour.
            EXPECT_NE (item->m_playerState.load(), SoundsPlayerState::Stopped);
            auto* row = dynamic_cast<VTSoundListItem*> (list.getComponentForRowNumber (playable));
            ASSERT_NE (row, nullptr);
            EXPECT_TRUE (row->isSamplePlaying());
            EXPECT_TRUE (row->m_playerComponent->isVisible());
            EXPECT_FALSE (row->m_typeIconLabel->isVisible());
            // The service's preview then plays and is heard (it may be over by the time the loop looks).
            EXPECT_TRUE (runMessageLoopUntil ([&] { return trail.states.contains (SoundsPlayerState::Playing); }, 15000));
            EXPECT_TRUE (runMessageLoopUntil ([&] { return output.getAudibleBlocks() > 0; }, 10000));
            EXPECT_EQ (trail.states.getFirst(), SoundsPlayerState::Loading);
            EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("; ");
            list.selectRow (2, false, false);
        });
    EXPECT_EQ (files.size(), 2);
}
