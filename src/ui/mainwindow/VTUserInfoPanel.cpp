/*
 * Draws the current user's address with a chevron and opens a call-out menu on a click. User,
 * environment and theme are read afresh at each paint, so a change of user needs no more than a
 * repaint. The menu's buttons turn into a command id, which is posted to the message queue and run
 * by performCommand or, when that is null, by the application. The menu's look-and-feel is shared
 * and outlives the single menu, while each menu belongs to its call-out box.
 */
#include "ui/mainwindow/VTUserInfoPanel.h"

#include "app/ApplicationCommandDispatcher.h"
#include "app/VTUIModel.h"
#include "app/VantrelleClientApplication.h"
#include "core/UserSettings.h"
#include "core/VTIcomoonIcons.h"
#include "server/VTAPI.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTIconWithTextButton.h"

// Empty by default; it is read when the posted command runs, not when the button is clicked.
std::function<void (juce::CommandID)> VTUserInfoPanel::performCommand;

namespace
{
juce::Font panelFont (float height)
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (height);
}

/** The selected environment's file when it is not the default one; a file that does not exist otherwise. */
juce::File nonDefaultEnvironmentFile()
{
    const auto file = VTAPI::getInstance()->getCurrentEnvironmentFile();
    // The name is compared without its extension. An empty File is the "nothing to show" answer
    // that paint tests for.
    if (file == juce::File() || file.getFileNameWithoutExtension() == UserSettings::DEFAULT_ENVIRONMENT)
        return {};
    return file;
}

// Does not create the manager, so a paint during shutdown cannot bring it back. No manager and no
// user both give an empty string, which callers take as "nobody signed in".
juce::String currentEmail()
{
    if (auto* users = UserInfoManager::getInstanceWithoutCreating())
        if (const auto user = users->getCurrentUser())
            return juce::String (user->email);
    return {};
}

// The caller owns the returned label; the menu puts it straight into a unique_ptr.
juce::Label* createLabel (const juce::String& name, const juce::String& text, float height, juce::Colour colour)
{
    auto* label = new juce::Label (name, text);
    label->setFont (panelFont (height));
    label->setJustificationType (juce::Justification::centredLeft);
    // A minimum scale of 1 keeps the letters from being squeezed; a text that is too long is cut
    // short instead.
    label->setMinimumHorizontalScale (1.0f);
    label->setColour (juce::Label::textColourId, colour);
    return label;
}

// The caller owns the returned button. The colours set here are those of the theme at this moment;
// the menu's applyColours sets them again when the theme changes.
VTIconWithTextButton* createIconWithTextButton (const juce::String& name, const juce::String& text, juce::juce_wchar glyph,
                                                float /*height: the glyph is always 26 high*/)
{
    auto* button
        = new VTIconWithTextButton (name, (VTIcomoonIcons::ICON)glyph, 26.0f, text, VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);
    button->getIconWithTextLookAndFeel().m_textX = 39;
    const auto* sideBar = UIModel::VTUIModel::getInstance()->getSideBarColourTheme();
    button->setColour (juce::TextButton::textColourOffId, sideBar->getIconAndFontColourOff());
    button->setColour (juce::TextButton::textColourOnId, sideBar->getIconAndFontColourOn());
    return button;
}

/** The menu's look-and-feel, shared by every menu of the panels; made with the first menu and deleted when
    the framework shuts down. */
struct SharedCallOutLookAndFeel : public juce::DeletedAtShutdown
{
    // Clearing the pointer keeps sharedCallOutLookAndFeel from handing out a deleted object.
    ~SharedCallOutLookAndFeel() override { instance = nullptr; }
    VTSoftCallOutBoxLookAndFeel lookAndFeel;
    static SharedCallOutLookAndFeel* instance;
};
SharedCallOutLookAndFeel* SharedCallOutLookAndFeel::instance = nullptr;

// Creation takes no lock, so this belongs on the message thread. Callers must not delete the
// result, as the framework does that at shutdown.
VTSoftCallOutBoxLookAndFeel& sharedCallOutLookAndFeel()
{
    if (SharedCallOutLookAndFeel::instance == nullptr)
        SharedCallOutLookAndFeel::instance = new SharedCallOutLookAndFeel();
    return SharedCallOutLookAndFeel::instance->lookAndFeel;
}

/** The user menu: the address, "Logout" and "Quit". */
class UserInfoPopupMenu : public juce::Component, private juce::Button::Listener, private UIModel::VTUIModelDefaultListener
{
public:
    explicit UserInfoPopupMenu (const juce::String& email)
    {
        UIModel::VTUIModel::getInstance()->addListener (this);
        const auto active = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getSideMenuActiveTabColour();
        m_email.reset (createLabel ("m_email", email, 20.0f, active));
        m_quitButton.reset (createIconWithTextButton ("m_quitButton", "Quit", 0xE940, 26.0f));
        m_logoutButton.reset (createIconWithTextButton ("m_logoutButton", "Logout", 0xE923, 26.0f));

        for (auto* child : std::initializer_list<juce::Component*> { m_email.get(), m_quitButton.get(), m_logoutButton.get() })
        {
            // Each child's name doubles as its component id, so it can be found with
            // findChildWithID.
            child->setComponentID (child->getName());
            addAndMakeVisible (child);
        }
        m_quitButton->addListener (this);
        m_logoutButton->addListener (this);
    }

    ~UserInfoPopupMenu() override { UIModel::VTUIModel::getInstance()->removeListener (this); }

    // An open menu follows a change of theme rather than keeping the colours it was made with.
    void appColourThemeChanged() override { applyColours(); }
    void sideBarColourThemeChanged() override { applyColours(); }

    // The address takes its colour from the app theme and the buttons from the side bar theme,
    // which is why both theme callbacks lead here.
    void applyColours()
    {
        auto* model = UIModel::VTUIModel::getInstance();
        m_email->setColour (juce::Label::textColourId, model->getAppColourTheme()->getSideMenuActiveTabColour());
        for (auto* button : { m_quitButton.get(), m_logoutButton.get() })
        {
            button->setColour (juce::TextButton::textColourOffId, model->getSideBarColourTheme()->getIconAndFontColourOff());
            button->setColour (juce::TextButton::textColourOnId, model->getSideBarColourTheme()->getIconAndFontColourOn());
        }
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getPopupMenuBackgroundColour());
    }

    // The address is laid out from the top and the buttons from the bottom. At a height of 120 the
    // address covers 8 to 28, "Logout" 61 to 83 and "Quit" 90 to 112; a taller menu widens the gap
    // between address and buttons.
    void resized() override
    {
        if (getLocalBounds().isEmpty())
            return;
        auto area = getLocalBounds().reduced (12, 8);
        m_email->setBounds (area.removeFromTop (20));
        area.removeFromTop (18);
        m_quitButton->setBounds (area.removeFromBottom (22));
        area.removeFromBottom (7);
        m_logoutButton->setBounds (area.removeFromBottom (22));
    }

private:
    void buttonClicked (juce::Button* button) override
    {
        juce::CommandID command = 0;
        if (button == m_logoutButton.get())
            command = ApplicationCommandDispatcher::logout;
        else if (button == m_quitButton.get())
            command = ApplicationCommandDispatcher::quit;
        else
            return;

        // Both commands delete the main window, and with it this box: the box goes first and the command runs
        // once this click has been handled.
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();

        // The lambda holds only the command id and no pointer to the menu, because the dismissed
        // box and the menu in it may be deleted before the lambda runs.
        juce::MessageManager::callAsync (
            [command]
            {
                if (VTUserInfoPanel::performCommand != nullptr)
                    VTUserInfoPanel::performCommand (command);
                else if (auto* app = juce::JUCEApplication::getInstance())
                    app->perform (juce::ApplicationCommandTarget::InvocationInfo (command));
            });
    }

    std::unique_ptr<juce::Label> m_email;
    std::unique_ptr<VTIconWithTextButton> m_quitButton;
    std::unique_ptr<VTIconWithTextButton> m_logoutButton;
};
} // namespace

VTUserInfoPanel::VTUserInfoPanel()
{
    // getInstance creates the manager if need be, so the panel can register before anyone else has
    // used it; the destructor takes the variant that does not create one.
    UserInfoManager::getInstance()->addListener (this);
}

VTUserInfoPanel::~VTUserInfoPanel()
{
    UserInfoManager::removeListenerWithoutCreating (this);
}

void VTUserInfoPanel::currentUserChanged()
{
    repaint();
}

// The event is not looked at, so any mouse button opens the menu.
void VTUserInfoPanel::mouseUp (const juce::MouseEvent&)
{
    displayUserPopupMenu();
}

// At a width of 220 the text runs from 22 to 186 and the chevron column from 190 to 206. Reduced,
// the chevron is centred in the whole strip and nothing else is drawn.
void VTUserInfoPanel::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto active = theme->getSideMenuActiveTabColour();
    const auto chevron = juce::String::charToString (chevronGlyph);

    if (m_reduced)
    {
        g.setColour (active);
        g.setFont (VTIcomoonIcons::getFont().withHeight (16.0f));
        g.drawText (chevron, juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
        return;
    }

    const auto m = juce::jmin (w, 22.0f);
    // t is the width left for text after the 22 margin and 34 for the chevron's side. At a width
    // of 56 or less it is 0 and the text is skipped, so the gradient below has a real length
    // whenever it is used.
    const auto t = (w - m) - juce::jmin (w - m, 34.0f);

    // Without a current user (never while the main window stands) only the chevron is drawn.
    const auto email = currentEmail();
    if (email.isNotEmpty() && t > 0.0f)
    {
        // The gradient serves as the text colour: opaque at the start of the text, transparent at
        // its end, so a long address fades before it reaches the chevron.
        g.setGradientFill (juce::ColourGradient (active, m, 0.0f, active.withAlpha ((juce::uint8)0), m + t, 0.0f, false));
        g.setFont (panelFont (17.0f));
        g.drawText (email, juce::Rectangle<float> (m, 0.0f, t, h / 2.0f), juce::Justification::centredLeft, true);

        const auto environment = nonDefaultEnvironmentFile();
        if (environment != juce::File())
        {
            g.setColour (theme->getSideMenuIconAndFontColourOff());
            g.setFont (panelFont (15.5f));
            // Starting 5 above the middle draws the two lines closer together: at a height of 60
            // the address has 0 to 30 and the file name 25 to 55.
            g.drawText (environment.getFileName(), juce::Rectangle<float> (m, h / 2.0f - 5.0f, t, h - h / 2.0f),
                        juce::Justification::centredLeft, true);
        }
    }

    auto column = juce::Rectangle<float> (0.0f, 0.0f, w, h);
    column.removeFromRight (juce::jmin (column.getWidth(), 14.0f));
    column = column.removeFromRight (juce::jmin (column.getWidth(), 16.0f));
    g.setColour (active);
    g.setFont (VTIcomoonIcons::getFont().withHeight (16.0f));
    g.drawText (chevron, column, juce::Justification::centred, true);
}

// Everything that can stop the menu is checked before the launch. Until then the unique_ptr owns
// the menu and frees it on an early return; after the launch the box owns it.
void VTUserInfoPanel::displayUserPopupMenu()
{
    auto& lookAndFeel = sharedCallOutLookAndFeel();

    const auto email = currentEmail();
    if (email.isEmpty())
        return;

    auto menu = std::make_unique<UserInfoPopupMenu> (email);
    // 24 is the 12 at each side that the menu's resized cuts off, and 28 is spare room. An address
    // 200 wide gives 252; the cap of 480 means a very long address is cut short in its label.
    const auto width = (int)(panelFont (20.0f).getStringWidthFloat (email) + 28.0f + 24.0f);
    menu->setSize (juce::jmin (width, 480), 120);

    juce::Component* window = nullptr;
    if (auto* app = VantrelleClientApplication::getApp())
        window = app->getMainWindow();
    if (window == nullptr)
        window = getTopLevelComponent();

    // The box goes into the window's content component where there is one, and into the window
    // itself otherwise.
    juce::Component* parent = window;
    if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
        if (auto* content = resizable->getContentComponent())
            parent = content;

    // getLocalArea below needs this panel to lie inside the parent, which fails for example while
    // the panel is not attached to the window.
    if (parent == nullptr || !parent->isParentOf (this))
        return;

    const auto area = parent->getLocalArea (this, getLocalBounds());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), area, parent);
    box.setArrowSize (0.0f);
    // The launch has already placed the box next to the panel; this replaces its left edge and
    // shifts it 12 down, so it has to come after the launch.
    box.setTopLeftPosition (60, box.getY() + 12);
    box.setLookAndFeel (&lookAndFeel);
    box.setAlpha (0.0f);
    // The target bounds are the present ones, read after the move, so only the alpha changes: from
    // 0 to 1 in 200 ms.
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, box.getBounds(), 1.0f, 200, false, 1.0, 1.0);
}
