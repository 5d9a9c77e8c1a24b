// The main window's side panel: its column layout (normal, without the progress panel, reduced), the entries'
// headers, and — inside the real main-window content against the emulator — the two overlays, the mask that
// takes them down, the preferences row and the screens of the column.
#include "ui/mainwindow/VTLaunchWindowSidePanel.h"

#include "support/TestEnvironment.h"
#include "ui/collections/VTViewForEmptyScreenComponent.h"
#include "ui/mainwindow/VTDownloadsTab.h"
#include "ui/mainwindow/VTLWTabButtonsBar.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanel.h"
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"
#include "ui/mainwindow/VTNotificationsTab.h"
#include "ui/mainwindow/VTPluginsItem.h"
#include "ui/mainwindow/VTPreferencesComponent.h"
#include "ui/mainwindow/VTUserInfoPanel.h"
#include "ui/support/FlagStates.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/support/WindowedComponent.h"
#include "ui/widgets/ProgressBarPanel.h"

#include "ui/support/SignedInTest.h"
#include "ui/widgets/TaskPanel.h"

#include <gtest/gtest.h>

namespace
{
using vt::test::runMessageLoopUntil;

/** An entry whose bar makes the menu 150 high (32 for the header, two 59-pixel buttons), with an additional panel. */
class TestItem : public VTLaunchWindowTabbedPanelItem
{
public:
    TestItem (const juce::String& title, int buttonHeight, bool withPanel) : VTLaunchWindowTabbedPanelItem (nullptr)
    {
        m_bar = std::make_unique<VTLWTabButtonsBar> (title, (VTIcomoonIcons::ICON)0xE9A5, this);
        m_bar->setSize (196, 0);
        m_bar->m_buttonHeight = buttonHeight;
        m_bar->addTabButton ("One");
        m_bar->addTabButton ("Two");
        if (withPanel)
            m_additionalPanel = std::make_unique<juce::Component> ("additional");
    }

    VTLWTabButtonsBar* getTabBar() const override { return m_bar.get(); }
    VTLaunchWindowTabContentComponent* getContent() override { return &m_content; }
    VTLaunchWindowTabContentComponent* getContent (int tab) override { return tab == 0 ? &m_content : nullptr; }
    int getActiveTab() const override { return 0; }
    void setActiveTab (int) override { }
    int getTabsCount() const override { return 2; }
    void setNumEventsForTab (int, int) override { }
    int getNumEventsForTab (int) const override { return 0; }
    void buttonClicked (juce::Button*) override { }

private:
    std::unique_ptr<VTLWTabButtonsBar> m_bar;
    VTLaunchWindowTabContentComponent m_content;
};

/** The real main-window content on the desktop, signed in against the emulator. */
struct MainContent
{
    explicit MainContent (int width = 1200, int height = 700)
    {
        content = std::make_unique<VTLaunchWindowInterface> (nullptr);
        host = std::make_unique<vt::test::WindowedComponent> (*content, width, height);
    }

    ~MainContent()
    {
        host.reset();
        content.reset();
    }

    VTLaunchWindowSidePanel& side() { return content->getSidePanel(); }

    /** Both overlay slides ended. */
    bool settled()
    {
        auto& animator = juce::Desktop::getInstance().getAnimator();
        return !animator.isAnimating (&side().getNotificationsPanel()) && !animator.isAnimating (&side().getDownloadsPanel());
    }

    std::unique_ptr<VTLaunchWindowInterface> content;
    std::unique_ptr<vt::test::WindowedComponent> host;
};

struct VTLaunchWindowSidePanelTest : public vt::test::SignedInTest
{
};
} // namespace

TEST_F (VTLaunchWindowSidePanelTest, LaysTheColumnOut)
{
    VTLaunchWindowSidePanel side ("sidePanel", nullptr);
    TestItem item ("Browse", 59, true);
    side.addItem (&item);
    side.getProgressBarPanel().setVisible (true);
    side.setBounds (0, 0, 196, 700);
    side.resized();

    ASSERT_EQ (side.m_sideMenu->getHeight(), 150);
    EXPECT_EQ (side.m_sideMenu->getName(), "SideMenu");
    EXPECT_EQ (side.getPreferences().getBounds(), juce::Rectangle<int> (80, 0, 102, 52));
    EXPECT_EQ (side.getUserInfoPanel().getBounds(), juce::Rectangle<int> (0, 632, 196, 48));
    EXPECT_EQ (side.getProgressBarPanel().getBounds(), juce::Rectangle<int> (15, 602, 161, 20));
    EXPECT_EQ (side.m_sideMenu->getPosition(), juce::Point<int> (0, 60));
    EXPECT_EQ (item.m_additionalPanel->getBounds(), juce::Rectangle<int> (0, 232, 196, 370));
    EXPECT_EQ (side.getNotificationsPanel().getBounds(), juce::Rectangle<int> (-196, 60, 196, 542)) << "hidden";
    EXPECT_EQ (side.getDownloadsPanel().getBounds(), juce::Rectangle<int> (-196, 60, 196, 542));
    EXPECT_EQ (side.getOverlayBounds (true), juce::Rectangle<int> (0, 60, 196, 542));

    // Without the progress panel the additional panel and the overlays reach 10 pixels above the user panel.
    side.getProgressBarPanel().setVisible (false);
    EXPECT_EQ (item.m_additionalPanel->getBounds(), juce::Rectangle<int> (0, 232, 196, 390));
    EXPECT_EQ (side.getOverlayBounds (true), juce::Rectangle<int> (0, 60, 196, 562));

    // Reduced: no preferences row, a 68-pixel menu, the overlays where they were.
    const auto preferences = side.getPreferences().getBounds();
    side.m_reduced = true;
    side.setBounds (0, 0, 68, 700);
    side.resized();
    EXPECT_EQ (side.getPreferences().getBounds(), preferences);
    EXPECT_EQ (side.m_sideMenu->getPosition(), juce::Point<int> (0, 60));
    EXPECT_EQ (side.m_sideMenu->getWidth(), 68);
    EXPECT_EQ (side.getUserInfoPanel().getBounds(), juce::Rectangle<int> (0, 632, 68, 48));
    EXPECT_TRUE (side.getUserInfoPanel().m_reduced);
    EXPECT_TRUE (side.getProgressBarPanel().getProgressBarPanelLookAndFeel().m_reduced);
    EXPECT_TRUE (side.m_sideMenu->getHeader (0)->isReduced());
    EXPECT_TRUE (item.getTabBar()->isReduced());

    // Too low a column shrinks its parts from the bottom up, never below 0.
    side.m_reduced = false;
    side.setBounds (0, 0, 196, 40);
    side.resized();
    EXPECT_EQ (side.getPreferences().getHeight(), 40);
    EXPECT_EQ (side.getUserInfoPanel().getHeight(), 0);
    EXPECT_GE (item.m_additionalPanel->getHeight(), 0);
}

TEST_F (VTLaunchWindowSidePanelTest, HeadersShowTitleAndGlyphAndNoBadge)
{
    VTLaunchWindowSidePanel side ("sidePanel", nullptr);
    TestItem browse ("Browse", 40, true), plugins ("Plugin", 40, false);
    side.addItem (&browse);
    side.addItem (&plugins);
    side.setBounds (0, 0, 196, 700);
    side.resized();
    ASSERT_EQ (side.m_sideMenu->getNumPanels(), 2);
    EXPECT_EQ (side.m_items.size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        auto* header = side.m_sideMenu->getHeader (i);
        EXPECT_EQ (header->getName(), "SideMenuHeader");
        EXPECT_EQ (header->getHeight(), 32);
        ASSERT_EQ (header->getNumChildComponents(), 1);
        auto* badge = header->getChildComponent (0);
        EXPECT_FALSE (badge->isVisible()) << "no entry shows the badge";
    }

    // Active and inactive headers in every side-bar theme: the glyph's colour follows the state.
    auto* model = UIModel::VTUIModel::getInstance();
    const auto previous = model->getSideBarColourTheme()->getKind();
    for (int kind = 0; kind < 5; ++kind)
    {
        model->setSideBarColourTheme (kind);
        const auto* theme = model->getSideBarColourTheme();
        for (bool active : { true, false })
        {
            auto* header = side.m_sideMenu->getHeader (0);
            header->setActive (active);
            const auto image = vt::test::paintComponent (*header);
            const auto wanted = active ? theme->getMainMenuIconAndFontColourOn() : theme->getMainMenuIconAndFontColourOff();
            bool found = false;
            for (int x = 20; x < 41 && !found; ++x)
                for (int y = 7; y < 25 && !found; ++y)
                    found = vt::test::argbAt (image, x, y) == wanted.getARGB();
            EXPECT_TRUE (found) << kind << " " << active;
        }
    }
    model->setSideBarColourTheme ((int)previous);

    // The reduced header draws its glyph only, centred.
    side.m_reduced = true;
    side.setBounds (0, 0, 68, 700);
    side.resized();
    auto* header = side.m_sideMenu->getHeader (0);
    EXPECT_TRUE (header->isReduced());
    EXPECT_FALSE (header->getChildComponent (0)->isVisible());
}

TEST_F (VTLaunchWindowSidePanelTest, OverlaysSlideInOnceAndTheMaskTakesThemOut)
{
    MainContent main;
    auto& side = main.side();
    auto& mask = main.content->getTabbedPanelMask();
    ASSERT_EQ (side.getWidth(), 196);

    side.setShowNotificationsPanel (true);
    EXPECT_TRUE (mask.isVisible());
    EXPECT_EQ (mask.getNumListeners(), 1);
    side.setShowNotificationsPanel (true);
    EXPECT_EQ (mask.getNumListeners(), 1) << "no second mask request";
    EXPECT_FALSE (main.settled()) << "it slides";
    EXPECT_LT (side.getNotificationsPanel().getX(), 0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.settled(); }, 2000));
    EXPECT_EQ (side.getNotificationsPanel().getBounds(), side.getOverlayBounds (true));

    side.setShowDownloadPanel (true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.settled(); }, 2000));
    EXPECT_EQ (side.getDownloadsPanel().getX(), 0);
    // The sign-in's own background tasks may still hold a row for a moment.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return side.getDownloadsPanel().getEmptyScreen().isVisible(); }, 5000))
        << TaskPanel::getInstance()->getNumTaskComponents() << " rows";
    EXPECT_EQ (side.getDownloadsPanel().getEmptyScreen().m_mainLabel->getText(), "All tasks completed");

    // The preferences' toggle mirrors the open overlay once the mask reports.
    side.getPreferences().getNotificationsButton().setToggleState (true, juce::dontSendNotification);

    // A click on the mask ends (no endless back and forth), slides both out and turns the toggle off.
    main.host->click (mask);
    EXPECT_FALSE (mask.isVisible());
    EXPECT_FALSE (side.m_showNotificationsPanel);
    EXPECT_FALSE (side.m_showDownloadPanel);
    EXPECT_FALSE (side.getPreferences().getNotificationsButton().getToggleState());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.settled(); }, 2000));
    EXPECT_EQ (side.getNotificationsPanel().getX(), -196);
    EXPECT_EQ (side.getDownloadsPanel().getX(), -196);
    EXPECT_EQ (mask.getNumListeners(), 0);
}

TEST_F (VTLaunchWindowSidePanelTest, NotificationsButtonAndProgressPanelOpenTheirOverlays)
{
    vt::test::FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::notificationsPanel, FeatureState::enabled } }));
    MainContent main;
    auto& side = main.side();
    auto& mask = main.content->getTabbedPanelMask();

    auto& bell = side.getPreferences().getNotificationsButton();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return bell.isShowing(); }, 3000));
    main.host->click (bell);
    EXPECT_TRUE (side.m_showNotificationsPanel);
    EXPECT_TRUE (mask.isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.settled(); }, 2000));
    vt::test::renderScreens (*main.content, "SidePanel-notifications-open");

    // The bell again: the mask goes and both overlays with it.
    main.host->click (bell);
    EXPECT_FALSE (bell.getToggleState());
    EXPECT_FALSE (mask.isVisible());
    EXPECT_FALSE (side.m_showNotificationsPanel);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.settled(); }, 2000));

    // The progress panel's callback: true opens the downloads overlay, false takes the mask down.
    side.getProgressBarPanel().onClick (true);
    EXPECT_TRUE (side.m_showDownloadPanel);
    EXPECT_TRUE (mask.isVisible());
    side.getProgressBarPanel().onClick (false);
    EXPECT_FALSE (side.m_showDownloadPanel);
    EXPECT_FALSE (mask.isVisible());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return main.settled(); }, 2000));
}

TEST_F (VTLaunchWindowSidePanelTest, ColumnScreensSignedIn)
{
    vt::test::FlagStates flags;
    ASSERT_TRUE (flags.set ({ { Feature::notificationsPanel, FeatureState::enabled } }));
    MainContent main;
    auto& side = main.side();
    // The pointer away from the column (an earlier test may have left it over the bell).
    main.host->event (main.host->at (*main.content, { 1000, 400 }), false);
    runMessageLoopUntil ([&] { return false; }, 300);

    EXPECT_EQ (side.getPreferences().getX(), 80);
    EXPECT_EQ (side.m_sideMenu->getNumPanels(), 2);
    EXPECT_EQ (side.m_items[1], &main.content->getPluginsItem());
    // The overlays report to the tabbed panel, which the window's content makes after the column.
    for (VTLaunchWindowTabContentComponent* overlay : { (VTLaunchWindowTabContentComponent*)&side.getNotificationsPanel(),
                                                        (VTLaunchWindowTabContentComponent*)&side.getDownloadsPanel() })
    {
        EXPECT_EQ (overlay->m_tabbedPanelInterface, &main.content->getTabbedPanel());
        EXPECT_EQ (overlay->m_itemIndex, -1);
        EXPECT_EQ (overlay->m_tabIndex, -1);
    }
    auto& plugins = main.content->getPluginsItem();
    EXPECT_EQ (plugins.getTabBar()->getName(), "Plugin");
    EXPECT_EQ ((int)plugins.getTabBar()->m_icon, 0xE9D9);
    EXPECT_EQ (plugins.getTabBar()->getNumTabButtons(), 0);
    EXPECT_EQ (plugins.getContent (0), nullptr);
    EXPECT_EQ (plugins.getContent (1), nullptr);
    ASSERT_NE (plugins.getContent(), nullptr);
    EXPECT_TRUE (plugins.getContent()->getName().isEmpty());
    EXPECT_FALSE (plugins.getContent()->isOpaque());
    EXPECT_EQ (plugins.getTabsCount(), 1);
    EXPECT_EQ (plugins.getActiveTab(), 0);
    plugins.setNumEventsForTab (0, 3);
    EXPECT_EQ (plugins.getNumEventsForTab (0), 0);
    // The sound library's layer is active: the plugins entry changes nothing there.
    auto& tabbed = main.content->getTabbedPanel();
    auto* shown = tabbed.getCurrentContent();
    plugins.setActiveTab (0);
    EXPECT_EQ (plugins.getActiveTab(), 0);
    EXPECT_EQ (tabbed.getCurrentContent(), shown);
    EXPECT_EQ (tabbed.getActiveLayer(), 0);

    vt::test::renderScreens (side, "SidePanel-column");
    main.content->setSize (800, 700);
    main.host->event (main.host->at (*main.content, { 700, 400 }), false);
    main.content->m_mouseOverSidePanel = false;
    main.content->resized();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return side.m_reduced && side.getWidth() == 68; }, 2000));
    vt::test::renderScreens (side, "SidePanel-column-reduced");
}
