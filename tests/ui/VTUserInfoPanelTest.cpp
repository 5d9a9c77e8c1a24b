// The signed-in user's panel with the demo user of the emulator: its drawing at full and reduced width, with and
// without an environment line, its call-out menu (place, size, fade-in, layout) and the commands of its buttons.
#include "ui/mainwindow/VTUserInfoPanel.h"

#include "app/ApplicationCommandDispatcher.h"
#include "core/UserSettings.h"
#include "server/VTAPI.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"

namespace
{
/** A main window stand-in: the panel at the foot of a 220-pixel side strip of a 1000 x 700 content. */
struct UserPanelWindow
{
    // The content gets its size before it is handed over, because the window then takes its size
    // from it. The panel ends at 644 + 56 = 700, the content's bottom edge. The constructor waits
    // for the window to show, since click() needs its peer.
    UserPanelWindow()
    {
        content.setSize (1000, 700);
        content.addAndMakeVisible (panel);
        panel.setBounds (0, 644, 220, 56);
        top.setContentNonOwned (&content, true);
        top.setUsingNativeTitleBar (true);
        top.addToDesktop (top.getDesktopWindowStyleFlags());
        top.setVisible (true);
        top.toFront (true);
        vt::test::runMessageLoopUntil ([this] { return top.isShowing(); }, 2000);
    }

    ~UserPanelWindow()
    {
        // An open box belongs to the modal manager, which deletes it once it has left the modal state.
        if (auto* open = box())
        {
            // This only ends the modal state. The deletion follows from the message loop, so the
            // loop has to run before the members go, or the box would outlive the content it sits
            // in.
            open->exitModalState (0);
            vt::test::runMessageLoopUntil ([this] { return box() == nullptr; }, 2000);
        }
        top.removeFromDesktop();
    }

    // Sends a whole click through the window's peer: a move without buttons, a press and a
    // release, all at the target's centre in the window's coordinates. What the click sets off may
    // come later, so callers run the message loop before they look for a result.
    void click (juce::Component& target)
    {
        auto* peer = top.getPeer();
        const auto at = top.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        juce::Desktop::setMousePosition (top.localPointToGlobal (at.toInt()));
        for (auto buttons :
             { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time += 50);
        // Keeps two clicks from counting as a double click. Each event adds 50 ms, so with this
        // pause the next press comes 1150 ms after the last one by the events' own times, however
        // fast the test runs.
        time += 1000;
    }

    // Finds the open call-out among the content's direct children, or gives null when there is
    // none. It searches afresh on each call, so it can be polled while a box appears or goes away.
    juce::CallOutBox* box()
    {
        for (int i = content.getNumChildComponents(); --i >= 0;)
            if (auto* found = dynamic_cast<juce::CallOutBox*> (content.getChildComponent (i)))
                return found;
        return nullptr;
    }

    // Declared before the content and the panel, so it is destroyed after them; it does not own
    // the content. The last argument keeps it off the desktop until the constructor adds it.
    juce::DocumentWindow top { "user panel", juce::Colours::black, 0, false };
    juce::Component content;
    VTUserInfoPanel panel;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** Pixels of the panel's drawing whose alpha is at least 100, inside the area. */
bool userPanelInkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // An area wholly outside the image becomes empty here, so the loops do not run and the answer
    // is false.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 100)
                return true;
    return false;
}

// The size and the reduced flag stay set on the panel afterwards. The flag is set by hand and does
// not follow from the width given.
juce::Image paintUserPanel (VTUserInfoPanel& panel, int width, int height, bool reduced)
{
    panel.setSize (width, height);
    panel.m_reduced = reduced;
    return vt::test::paintComponent (panel);
}

struct VTUserInfoPanelTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        // The hook is static and may still hold a lambda that refers to a finished test's local
        // array, so it must be cleared after each test.
        VTUserInfoPanel::performCommand = nullptr;
        // The user's data lives in a singleton; without this, the next test could start with the
        // user of the last one.
        UserInfoManager::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};
} // namespace

TEST_F (VTUserInfoPanelTest, WithoutAUserOnlyTheChevronIsDrawnAndNoMenuOpens)
{
    UserPanelWindow window;
    const auto image = paintUserPanel (window.panel, 220, 56, false);
    EXPECT_TRUE (userPanelInkIn (image, { 190, 0, 16, 56 }));
    EXPECT_FALSE (userPanelInkIn (image, { 0, 0, 188, 56 }));
    window.click (window.panel);
    // That nothing opens can only be seen after giving a late box time to appear.
    vt::test::runMessageLoopFor (100);
    EXPECT_EQ (window.box(), nullptr);
}

TEST_F (VTUserInfoPanelTest, ThePanelDrawsTheAddressTheEnvironmentAndTheChevron)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    // The environment line is left out for the default environment, so the checks of the lower
    // half below need another one to be current.
    ASSERT_NE (VTAPI::getInstance()->getCurrentEnvironmentFile().getFileNameWithoutExtension(),
               UserSettings::DEFAULT_ENVIRONMENT);

    VTUserInfoPanel panel;
    auto full = paintUserPanel (panel, 220, 56, false);
    EXPECT_TRUE (userPanelInkIn (full, { 22, 0, 164, 28 })); // the address
    EXPECT_TRUE (userPanelInkIn (full, { 22, 28, 164, 28 })); // the environment's name
    EXPECT_TRUE (userPanelInkIn (full, { 190, 0, 16, 56 })); // the chevron at (W - 30, 0, 16, H)
    EXPECT_FALSE (userPanelInkIn (full, { 0, 0, 20, 56 }));
    EXPECT_FALSE (userPanelInkIn (full, { 208, 0, 12, 56 }));
    // The address fades out towards the right: its ink is fainter near the column's end than at its start.
    const auto active = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSideMenuActiveTabColour();
    EXPECT_TRUE (vt::test::hasColourIn (full, { 22, 0, 40, 28 }, active, 10, 200));

    auto reduced = paintUserPanel (panel, 60, 56, true);
    const auto ink = vt::test::inkBounds (reduced, 100);
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 30, 3);
    EXPECT_NEAR (ink.getCentreY(), 28, 4);
    EXPECT_LT (ink.getWidth(), 16);

    // In the default environment the second line is not drawn.
    auto folder = vt::test::makeTempFolder ("environments");
    // The copy has the same contents under the default name, so the name alone makes the
    // difference in the next drawing.
    const auto defaultFile = folder.getChildFile (UserSettings::DEFAULT_ENVIRONMENT);
    const auto previous = VTAPI::getInstance()->getCurrentEnvironmentFile();
    ASSERT_TRUE (previous.copyFileTo (defaultFile));
    VTAPI::getInstance()->setEnvironment (defaultFile);
    auto oneLine = paintUserPanel (panel, 220, 56, false);
    EXPECT_TRUE (userPanelInkIn (oneLine, { 22, 0, 164, 28 }));
    // Starts at 30 rather than 28, which leaves two pixels for the address line to reach below the
    // middle.
    EXPECT_FALSE (userPanelInkIn (oneLine, { 22, 30, 164, 26 }));
    // Goes back to the earlier file before the folder is deleted, so that the current environment
    // never names a file that is gone.
    VTAPI::getInstance()->setEnvironment (previous);
    folder.deleteRecursively();

    panel.setSize (220, 56);
    panel.m_reduced = false;
    vt::test::renderScreens (panel, "UserInfoPanel");
    panel.setSize (60, 56);
    panel.m_reduced = true;
    vt::test::renderScreens (panel, "UserInfoPanel-reduced");
}

TEST_F (VTUserInfoPanelTest, TheMenuFadesInAtItsPlaceAndItsButtonsPostTheCommands)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    juce::Array<juce::CommandID> commands;
    // Records the command ids in place of acting on them, so Quit can be clicked here.
    VTUserInfoPanel::performCommand = [&] (juce::CommandID id) { commands.add (id); };

    UserPanelWindow window;
    window.click (window.panel);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.box() != nullptr; }, 2000));
    auto* box = window.box();
    // Has to be read as soon as the box is found, as running the loop further lets the fade go on.
    EXPECT_LT (box->getAlpha(), 1.0f);
    EXPECT_EQ (box->getX(), 60);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return box->getAlpha() >= 1.0f; }, 2000));

    auto* menu = box->getChildComponent (0);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getHeight(), 120);
    EXPECT_LE (menu->getWidth(), 480);
    struct Case
    {
        const char* id;
        int y;
    };
    for (const auto& c : { Case { "m_email", 8 }, Case { "m_logoutButton", 61 }, Case { "m_quitButton", 90 } })
    {
        auto* child = menu->findChildWithID (c.id);
        ASSERT_NE (child, nullptr) << c.id;
        EXPECT_EQ (child->getY(), c.y) << c.id;
        EXPECT_EQ (child->getX(), 12) << c.id;
        // The margin is 12 on both sides, hence 24 less than the menu: 456 in a menu of 480.
        EXPECT_EQ (child->getWidth(), menu->getWidth() - 24) << c.id;
    }
    auto* email = dynamic_cast<juce::Label*> (menu->findChildWithID ("m_email"));
    ASSERT_NE (email, nullptr);
    EXPECT_EQ (email->getText(), vt::test::DevService::demoEmail);
    vt::test::renderScreens (window.top, "UserInfoPanel-menu");

    // Logout: the box goes and command 70 runs once the click is over; then Quit: 71.
    window.click (*menu->findChildWithID ("m_logoutButton"));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.box() == nullptr && commands.size() == 1; }, 2000));
    EXPECT_EQ (commands[0], (juce::CommandID)ApplicationCommandDispatcher::logout);

    // The first box has been deleted by now, so box and menu must not be used again; the second
    // round looks both up afresh.
    window.click (window.panel);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.box() != nullptr; }, 2000));
    window.click (*window.box()->getChildComponent (0)->findChildWithID ("m_quitButton"));
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.box() == nullptr && commands.size() == 2; }, 2000));
    EXPECT_EQ (commands[1], (juce::CommandID)ApplicationCommandDispatcher::quit);
}

TEST_F (VTUserInfoPanelTest, ALongAddressIsCutAndTheMenuStopsAt480)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());
    UserPanelWindow window;
    // 12 times 15 characters and 16 more make 196, far too wide for both the 164-pixel column and
    // the menu.
    const auto longAddress = juce::String::repeatedString ("very.long.name.", 12) + "@velkora.example";
    juce::DynamicObject::Ptr user = new juce::DynamicObject();
    user->setProperty ("email", longAddress);
    UserInfoManager::getInstance()->updateCurrentUser (juce::var (user.get()));
    ASSERT_TRUE (vt::test::runMessageLoopUntil (
        [&] { return juce::String (UserInfoManager::getInstance()->getCurrentUser()->email) == longAddress; }, 2000));

    const auto image = paintUserPanel (window.panel, 220, 56, false);
    // The gap between the column's end at 22 + 164 = 186 and the chevron's start at 190 must stay
    // empty.
    EXPECT_FALSE (userPanelInkIn (image, { 186, 0, 4, 28 })); // the address stays in its column
    vt::test::renderScreens (window.panel, "UserInfoPanel-long-address");

    window.click (window.panel);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return window.box() != nullptr; }, 2000));
    EXPECT_EQ (window.box()->getChildComponent (0)->getWidth(), 480);
}
