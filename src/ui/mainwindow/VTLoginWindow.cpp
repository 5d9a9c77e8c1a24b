/*
 * Shows the sign-in panel and runs each attempt on a background thread. A click on the submit
 * button reaches VTLoginWindow::buttonClicked, which starts a Worker through tryLogin; the Worker
 * posts its result to the message thread, where loginFinished either closes the window or shows
 * the failure. The submit button's caption doubles as the state: LOGIN starts an attempt, an empty
 * caption means one is running, OK dismisses a failure. The content component only draws, lays out
 * and forwards keys and links, and the window owns it.
 */
#include "ui/mainwindow/VTLoginWindow.h"

#include "core/UrlOpener.h"
#include "core/UserSettings.h"
#include "model/ImageCacher.h"
#include "server/VTAPI.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTModalWindowsLinkButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <BinaryData.h>
#include <VTVersion.h>

namespace
{
// Both captions are compared in VTLoginWindow::buttonClicked to decide what a click does, so the
// button must be given exactly these texts.
const juce::String loginText { "LOGIN" };
const juce::String okText { "OK" };
const juce::String footerCaption { "Don't have an account?" };

// The left edge of the footer's caption, shared by paint, which draws it, and resized, which
// places the sign-up link after it. A width of 640 gives 220 - 4 = 216.
int captionX (int width)
{
    return (int)((float)(width - 200) * 0.5f) - 4;
}

juce::Font captionFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (14.5f);
}

// A scale of 1 keeps a label from squeezing text that is too long, so it is cut with an ellipsis
// instead; without a border the text has the label's whole width.
std::unique_ptr<juce::Label> makeCaption (const juce::String& name, const juce::String& text, juce::Font font)
{
    auto label = std::make_unique<juce::Label> (name, text);
    label->setComponentID (name);
    label->setFont (font);
    label->setColour (juce::Label::textColourId, COLOUR_CAPTIONS);
    label->setJustificationType (juce::Justification::centred);
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize ({});
    return label;
}

std::unique_ptr<VTModalWindowsLinkButton> makeLink (const juce::String& name, const juce::String& text)
{
    auto link = std::make_unique<VTModalWindowsLinkButton> (name, text, true);
    link->setComponentID (name);
    // The same font that resized measures the link's text with; a different one here would make
    // the link's computed width wrong.
    link->getLinkLookAndFeel().m_font = captionFont();
    link->getLinkLookAndFeel().m_useGraphicsFont = false;
    return link;
}
} // namespace

const juce::String VTLoginWindowContentComponent::forgotPasswordUrl { "https://www.velkora.example/forgot" };
const juce::String VTLoginWindowContentComponent::signUpUrl { "https://www.velkora.example/signup" };

VTLoginWindowContentComponent::VTLoginWindowContentComponent()
{
    m_logo = juce::Drawable::createFromImageData (BinaryData::VantrelleLogo_svg, BinaryData::VantrelleLogo_svgSize);
    m_background
        = ImageCacher::getImageFromBinaryData (BinaryData::LoginBackground_png, BinaryData::LoginBackground_pngSize, 640, 370);

    m_spinner = std::make_unique<LoadingAnimating> (22, 22);
    m_spinner->setUseFixedColour (true);
    m_spinner->setFixedColour (juce::Colours::white);
    m_spinner->m_drawBackground = false;

    m_titleLabel = makeCaption ("titleLabel", "Velkora Harbex",
                                VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (22.0f));
    m_versionLabel = makeCaption ("versionLabel", makeVersionText(), captionFont());
    m_loginFailedLabel = makeCaption ("loginFailedLabel", VTLoginWindow::failureText, captionFont());
    m_loginTextEditor = std::make_unique<VTModalWindowsTextEditor> ("loginTextEditor", "Email");
    // The last argument is the bullet character drawn in place of what is typed.
    m_passwordTextEditor
        = std::make_unique<VTModalWindowsTextEditor> ("passwordTextEditor", "Password", (juce::juce_wchar)0x2022);
    m_forgotPasswordButton = makeLink ("forgotPasswordButton", "Forgot password?");
    m_submitButton = std::make_unique<VTModalWindowsTextButton> ("submitButton", loginText);
    m_getStartedButton = makeLink ("getStartedButton", "Get Started !");

    for (auto* editor : { m_loginTextEditor.get(), m_passwordTextEditor.get() })
    {
        editor->setComponentID (editor->getName());
        editor->addListener (this);
    }
    // VTLoginWindow::buttonClicked recognises the button by this ID and ignores the others.
    m_submitButton->setComponentID ("submitButton");
    m_forgotPasswordButton->addListener (this);
    m_getStartedButton->addListener (this);

    addAndMakeVisible (*m_titleLabel);
    addAndMakeVisible (*m_versionLabel);
    // Added hidden, like the spinner below: the window shows them for a failure and during an
    // attempt.
    addChildComponent (*m_loginFailedLabel);
    addAndMakeVisible (*m_loginTextEditor);
    addAndMakeVisible (*m_passwordTextEditor);
    addAndMakeVisible (*m_forgotPasswordButton);
    addAndMakeVisible (*m_submitButton);
    addAndMakeVisible (*m_getStartedButton);
    addChildComponent (*m_spinner);

    // Comes last because it triggers resized(), which uses the children without null checks.
    setSize (640, 400);
}

VTLoginWindowContentComponent::~VTLoginWindowContentComponent()
{
    setSubmitButtonListener (nullptr);

    // The background was decoded at its full size (9 MB) into the framework's image cache, which keeps a picture
    // nothing holds for seconds after its last use; the panel only ever needed it rescaled. The panel goes at a
    // sign-in, when no picture that nothing holds is of use either (they are the login's or the previous user's).
    juce::ImageCache::releaseUnusedImages();
}

// Builds the text of the version label. The environment file's name is added only when there is
// such a file and it is not the default one: version 3.1 with a non-default test.json reads
// "Version 3.1 / test.json".
juce::String VTLoginWindowContentComponent::makeVersionText()
{
    juce::String version (VT_APP_VERSION);
    // The compiled-in version stands only when no application object exists, as when the code runs
    // inside a host.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        version = app->getApplicationVersion();

    const auto file = VTAPI::getInstance()->getCurrentEnvironmentFile();
    if (file != juce::File() && file.getFileNameWithoutExtension() != UserSettings::DEFAULT_ENVIRONMENT)
        version << " / " << file.getFileName();

    return "Version " + version;
}

juce::TextEditor& VTLoginWindowContentComponent::getEmailEditor()
{
    return *m_loginTextEditor;
}
juce::TextEditor& VTLoginWindowContentComponent::getPasswordEditor()
{
    return *m_passwordTextEditor;
}
juce::TextButton& VTLoginWindowContentComponent::getSubmitButton()
{
    return *m_submitButton;
}
juce::TextButton& VTLoginWindowContentComponent::getForgotPasswordButton()
{
    return *m_forgotPasswordButton;
}
juce::TextButton& VTLoginWindowContentComponent::getSignUpButton()
{
    return *m_getStartedButton;
}

// Keeps one outside listener at a time: the former one is taken off before the new one is added,
// and null only detaches. The listener is not owned, so it has to detach itself before it goes, as
// the window's destructor does.
void VTLoginWindowContentComponent::setSubmitButtonListener (juce::Button::Listener* listener)
{
    if (m_submitListener != nullptr)
        m_submitButton->removeListener (m_submitListener);
    m_submitListener = listener;
    if (m_submitListener != nullptr)
        m_submitButton->addListener (m_submitListener);
}

// Paints from back to front: the grey panel, the picture, the footer strip, its caption and the
// logo.
void VTLoginWindowContentComponent::paint (juce::Graphics& g)
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    juce::Path panel;
    panel.addRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);
    g.setColour (juce::Colour (0xFF808080).withAlpha ((juce::uint8)0xCC));
    g.fillPath (panel);
    // Everything after this stays inside the rounded shape; otherwise the picture's square corners
    // would show on the transparent window.
    g.reduceClipRegion (panel);

    if (m_background.isValid())
        g.drawImage (m_background, { 0.0f, 0.0f, w, h }, juce::RectanglePlacement::stretchToFit);

    g.setColour (COLOUR_FOOTER_BG.withAlpha ((juce::uint8)0xCC));
    // Reaches 2 pixels past the left, right and bottom edges, where the clip trims it. At a height
    // of 400 it starts at y 368.
    g.fillRect (-2, getHeight() - 32, getWidth() + 4, 34);

    const auto font = captionFont();
    g.setFont (font);
    g.setColour (COLOUR_CAPTIONS);
    // With the font height of 14.5 and a panel height of 400 this is 7 + 400 - 15 - 3 = 389.
    const auto baseline = (int)((int)font.getHeight() / 2 + getHeight() - 15) - 3;
    g.drawSingleLineText (footerCaption, captionX (getWidth()), baseline);

    // The logo is null if its data could not be parsed. At a width of 640 it sits at x 294, 53
    // wide and 62 high.
    if (m_logo != nullptr)
        m_logo->drawWithin (g, juce::Rectangle<int> ((int)(w * 0.5f - 26.0f), 31, 53, 62).toFloat(),
                            juce::RectanglePlacement::stretchToFit, 1.0f);
}

// Places the children from top to bottom, each from the one above, so the order of the calls
// matters: a changed title or version height moves everything down to the submit button. At 640 x
// 400 the email field lands at y 168, the password field at 222 and the submit button at 304.
void VTLoginWindowContentComponent::resized()
{
    const int cx = getWidth() / 2;

    const auto titleFont = m_titleLabel->getFont();
    const int w1 = (int)std::ceil (titleFont.getStringWidthFloat (m_titleLabel->getText())) + 12;
    m_titleLabel->setBounds (cx - w1 / 2, (int)(115.0f - titleFont.getHeight() / 2.0f), w1, (int)titleFont.getHeight());

    // A long environment name is cut with an ellipsis inside the panel rather than widening the label past it.
    const auto versionFont = m_versionLabel->getFont();
    // This is half the label's width: at 640 it is at most 300, which leaves 20 pixels free on
    // either side.
    const int w2 = juce::jmin ((int)std::ceil (versionFont.getStringWidthFloat (m_versionLabel->getText())), cx - 20);
    m_versionLabel->setBounds (cx - w2, (int)((float)(m_titleLabel->getBottom() + 11) - versionFont.getHeight() / 2.0f), 2 * w2,
                               (int)versionFont.getHeight());

    m_loginTextEditor->setBounds (cx - 125, m_versionLabel->getBottom() + 25, 250, 42);
    m_passwordTextEditor->setBounds (cx - 125, m_loginTextEditor->getBottom() + 12, 250, 42);
    // Halfway between the two fields, at y 195 in the default size. The fields are hidden while
    // the label shows, so they do not overlap on screen.
    m_loginFailedLabel->setBounds (cx - 125, (m_loginTextEditor->getY() + m_passwordTextEditor->getY()) / 2, 250, 42);
    // The links keep their places; a link's text may run wider than its nominal width, so a link grows to its
    // text and the sign-up link starts after the footer's caption.
    const auto linkFont = captionFont();
    const auto linkWidth = [&linkFont] (juce::Button& link, int nominal)
    { return juce::jmax (nominal, (int)std::ceil (linkFont.getStringWidthFloat (link.getButtonText())) + 2); };
    m_forgotPasswordButton->setBounds (270, m_passwordTextEditor->getBottom() + 8, linkWidth (*m_forgotPasswordButton, 112), 14);
    m_submitButton->setBounds (cx - 63, m_passwordTextEditor->getBottom() + 40, 126, 42);
    // Centred on the submit button, whose caption is emptied while the spinner turns.
    m_spinner->setBounds (m_submitButton->getX() + m_submitButton->getWidth() / 2 - m_spinner->getWidth() / 2,
                          m_submitButton->getY() + m_submitButton->getHeight() / 2 - m_spinner->getHeight() / 2,
                          m_spinner->getWidth(), m_spinner->getHeight());
    // The link normally starts at 350, or 4 pixels after the caption's end if the text runs
    // further than that.
    const auto captionEnd = captionX (getWidth()) + (int)std::ceil (linkFont.getStringWidthFloat (footerCaption)) + 4;
    m_getStartedButton->setBounds (juce::jmax (350, captionEnd), getHeight() - 22, linkWidth (*m_getStartedButton, 100), 13);
}

// Handles the two links only; clicks on the submit button go to the listener given to
// setSubmitButtonListener.
void VTLoginWindowContentComponent::buttonClicked (juce::Button* button)
{
    if (button == m_forgotPasswordButton.get())
        UrlOpener::openUrl (forgotPasswordUrl);
    else if (button == m_getStartedButton.get())
        UrlOpener::openUrl (signUpUrl);
}

// Return moves from the email to the password and from there submits. The enabled check matters
// because the button is disabled during an attempt.
void VTLoginWindowContentComponent::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == m_loginTextEditor.get())
        m_passwordTextEditor->grabKeyboardFocus();
    else if (&editor == m_passwordTextEditor.get() && m_submitButton->isEnabled())
        m_submitButton->triggerClick();
}

void VTLoginWindowContentComponent::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Outside a document window there is nothing to close and the key has no effect.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->closeButtonPressed();
}

//==============================================================================
const juce::String VTLoginWindow::failureText { "Failed to login user!" };
// Called once the user confirms quitting; while it is empty, closeButtonPressed asks the
// application object to quit instead.
std::function<void()> VTLoginWindow::quitApplication;

/** Runs one sign-in off the message thread and reaches the window only through a weak reference, so that an
    attempt that outlives the window (a slow service) finishes harmlessly. */
class VTLoginWindow::Worker : public juce::Thread
{
public:
    // Runs on the message thread and takes along all that run() needs, so the background thread
    // reads no member of the window.
    Worker (VTLoginWindow& owner, juce::String emailText, juce::String passwordText)
        : juce::Thread ("SamplerMainEditor::Task")
        , window (&owner)
        , protocol (owner.m_protocol)
        , email (std::move (emailText))
        , password (std::move (passwordText))
    {
    }

    // The sign-in itself has its own time limits; the window waits for the attempt rather than leaving
    // the thread running against a protocol that may be gone.
    ~Worker() override { stopThread (-1); }

    void run() override
    {
        // Without a protocol the attempt counts as failed.
        const bool signedIn = protocol != nullptr && protocol->tryLogin (email, password, juce::var());
        // The password leaves the job as soon as the attempt is over.
        password = juce::String();
        // The message carries its own copy of the weak reference and the result, not a pointer to
        // this job, so it stays valid after the job is deleted.
        juce::MessageManager::callAsync (
            [target = window, signedIn]
            {
                if (auto* owner = target.get())
                    owner->loginFinished (signedIn);
            });
    }

    juce::WeakReference<VTLoginWindow> window;
    // Not owned. A later change of the window's protocol does not touch an attempt already
    // started.
    VTLoginProtocol* protocol;
    juce::String email, password;
};

VTLoginWindow::VTLoginWindow() : juce::DocumentWindow ("Velkora Harbex", juce::Colours::transparentWhite, 7, true)
{
    m_lookAndFeel.m_closeButtonColourOn = juce::Colours::white;
    m_lookAndFeel.m_closeButtonColourOff = juce::Colours::white;
    m_lookAndFeel.m_scale = 1.0f;

    setLookAndFeel (&m_lookAndFeel);
    setUsingNativeTitleBar (false);
    // Without a title bar there is nothing to grab, so the window is moved through mouseDown and
    // mouseDrag below.
    setTitleBarHeight (0);

    m_content = std::make_unique<VTLoginWindowContentComponent>();
    // False leaves out the events of child components: dragging inside a text field selects text
    // and does not move the window.
    m_content->addMouseListener (this, false);
    m_content->addKeyListener (this);
    m_content->setSubmitButtonListener (this);

    // The window takes the content's size but not its ownership, which stays with m_content.
    setContentNonOwned (m_content.get(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (false);
    setDropShadowEnabled (false);
    // Amounts far beyond the window's size mean that all of it must stay on the display: for the
    // top edge the allowed overhang is min (65536 - height, 0), which is 0 for a height of 400.
    m_constrainer.setMinimumOnscreenAmounts (65536, 65536, 65536, 65536);
}

VTLoginWindow::~VTLoginWindow()
{
    m_content->removeMouseListener (this);
    m_content->removeKeyListener (this);
    m_content->setSubmitButtonListener (nullptr);
    // The window lets go of the content before the content is deleted, since it holds only a plain
    // pointer to it.
    clearContentComponent();
    m_content = nullptr;
    m_protocol = nullptr;
    // The look and feel is a member and dies with the window, so no component may still point to
    // it.
    setLookAndFeel (nullptr);
    // Waits for a running attempt to end. The message thread is busy here meanwhile, so the posted
    // result is handled only once the window is gone, and the weak reference is null by then.
    m_worker = nullptr;
}

juce::TextEditor& VTLoginWindow::getEmailEditor()
{
    return m_content->getEmailEditor();
}
juce::TextEditor& VTLoginWindow::getPasswordEditor()
{
    return m_content->getPasswordEditor();
}
juce::TextButton& VTLoginWindow::getLoginButton()
{
    return m_content->getSubmitButton();
}
juce::Label& VTLoginWindow::getStatusLabel()
{
    return m_content->getFailureLabel();
}

// Acts like a click and so follows the caption: it starts an attempt at LOGIN, dismisses a shown
// failure at OK and does nothing while an attempt runs.
void VTLoginWindow::login()
{
    buttonClicked (&m_content->getSubmitButton());
}

bool VTLoginWindow::isLoggingIn() const
{
    return m_worker != nullptr && m_worker->isThreadRunning();
}

void VTLoginWindow::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getComponentID() != "submitButton")
        return;

    const auto text = button->getButtonText();
    if (text == loginText)
    {
        if (m_protocol != nullptr)
            tryLogin (button);
    }
    else if (text == okText)
    {
        // Back from the failure message to the form; the fields still hold what was typed, so a
        // small mistake can be corrected.
        m_content->getEmailEditor().setVisible (true);
        m_content->getPasswordEditor().setVisible (true);
        m_content->getFailureLabel().setVisible (false);
        button->setButtonText (loginText);
    }
}

void VTLoginWindow::tryLogin (juce::Button* button)
{
    // While an attempt runs a new one is dropped.
    if (isLoggingIn())
        return;

    // Read here because components may be used only on the message thread, not from the worker.
    auto email = m_content->getEmailEditor().getText();
    auto password = m_content->getPasswordEditor().getText();

    button->setEnabled (false);
    m_content->getSpinner().setVisible (true);
    // With an empty caption buttonClicked matches neither state, so even a direct call of login()
    // has no effect during the attempt.
    button->setButtonText ({});
    m_content->getEmailEditor().setEnabled (false);
    m_content->getPasswordEditor().setEnabled (false);

    // Replaces the worker of the attempt before. Its thread has ended, as checked above, so
    // deleting it does not block.
    m_worker = std::make_unique<Worker> (*this, std::move (email), std::move (password));
    m_worker->startThread();
}

// Called on the message thread by the message a worker posts. It first undoes what tryLogin
// locked, then goes on by the result.
void VTLoginWindow::loginFinished (bool signedIn)
{
    auto& button = m_content->getSubmitButton();
    button.setEnabled (true);
    m_content->getSpinner().setVisible (false);
    button.setButtonText (loginText);
    m_content->getEmailEditor().setEnabled (true);
    m_content->getPasswordEditor().setEnabled (true);

    if (signedIn)
    {
        // The window lives on hidden while the user is signed in: the password is not kept in it.
        m_content->getPasswordEditor().clear();

        // The protocol's follow-up may delete this window; after the call no member may be touched
        // unless the pointer is still set.
        juce::Component::SafePointer<VTLoginWindow> self (this);
        if (m_protocol != nullptr)
            m_protocol->postLogin();

        if (self != nullptr)
        {
            const auto confirm = m_confirmClose;
            // Switched off for this one call so that closeButtonPressed hides the window without
            // asking whether to quit, then put back for the user's own closing.
            m_confirmClose = false;
            closeButtonPressed();
            m_confirmClose = confirm;
        }
        return;
    }

    // The failure label takes the place of the fields, and the OK caption makes the next click
    // bring them back.
    m_content->getEmailEditor().setVisible (false);
    m_content->getPasswordEditor().setVisible (false);
    m_content->getFailureLabel().setVisible (true);
    button.setButtonText (okText);
}

// Returns true only for an escape that closes the window; other keys are passed on.
bool VTLoginWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && m_escapeCloses)
    {
        closeButtonPressed();
        return true;
    }
    return false;
}

void VTLoginWindow::mouseDown (const juce::MouseEvent& e)
{
    // The event comes from the content, so its position is converted to the window's coordinates,
    // which the dragger works in.
    m_dragger.startDraggingComponent (this, e.getEventRelativeTo (this));
}

void VTLoginWindow::mouseDrag (const juce::MouseEvent& e)
{
    // Ignores the slight movement of an ordinary click, so the window does not jump.
    if (e.mouseWasDraggedSinceMouseDown())
        m_dragger.dragComponent (this, e.getEventRelativeTo (this), &m_constrainer);
}

// Hides the window when no confirmation is wanted, otherwise asks whether to quit the application.
// In neither case is the window deleted here.
void VTLoginWindow::closeButtonPressed()
{
    if (!m_confirmClose)
    {
        // The modal state is ended before hiding, so that a caller waiting for it gets its result,
        // 0.
        if (isCurrentlyModal (false))
            exitModalState (0);
        setVisible (false);
        return;
    }

    // The question is asked without a nested loop: the answer arrives in the callback.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Close application")
                                      .withMessage ("Do you really want to quit the application?")
                                      .withButton ("OK")
                                      .withButton ("Cancel")
                                      .withAssociatedComponent (this),
                                  [] (int result)
                                  {
                                      // 1 stands for the first button, OK; any other result leaves
                                      // the application running and the window as it is.
                                      if (result != 1)
                                          return;
                                      if (quitApplication != nullptr)
                                          quitApplication();
                                      else if (auto* app = juce::JUCEApplicationBase::getInstance())
                                          app->systemRequestedQuit();
                                  });
}
