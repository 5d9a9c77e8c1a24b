// The main window's tabbed panel and the bases of its side-menu items: the item's listener list, a tab content
// filling its holder, the additional panel's create button, the panel's layout with and without the top bar and
// the player bar, the layers, the landing pages by stored value, the contents it shows (never deletes) and the
// values it stores.
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "audio/AudioPlayManager.h"
#include "core/FoldersManager.h"
#include "support/TestEnvironment.h"
#include "ui/mainwindow/VTAdditionalPanel.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLWTabbedPanelContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/support/SignedInTest.h"
#include "ui/support/WindowedComponent.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"
#include "ui/widgets/VTMainTopBar.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
/** An item with two tabs whose contents it owns; it counts what the panel asks of it. */
class TwoTabsItem : public VTLaunchWindowTabbedPanelItem
{
public:
    // Every round adds one content and one tab button, so the same index names both: index 0 is
    // the content "Item0" and the button "Tab0". Adding one without the other would make
    // getContent and the bar disagree.
    explicit TwoTabsItem (VTLaunchWindowTabbedPanel* panel, const juce::String& name = "Item")
        : VTLaunchWindowTabbedPanelItem (panel), bar (name, VTIcomoonIcons::NONE, this)
    {
        for (int i = 0; i < 2; ++i)
        {
            contents.add (new VTLaunchWindowTabContentComponent (name + juce::String (i)));
            bar.addTabButton ("Tab" + juce::String (i));
        }
    }

    // The override is const but has to hand out a mutable bar, hence the cast on the address of
    // the member.
    VTLWTabButtonsBar* getTabBar() const override { return const_cast<VTLWTabButtonsBar*> (&bar); }
    VTLaunchWindowTabContentComponent* getContent() override { return contents[active]; }
    // OwnedArray checks the index, so any tab other than 0 or 1 gives null instead of reading past
    // the end.
    VTLaunchWindowTabContentComponent* getContent (int tab) override { return contents[tab]; }
    int getActiveTab() const override { return active; }
    // Counts every call, even one that picks the tab already active, so a test can tell whether
    // the panel asked at all. The tab is clamped to 0..1 (7 becomes 1) and stored before
    // showContentOf, because the panel is handed only the item and has to learn the content from
    // it.
    void setActiveTab (int tab) override
    {
        ++setActiveTabCalls;
        active = juce::jlimit (0, 1, tab);
        if (m_tabbedPanel != nullptr)
            m_tabbedPanel->showContentOf (this);
    }
    int getTabsCount() const override { return 2; }
    void setNumEventsForTab (int tab, int count) override { events.set (tab, count); }
    int getNumEventsForTab (int tab) const override { return events[tab]; }
    void buttonClicked (juce::Button*) override { }

    VTLWTabButtonsBar bar;
    // The item is the only owner. A content that is still inside a holder when the item goes takes
    // itself out of its parent in juce::Component's destructor.
    juce::OwnedArray<VTLaunchWindowTabContentComponent> contents;
    int active = 0, setActiveTabCalls = 0;
    juce::Array<int> events { 0, 0 };
};

// Writes "id:tab" into a log shared by several recorders, so the log shows the order of the calls
// as well as their number. The call is logged before onCall runs, so a listener that removes
// itself there still leaves its entry.
struct Recorder : VTLaunchWindowTabbedPanelItem::Listener
{
    Recorder (juce::StringArray& log, juce::String name) : calls (log), id (std::move (name)) { }
    void activeTabChanged (VTLaunchWindowTabbedPanelItem*, int tab) override
    {
        calls.add (id + ":" + juce::String (tab));
        if (onCall)
            onCall();
    }
    juce::StringArray& calls;
    juce::String id;
    std::function<void()> onCall;
};

struct CreateCounter : VTAdditionalPanel::Listener
{
    void createButtonClicked() override { ++count; }
    int count = 0;
};

struct VTLaunchWindowTabbedPanelTest : SettingsFileTest
{
    // The settings are closed and the FoldersManager singleton is deleted before the drawing
    // environment is torn down. DrawingTest::TearDown is called by name, so a step added to a
    // TearDown in SettingsFileTest would not run here.
    void TearDown() override
    {
        closeSettings();
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }

    // A member of the fixture, so it outlives the panels: they are locals of the test bodies and
    // keep using the pointer they are given.
    AudioPlayManager player;
};
} // namespace

TEST_F (VTLaunchWindowTabbedPanelTest, AnItemRegistersEachListenerOnceAndTellsTheLastAddedFirst)
{
    TwoTabsItem item (nullptr);
    juce::StringArray calls;
    Recorder first (calls, "first"), second (calls, "second");

    item.notifyActiveTabChanged (0); // nobody listens: nothing happens
    item.addListener (&first);
    // Adding a listener twice, adding null and removing one that was never added all leave the
    // list alone, so the count below is 1 and not 2 or 3.
    item.addListener (&first);
    item.addListener (nullptr);
    item.removeListener (&second); // never added
    EXPECT_EQ (item.getNumListeners(), 1);

    item.addListener (&second);
    item.notifyActiveTabChanged (1);
    EXPECT_EQ (calls, juce::StringArray ({ "second:1", "first:1" }));

    // A listener that removes itself and the other during the call ends the round without a stale call.
    calls.clear();
    // The second listener is told first, so the other one is removed while its turn is still to
    // come. A round that walked a copy of the list would still call it and log "first:0".
    second.onCall = [&] { item.removeListener (&second), item.removeListener (&first); };
    item.notifyActiveTabChanged (0);
    EXPECT_EQ (calls, juce::StringArray ({ "second:0" }));
    EXPECT_EQ (item.getNumListeners(), 0);

    // An item without a root breadcrumb entry ignores a theme change; one with an entry re-colours it.
    item.appColourThemeChanged();
    item.m_rootCategory = std::make_unique<NavigationCategory> ("Root", nullptr);
    item.appColourThemeChanged();
}

TEST_F (VTLaunchWindowTabbedPanelTest, ATabContentFillsTheHolderItIsPutIntoAndKeepsItsBoundsWithout)
{
    VTLaunchWindowTabContentComponent content ("content");
    EXPECT_FALSE (content.isOpaque());
    content.setBounds (5, 6, 70, 80);
    content.parentSizeChanged();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (5, 6, 70, 80));

    // Declared after the content, so the holder goes first. A juce::Component lets go of its
    // children without deleting them, which is why a content on the stack is fine here.
    VTLWTabbedPanelContentComponent holder;
    holder.setSize (900, 600);
    holder.addAndMakeVisible (content);
    content.parentSizeChanged();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 900, 600));
    // JUCE tells the children of a resized component through parentSizeChanged, so the content
    // follows from 900 x 600 to 400 x 300 without being called by the test.
    holder.setSize (400, 300);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    EXPECT_EQ (content.getProgressBarY(), 0);
    // Both indices stay at -1 until the content is given a place in an item.
    EXPECT_EQ (content.m_itemIndex, -1);
    EXPECT_EQ (content.m_tabIndex, -1);
}

TEST_F (VTLaunchWindowTabbedPanelTest, TheCreateButtonIsPlacedByTheAdditionalPanelsSizeAndForm)
{
    // The button keeps its size, 168 x 40 or 30 x 30 in the reduced form, and is centred across:
    // (300 - 168) / 2 = 66, and (100 - 168) / 2 = -34 where it sticks out on both sides. It sits
    // at the top while it fits; in a lower panel it is centred on the height, (20 - 40) / 2 = -10.
    // At 29 high the reduced form gives (29 - 30) / 2, which truncates to 0.
    struct Case
    {
        int width, height;
        bool reduced;
        juce::Rectangle<int> button;
    };
    for (const auto& c : { Case { 300, 60, false, { 66, 0, 168, 40 } }, Case { 300, 60, true, { 135, 0, 30, 30 } },
                           Case { 300, 20, false, { 66, -10, 168, 40 } }, Case { 300, 29, true, { 135, 0, 30, 30 } },
                           Case { 100, 40, false, { -34, 0, 168, 40 } } })
    {
        VTAdditionalPanel panel ("soundLibraryAdditionalPanel");
        // Set before the size, so that the layout the size brings about already uses the wanted
        // form.
        panel.m_reduced = c.reduced;
        panel.setSize (c.width, c.height);
        panel.resized();
        EXPECT_EQ (panel.getCreateButton().getBounds(), c.button) << c.width << " x " << c.height << " " << c.reduced;
        EXPECT_EQ (panel.getCreateButton().getButtonText(), "Create new");
        EXPECT_EQ (panel.getCreateButton().getName(), "createButton");
    }

    VTAdditionalPanel panel ("panel");
    CreateCounter counter;
    panel.addListener (&counter);
    // The panel compares the button it is told about with its own, so a click from a foreign
    // button must not reach the listeners.
    juce::TextButton other;
    panel.buttonClicked (&other);
    EXPECT_EQ (counter.count, 0);
    // triggerClick only posts the click, so nothing is counted until the message loop runs.
    panel.getCreateButton().triggerClick();
    runMessageLoopUntil ([&] { return counter.count == 1; }, 1000);
    EXPECT_EQ (counter.count, 1);
    // The counter is declared after the panel and goes before it, so it is taken off the list
    // while both are alive.
    panel.removeListener (&counter);
}

TEST_F (VTLaunchWindowTabbedPanelTest, TheCreateButtonsShadowIsDrawnOncePerSizeAndForm)
{
    VTAdditionalPanel panel ("soundLibraryAdditionalPanel");
    panel.setSize (196, 236);
    // Calls paint directly instead of painting the whole component, so the child button is not
    // drawn and the picture holds only what the panel itself paints, on white.
    const auto paintPanel = [&]
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        panel.paint (g);
        return image;
    };
    // What the shadow looks like drawn straight onto the panel.
    const auto direct = [&] (bool reduced)
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        // Read from the button at the time of the call, so the panel has to be laid out in the
        // wanted form before this is used for comparison.
        const auto area = panel.getCreateButton().getBounds().toFloat();
        juce::Path path;
        if (reduced)
            path.addEllipse (area);
        else
            path.addRoundedRectangle (area, area.getHeight() / 2.0f);
        juce::DropShadow (juce::Colour (0x1A000000), 4, { 0, 4 }).drawForPath (g, path);
        return image;
    };
    // Compares the two pictures channel by channel and keeps the largest difference. One step is
    // allowed because blending a stored shadow image rounds differently from drawing the blur
    // straight onto white.
    const auto expectSame = [&] (const juce::Image& a, const juce::Image& b)
    {
        int worst = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                    worst = juce::jmax (worst, std::abs (d));
            }
        EXPECT_LE (worst, 1) << "rounding at most";
    };

    const auto first = paintPanel();
    // A juce::Image shares its pixel data by reference count. Keeping this copy keeps the first
    // shadow alive, so a later one cannot turn up at the same address and pass for it.
    const auto shadow = panel.getButtonShadow();
    ASSERT_TRUE (shadow.isValid());
    expectSame (first, direct (false));
    // In a panel 196 wide the button covers x 14 to 182 and y 0 to 40. The point (100, 43) is
    // three pixels below it, inside the shadow, which is moved down by 4.
    EXPECT_LT (first.getPixelAt (100, 43).getRed(), 255) << "the shadow under the button";

    // The side panel's layouts move and repaint the panel: the same shadow is placed again.
    panel.setSize (196, 216);
    paintPanel();
    paintPanel();
    // Compares the identity of the pixel data, not its content: a shadow drawn again with equal
    // pixels would fail here.
    EXPECT_EQ (panel.getButtonShadow().getPixelData(), shadow.getPixelData());

    // The narrow form has a round button: a new shadow, drawn as the button is.
    panel.m_reduced = true;
    // Changing the flag moves nothing by itself. The layout has to run so that the button becomes
    // 30 x 30 before the shadow is painted and compared.
    panel.resized();
    const auto reduced = paintPanel();
    EXPECT_NE (panel.getButtonShadow().getPixelData(), shadow.getPixelData());
    expectSame (reduced, direct (true));
}

TEST_F (VTLaunchWindowTabbedPanelTest, TheLayoutGivesTopBarContentAndPlayerBarTheirRows)
{
    // The top bar takes up to 50 rows first, the player bar up to 55 of what is left, and the
    // content gets the rest: 700 - 50 - 55 = 595. At 80 high the player bar gets the remaining 30
    // and the content none; at 30 high the top bar takes it all. A hidden player bar is an empty
    // row at the bottom edge, not an empty rectangle at the origin.
    struct Case
    {
        int width, height;
        bool topBar, playerBar;
        juce::Rectangle<int> top, content, player;
    };
    for (const auto& c : {
             Case { 854, 700, true, true, { 0, 0, 854, 50 }, { 0, 50, 854, 595 }, { 0, 645, 854, 55 } },
             Case { 854, 700, true, false, { 0, 0, 854, 50 }, { 0, 50, 854, 650 }, { 0, 700, 854, 0 } },
             Case { 854, 700, false, false, {}, { 0, 0, 854, 700 }, { 0, 700, 854, 0 } },
             Case { 854, 30, true, true, { 0, 0, 854, 30 }, { 0, 30, 854, 0 }, { 0, 30, 854, 0 } },
             Case { 854, 80, true, true, { 0, 0, 854, 50 }, { 0, 50, 854, 0 }, { 0, 50, 854, 30 } },
         })
    {
        const auto layout = VTLaunchWindowTabbedPanel::computeLayout (c.width, c.height, c.topBar, c.playerBar);
        EXPECT_EQ (layout.topBar, c.top) << c.height << c.topBar << c.playerBar;
        EXPECT_EQ (layout.content, c.content) << c.height << c.topBar << c.playerBar;
        EXPECT_EQ (layout.playerBar, c.player) << c.height << c.topBar << c.playerBar;
    }

    // The panel itself, with the bar shown: its resize lets the resize-hiding views hide again.
    VTLaunchWindowTabbedPanel panel (nullptr, settings.get(), &player);
    // The item goes before the panel here, so its contents leave the panel's holder as they are
    // deleted.
    TwoTabsItem item (&panel);
    panel.addLayer (&item);
    settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
    panel.setActiveLayer (0, 0);
    panel.setSize (854, 700);
    panel.getPlayerBar().setVisible (true);
    // The flag is static and so shared by all such views. It is switched on by hand to show that
    // the panel's resized switches it off again.
    VTHideChildrenOnResizeComponent::setHidingSuspended (true);
    panel.resized();
    EXPECT_FALSE (VTHideChildrenOnResizeComponent::isHidingSuspended());
    EXPECT_EQ (panel.getPlayerBar().getBounds(), juce::Rectangle<int> (0, 645, 854, 55));
    EXPECT_EQ (panel.getContentHolder().getBounds(), juce::Rectangle<int> (0, 50, 854, 595));
    EXPECT_EQ (panel.getTopBar().getName(), "topBar");
    EXPECT_EQ (panel.getContentHolder().getName(), "activeTabContent");
    EXPECT_TRUE (panel.getContentHolder().isOpaque());

    // Hiding the bar lets the content grow at once (the bar drops out of view at once).
    panel.updateVisibilityForPlayerBar (false);
    // Hiding the bar suspends the hiding of children for the time the content grows from 595 to
    // 650 rows.
    EXPECT_TRUE (VTHideChildrenOnResizeComponent::isHidingSuspended());
    EXPECT_FALSE (panel.getPlayerBar().isVisible());
    ASSERT_TRUE (runMessageLoopUntil (
        [&] { return panel.getContentHolder().getBounds() == juce::Rectangle<int> (0, 50, 854, 650); }, 2000));
    // Ends the suspension, as shown above; the flag is static and would otherwise stay on for the
    // tests that follow.
    panel.resized();
}

TEST_F (VTLaunchWindowTabbedPanelTest, TheShownPlayerBarCastsThePanelsShadowBesidesItsOwn)
{
    VTLaunchWindowTabbedPanel panel (nullptr, settings.get(), &player);
    TwoTabsItem item (&panel);
    panel.addLayer (&item);
    settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
    panel.setActiveLayer (0, 0);
    WindowedComponent window (panel, 854, 700);

    // A shadow strip lies along the bar's top edge, as high as the shadow's radius (20), for every shadower
    // that the bar owns: the panel's black one and the bar's own in the theme's colour.
    const auto stripsAbove = [&panel]
    {
        const auto bar = panel.getPlayerBar().getBounds();
        // With the bar at y 645 a strip has to be exactly { 0, 625, 854, 20 }. Strips along the
        // other edges have other bounds and are not counted.
        int strips = 0;
        for (auto* child : panel.getChildren())
            if (child != &panel.getPlayerBar() && child->isVisible()
                && child->getBounds() == juce::Rectangle<int> (bar.getX(), bar.getY() - 20, bar.getWidth(), 20))
                ++strips;
        return strips;
    };
    EXPECT_EQ (stripsAbove(), 0);
    panel.getPlayerBar().setVisible (true);
    panel.resized();
    // The strips may need a turn of the message loop to appear, so the test waits for at least
    // two. The exact check after it catches a third one.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return stripsAbove() >= 2; }, 2000)) << stripsAbove();
    EXPECT_EQ (stripsAbove(), 2);
}

TEST_F (VTLaunchWindowTabbedPanelTest, LayersIgnoreIndicesOutOfRangeAndTheActiveLayerAgain)
{
    // Without settings no landing page is shown, so the layers can be switched without a page over
    // the content.
    VTLaunchWindowTabbedPanel panel (nullptr, nullptr, &player);
    TwoTabsItem first (&panel, "First"), second (&panel, "Second");
    panel.addLayer (&first);
    panel.addLayer (&first);
    panel.addLayer (nullptr);
    panel.addLayer (&second);
    EXPECT_EQ (panel.getNumLayers(), 2);
    panel.setSize (600, 400);

    panel.setActiveLayer (1, 1);
    EXPECT_EQ (panel.getActiveLayer(), 1);
    EXPECT_EQ (second.active, 1);
    EXPECT_EQ (panel.getCurrentContent(), second.contents[1]);
    // Taken after the one real switch. An unchanged count later proves that the ignored calls did
    // not even ask the item, which the active tab alone would not show.
    const int calls = second.setActiveTabCalls;

    panel.setActiveLayer (1, 0); // the active layer again: its tab stays
    panel.setActiveLayer (5, 0);
    panel.setActiveLayer (-1, 0);
    EXPECT_EQ (panel.getActiveLayer(), 1);
    EXPECT_EQ (second.setActiveTabCalls, calls);
    EXPECT_EQ (second.active, 1);

    // There is no layer 7, and the call has no result to check: it only has to return without
    // touching an item.
    panel.setActiveTab (7, 0, false);
    panel.setNumEventsForTab (0, 1, 4);
    panel.setNumEventsForTab (2, 1, 9);
    EXPECT_EQ (first.getNumEventsForTab (1), 4);
    EXPECT_EQ (panel.getPlayerComponent(), &panel.getPlayerBar());
}

TEST_F (VTLaunchWindowTabbedPanelTest, ALandingPageShowsByItsStoredValue)
{
    // Only a stored number other than 1 and -1 keeps the page away. Text that is no number counts
    // like an absent value, although juce's getIntValue would read "one" as 0 and so as a page
    // already closed. Without settings the page stays hidden, since its closing could not be
    // remembered.
    struct Case
    {
        const char* stored; // null: absent
        bool withSettings;
        bool shown;
    };
    for (const auto& c :
         { Case { nullptr, true, true }, Case { "-1", true, true }, Case { "1", true, true }, Case { "0", true, false },
           Case { "2", true, false }, Case { "one", true, true }, Case { nullptr, false, false } })
    {
        // The settings object is shared by all rounds, so the value of the round before must go,
        // or the "absent" case would find it.
        settings->clear();
        if (c.stored != nullptr)
            settings->setValue (LANDING_PAGE_PLUGINS_TAG, juce::String (c.stored));

        VTLaunchWindowTabbedPanel panel (nullptr, c.withSettings ? settings.get() : nullptr, &player);
        TwoTabsItem first (&panel), second (&panel);
        panel.addLayer (&first);
        panel.addLayer (&second);
        panel.setSize (854, 700);
        // Stored after the panel was built and still honoured below, so the value is read when a
        // layer becomes active and not in the constructor.
        settings->setValue (LANDING_PAGE_SOUND_LIBRARY_TAG, "0");
        panel.setActiveLayer (0, 0);
        EXPECT_FALSE (panel.m_currentLandingPage->isVisible());
        panel.setActiveLayer (1, 0);

        const auto label = juce::String (c.stored != nullptr ? c.stored : "absent") + (c.withSettings ? "" : " without settings");
        ASSERT_EQ (panel.m_currentLandingPage, panel.getLandingPage (LANDING_PAGE_PLUGINS_TAG)) << label;
        EXPECT_EQ (panel.m_currentLandingPage->isVisible(), c.shown) << label;
        EXPECT_EQ (panel.getTopBar().isVisible(), !c.shown) << label;
        EXPECT_EQ (panel.getContentHolder().isVisible(), !c.shown) << label;
        // The page spans the whole panel, the top bar's 50 rows included, and is laid out even
        // while it is hidden.
        EXPECT_EQ (panel.m_currentLandingPage->getBounds(), juce::Rectangle<int> (0, 0, 854, 700)) << label;
        EXPECT_FALSE (panel.getLandingPage (LANDING_PAGE_SOUND_LIBRARY_TAG)->isVisible()) << label;
    }
}

TEST_F (VTLaunchWindowTabbedPanelTest, ContentsShowAtOnceThenFadeInAndAreNeverDeletedByThePanel)
{
    // A SafePointer turns null when its component is deleted, which lets the test see who deleted
    // the content and when.
    juce::Component::SafePointer<VTLaunchWindowTabContentComponent> kept;
    {
        TwoTabsItem item (nullptr);
        {
            VTLaunchWindowTabbedPanel panel (nullptr, nullptr, &player);
            // The item is built without a panel because it has to outlive this one; the link is
            // set by hand in both directions.
            item.m_tabbedPanel = &panel;
            panel.addLayer (&item);
            panel.setSize (800, 600);
            panel.setActiveLayer (0, 0);

            auto* first = item.contents[0];
            EXPECT_EQ (first->getParentComponent(), &panel.getContentHolder());
            EXPECT_EQ (first->getBounds(), panel.getContentHolder().getLocalBounds());
            // The first content replaces nothing and is opaque at once. Only the change to the
            // second tab below starts below full alpha and fades in.
            EXPECT_EQ (first->getAlpha(), 1.0f);

            item.setActiveTab (1);
            auto* second = item.contents[1];
            // The old content leaves the holder at the start of the fade, so the two are never in
            // it together.
            EXPECT_EQ (panel.getContentHolder().getNumChildComponents(), 1);
            EXPECT_EQ (first->getParentComponent(), nullptr);
            EXPECT_LT (second->getAlpha(), 1.0f);
            ASSERT_TRUE (runMessageLoopUntil ([&] { return second->getAlpha() == 1.0f; }, 2000));
            kept = second;
        }
        // The panel is gone, and setActiveTab would call through this pointer if it were left set.
        item.m_tabbedPanel = nullptr;
        EXPECT_NE (kept.getComponent(), nullptr); // the panel took it out, the item still owns it
        EXPECT_EQ (kept->getParentComponent(), nullptr);
    }
    // Null only now that the item has gone, so the item deleted it and not the panel.
    EXPECT_EQ (kept.getComponent(), nullptr);
}

TEST_F (VTLaunchWindowTabbedPanelTest, TheVolumeAndThePluginsPageStateAreStoredAtOnce)
{
    // juce would read this text as 0, which would start the player silent; the panel falls back to
    // 15 instead.
    settings->setValue (LAST_PLAYER_VOLUME_LEVEL_TAG, "not a number");
    {
        VTLaunchWindowTabbedPanel panel (nullptr, settings.get(), &player);
        EXPECT_EQ (panel.getPlayerBar().getVolumeLevel(), 15.0);

        panel.playerVolumeLevelChanged (35.0);
        panel.savePluginsLandingPageState (1);
        // Asks makeSettings() and not the object the panel was given, so the values must have been
        // written out while the panel is still alive.
        EXPECT_EQ (makeSettings()->getDoubleValue (LAST_PLAYER_VOLUME_LEVEL_TAG), 35.0);
        EXPECT_EQ (makeSettings()->getIntValue (LANDING_PAGE_PLUGINS_TAG), 1);

        int opened = 0;
        panel.associateSamplesTabCallback ([&] (const std::shared_ptr<VTSoundPack>&) { ++opened; });
        panel.getSamplesTabCallback() (nullptr);
        EXPECT_EQ (opened, 1);
    }
    VTLaunchWindowTabbedPanel again (nullptr, settings.get(), &player);
    EXPECT_EQ (again.getPlayerBar().getVolumeLevel(), 35.0);

    // Without settings the volume starts at the default, and both storing calls have to cope with
    // having nowhere to write.
    VTLaunchWindowTabbedPanel without (nullptr, nullptr, &player);
    EXPECT_EQ (without.getPlayerBar().getVolumeLevel(), 15.0);
    without.playerVolumeLevelChanged (50.0);
    without.savePluginsLandingPageState (0);
}
