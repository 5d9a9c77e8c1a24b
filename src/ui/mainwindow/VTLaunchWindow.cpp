/*
 * Runs the main window from restoring its bounds to storing them again on destruction. The
 * constructor checks the stored state with boundsOfState and liesOnAnyDisplay and otherwise
 * centres a default size. From then on a component listener waits for moves to settle, then uses
 * pickDisplay and refitToDisplay to keep the window's share of the screen on a display of another
 * size. Becoming visible or un-minimised also starts the connectivity thread, and delayed work
 * holds the window by weak reference.
 */
#include "ui/mainwindow/VTLaunchWindow.h"

#include "app/StatusItem.h"
#include "app/VTAppColours.h"
#include "server/OnlineChecker.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/mainwindow/VTMainWindowConstants.h"
#include "ui/mainwindow/VTNotificationListItemComponent.h"

const juce::String VTLaunchWindow::title ("Velkora Harbex ");

// An emptied function is allowed as well: closeButtonPressed then minimises, as if there were no
// tray.
std::function<bool()> VTLaunchWindow::trayHostRunning = [] { return StatusItem::isTrayHostRunning(); };

namespace
{
// Empty when no display is marked primary. Callers have to expect this: the resize limits fall
// back to a fixed number and refitToDisplay leaves the window as it is.
juce::Rectangle<int> mainDisplayArea (bool userArea)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return userArea ? display->userArea : display->totalArea;
    return {};
}

void startConnectivityChecks()
{
    // Does nothing without a checker, and starting a thread that already runs has no effect, so
    // this may be called on each show.
    if (auto* checker = OnlineChecker::getInstanceWithoutCreating())
        checker->startThread();
}
} // namespace

/** Re-fits the window 100 ms after a move, once the user has let go of it. */
class VTLaunchWindow::ResolutionChangedListener : public juce::ComponentListener, public juce::Timer
{
public:
    ResolutionChangedListener (VTLaunchWindow& window) : m_window (window), m_lastArea (mainDisplayArea (false)) { }
    ~ResolutionChangedListener() override { stopTimer(); }

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool) override
    {
        // Each move restarts the countdown, so the callback comes only after 100 ms without one.
        if (wasMoved)
            startTimer (100);
    }

    void timerCallback() override
    {
        // Returns without stopping the timer, which therefore asks again every 100 ms until the
        // drag is over.
        if (m_window.m_content != nullptr && m_window.m_content->m_isDragging)
            return;

        juce::Array<juce::Rectangle<int>> areas;
        for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
            areas.add (display.totalArea);

        const int index = pickDisplay (areas, m_window.getScreenBounds());
        if (index >= 0)
        {
            const auto display = areas[index];
            // Only the size matters. On a display of equal size the window is just laid out again,
            // and m_lastArea may keep its old position because refitToDisplay reads only its width
            // and height.
            if (display.getWidth() == m_lastArea.getWidth() && display.getHeight() == m_lastArea.getHeight())
            {
                m_window.resized();
                m_window.repaint();
            }
            else
            {
                // Without a last known area (no display was marked main) there is nothing to scale by.
                const auto bounds = refitToDisplay (m_window.getBounds(), display, m_lastArea);
                if (bounds != m_window.getBounds())
                    m_window.setBounds (bounds);
                // The next refit scales from this display; with the old area kept, the same factor
                // would be applied again after each move.
                m_lastArea = display;
                if (UIModel::VTUIModel::getInstance()->isOpenGLMode())
                    UIModel::VTUIModel::getInstance()->notifyOpenGLContextRefreshed();
            }
        }
        // Comes last because setBounds above is itself a move that starts the timer again.
        stopTimer();
    }

private:
    VTLaunchWindow& m_window;
    juce::Rectangle<int> m_lastArea;
};

int VTLaunchWindow::pickDisplay (const juce::Array<juce::Rectangle<int>>& displayAreas, juce::Rectangle<int> window)
{
    int best = -1;
    juce::int64 bestOverlap = 0;
    for (int i = 0; i < displayAreas.size(); ++i)
    {
        const auto overlap = displayAreas[i].getIntersection (window);
        // Widened before multiplying, so that the product is not limited to the range of int.
        const auto area = (juce::int64)overlap.getWidth() * overlap.getHeight();
        // The test for a positive area keeps displays without overlap out, since 0 >= 0 would
        // otherwise pick one.
        if (area > 0 && area >= bestOverlap)
        {
            best = i;
            bestOverlap = area;
        }
    }
    return best;
}

juce::Rectangle<int> VTLaunchWindow::refitToDisplay (juce::Rectangle<int> window, juce::Rectangle<int> display,
                                                     juce::Rectangle<int> lastDisplay)
{
    // Guards the divisions below against a zero size.
    if (lastDisplay.getWidth() <= 0 || lastDisplay.getHeight() <= 0)
        return window;
    if (display.getWidth() == lastDisplay.getWidth() && display.getHeight() == lastDisplay.getHeight())
        return window;

    // A 960x540 window at (2720, 100), last on a 1920x1080 display, has come onto one of 2560x1440
    // at (1920, 0). Half of each side gives 1280x720; the centre is x = 2720 + 480 = 3200 and y =
    // 720, so the window goes to (2560, 360).
    const int width = (int)((float)display.getWidth() * ((float)window.getWidth() / (float)lastDisplay.getWidth()));
    const int height = (int)((float)display.getHeight() * ((float)window.getHeight() / (float)lastDisplay.getHeight()));
    const int centreX = window.getX() + window.getWidth() / 2;
    const int centreY = display.getY() + display.getHeight() / 2;
    return juce::Rectangle<int> (width, height).withCentre ({ centreX, centreY });
}

std::optional<juce::Rectangle<int>> VTLaunchWindow::boundsOfState (const juce::String& state)
{
    auto tokens = juce::StringArray::fromTokens (state, false);
    tokens.removeEmptyStrings();
    // An empty state has no tokens; tokens[0] is then an empty string and the count below rejects
    // it. "fs 10 20 1050 700" loses its marker and leaves the four numbers.
    if (tokens[0] == "fs")
        tokens.remove (0);
    if (tokens.size() != 4)
        return std::nullopt;
    // A minus may stand only in front of digits: "-8" passes, while "1-2", "--5" and "-" fail.
    for (const auto& token : tokens)
        if (!token.containsOnly ("-0123456789") || token.lastIndexOfChar ('-') > 0 || token == "-")
            return std::nullopt;
    const juce::Rectangle<int> bounds (tokens[0].getIntValue(), tokens[1].getIntValue(), tokens[2].getIntValue(),
                                       tokens[3].getIntValue());
    // A negative position is valid, as displays may lie left of or above the main one, but a width
    // or height of zero or less is not.
    if (bounds.isEmpty())
        return std::nullopt;
    return bounds;
}

bool VTLaunchWindow::liesOnAnyDisplay (juce::Rectangle<int> window)
{
    // Any overlap is enough, even a corner.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.totalArea.intersects (window))
            return true;
    return false;
}

VTLaunchWindow::VTLaunchWindow (juce::PropertiesFile* settings)
    : juce::DocumentWindow (title, VTAppColours::TabContentBackground, juce::DocumentWindow::allButtons, true)
    , m_settings (settings)
{
    // The notifications list's rows show an icon made from a large picture: made meanwhile, off this thread.
    VTNotificationListItemComponent::makeIconInBackground();
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    UIModel::VTUIModel::getInstance()->initializeFromUserSettings (settings);

    setUsingNativeTitleBar (true);
    setTitleBarTextCentred (true);
    setBounds (0, 0, 0, 0);

    m_content = std::make_unique<VTLaunchWindowInterface> (settings);
    m_content->addChildComponent (*m_tooltipWindow);
    m_content->setName ("launchWindowInterface");
    // m_content keeps the ownership; false means that the window does not take its size from the
    // content.
    setContentNonOwned (m_content.get(), false);

    setResizable (true, false);
    const auto userArea = mainDisplayArea (true);
    setResizeLimits (minimumWidth, minimumHeight, userArea.getWidth() > 0 ? userArea.getWidth() : 16384,
                     userArea.getHeight() > 0 ? userArea.getHeight() : 16384);

    const auto state = settings != nullptr ? settings->getValue (WINDOW_STATE_PROPERTY) : juce::String();
    // boundsOfState only vets the text. The restore itself gets the whole string, so that a
    // full-screen marker takes effect too.
    bool restored = false;
    // A state that does not parse, or whose bounds lie off every display, gives the default bounds.
    if (const auto bounds = boundsOfState (state); bounds.has_value() && liesOnAnyDisplay (*bounds))
        restored = restoreWindowStateFromString (state);
    if (!restored)
        centreWithSize (defaultWidth, defaultHeight);

    getLookAndFeel().setColour (juce::PopupMenu::backgroundColourId, juce::Colours::whitesmoke);

    // Registered last, so the constructor's own changes of bounds do not start the timer.
    m_resolutionListener = std::make_unique<ResolutionChangedListener> (*this);
    addComponentListener (m_resolutionListener.get());
}

VTLaunchWindow::~VTLaunchWindow()
{
    VTNotificationListItemComponent::waitForIcon();
    removeComponentListener (m_resolutionListener.get());

    // A window below the minimum size is not stored, so the next start does not bring it back that
    // small; the earlier state stays in the settings.
    if (m_settings != nullptr && getWidth() >= minimumWidth && getHeight() >= minimumHeight)
    {
        m_settings->setValue (WINDOW_STATE_PROPERTY, getWindowStateAsString());
        m_settings->saveIfNeeded();
    }

    // The window lets go of the content before it is deleted, since it holds only a plain pointer
    // to it.
    clearContentComponent();
    m_content.reset();
    m_resolutionListener.reset();
    m_tooltipWindow.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLaunchWindow::setVisible (bool shouldBeVisible)
{
    // Named with its class because a plain setVisible would call this override again without end.
    juce::Component::setVisible (shouldBeVisible);
    if (shouldBeVisible)
        startConnectivityChecks();
}

void VTLaunchWindow::minimisationStateChanged (bool isNowMinimised)
{
    if (!isNowMinimised)
        startConnectivityChecks();
}

void VTLaunchWindow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();
}

void VTLaunchWindow::resized()
{
    juce::DocumentWindow::resized();
    // The content spans the whole window, so the resizing border has to lie above it to receive
    // the mouse at the edges.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::ResizableBorderComponent*> (child) != nullptr)
            child->toFront (false);
}

juce::BorderSize<int> VTLaunchWindow::getBorderThickness()
{
    return juce::BorderSize<int> (isFullScreen() ? 0 : 2);
}

juce::BorderSize<int> VTLaunchWindow::getContentComponentBorder()
{
    // No border: the content reaches under the 2-pixel resizing frame.
    return {};
}

void VTLaunchWindow::closeButtonPressed()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    // Hidden, only the tray icon brings the window back: without a tray it is minimised instead.
    if (trayHostRunning != nullptr && trayHostRunning())
        setVisible (false);
    else
        setMinimised (true);
}

void VTLaunchWindow::appColourThemeChanged()
{
    // Laid out twice under the new theme: one pixel narrower now, the width back on the next turn.
    setBounds (getBounds().withWidth (getWidth() - 1));
    // Setting unchanged bounds would lay nothing out, hence the detour: 1050 becomes 1049 and then
    // 1050 again. The window may be gone by the next turn, so the call checks the weak reference
    // first.
    juce::MessageManager::callAsync (
        [window = juce::WeakReference<VTLaunchWindow> (this)]
        {
            if (auto* target = window.get())
                target->setBounds (target->getBounds().withWidth (target->getWidth() + 1));
        });
    repaint();
}

void VTLaunchWindow::setVisibleWithDock (bool visible)
{
    juce::MessageManager::callAsync (
        [window = juce::WeakReference<VTLaunchWindow> (this), visible]
        {
            if (auto* target = window.get())
            {
                target->setVisible (visible);
                if (visible)
                {
                    // Focus can only go to a component that is showing, so the window is made
                    // visible and un-minimised before it asks for it.
                    target->setMinimised (false);
                    target->toFront (true);
                    target->grabKeyboardFocus();
                }
            }
        });
}
