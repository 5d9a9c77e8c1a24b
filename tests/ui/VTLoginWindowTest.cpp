// The login window against the service emulator and the real sign-in: its layout and painting, the states of a
// sign-in (form, signing in, failed, hidden), the keys, the quit question, the web links, a window deleted
// during a slow sign-in, and that neither field reaches the log.
#include "ui/mainwindow/VTLoginWindow.h"

#include "app/SignIn.h"
#include "core/FoldersManager.h"
#include "core/UrlOpener.h"
#include "core/UserData.h"
#include "core/UserSettings.h"
#include "database/DBConnector.h"
#include "library/UserInfoManager.h"
#include "server/CurlShare.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"
#include "support/DevService.h"
#include "support/LogCapture.h"
#include "support/SharedState.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"

#include <BinaryData.h>
#include <VTVersion.h>
#include <atomic>

namespace
{
/** The application's side of the sign-in: the real sign-in of the shell, with what the window asked. */
struct LoginRecordingProtocol : public VTLoginProtocol
{
    explicit LoginRecordingProtocol (juce::String rootFolder) : root (std::move (rootFolder)) { }

    // Runs away from the message thread, which goes on handling events meanwhile. That is why the
    // counters are atomic and the copied arguments are guarded by the lock.
    bool tryLogin (const juce::String& email, const juce::String& password, const juce::var& credentials) override
    {
        // Counted before the sign-in starts, so a test can wait for 1 and then act while the
        // attempt is still under way.
        ++attempts;
        {
            // Held only while the arguments are copied, not during the sign-in, so a test reading
            // them never waits for the network.
            const juce::ScopedLock sl (lock);
            lastEmail = email;
            lastPassword = password;
            lastCredentials = credentials;
        }
        const auto signedIn = SignIn::tryLogin (email, password, credentials, root).signedIn;
        // Counted once the sign-in has returned; together with "attempts" it tells a running
        // attempt from a finished one.
        ++finishedAttempts;
        return signedIn;
    }

    // Asks a component for its state and writes plain members, so it has to run on the message
    // thread, unlike tryLogin().
    void postLogin() override
    {
        ++postLogins;
        // Records whether the window was still up at this moment, from which a test learns that
        // the hiding comes afterwards.
        if (window != nullptr)
            windowVisibleAtPostLogin = window->isVisible();
    }

    juce::String root;
    std::atomic<int> attempts { 0 }, finishedAttempts { 0 };
    int postLogins = 0;
    bool windowVisibleAtPostLogin = false;
    // Becomes null by itself when the window is deleted, so postLogin() cannot reach a dead one.
    juce::Component::SafePointer<juce::Component> window;
    juce::CriticalSection lock;
    juce::String lastEmail, lastPassword;
    // Starts as a text and not as void, so a void value found later proves that the window passed
    // it.
    juce::var lastCredentials { "unset" };
};

// Gives the open alert window, or null when there is none; modal components of other kinds are
// passed over. Tests poll it, since the question opens and closes through the message loop.
juce::AlertWindow* openQuitQuestion()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            return alert;
    return nullptr;
}

struct VTLoginWindowTest : public vt::test::DrawingTest
{
    // Prepares the shared state from the bottom up: the snapshot, the emulator, settings that
    // select it, then the API that reads them. The hooks for links and for quitting come last, so
    // no test starts a browser or ends the process.
    void SetUp() override
    {
        snapshot = std::make_unique<vt::test::SharedStateSnapshot>();
        service = std::make_unique<vt::test::DevService>();
        root = juce::File::createTempFile ("login-root");
        // The settings file lies beside the root folder, not in it, so the tear-down has to delete
        // it separately.
        settings = std::make_unique<juce::PropertiesFile> (root.getSiblingFile (root.getFileName() + ".settings"),
                                                           UserSettings::getOptions());
        // The environment is written into the settings before the API receives them.
        service->installEnvironment (*settings);
        VTAPI::getInstance()->setUserSettings (settings.get());
        UserData::setEncryptionKey ("a test key of the user data");
        // Removes a record an earlier run may have left, so the offline test can only succeed with
        // the one its own first sign-in stores.
        SignIn::deleteRecord (vt::test::DevService::demoEmail);
        protocol = std::make_unique<LoginRecordingProtocol> (root.getFullPathName());
        UrlOpener::setLauncher (
            [this] (const juce::StringArray& arguments)
            {
                // Keeps the whole command as one line; returning true reports a successful start
                // although nothing was launched.
                opened.add (arguments.joinIntoString (" "));
                return true;
            });
        VTLoginWindow::quitApplication = [this] { ++quits; };
    }

    // Takes things down in the order of their use: the window, the hooks, the shared instances,
    // then the settings and the service those instances worked with, and the snapshot at the very
    // end.
    void TearDown() override
    {
        // A test stopped by a failed assertion can leave the question open; it is answered with
        // Cancel while its window still exists.
        if (auto* alert = openQuitQuestion())
            alert->exitModalState (0);
        // Deleting the window waits for a running sign-in, so it must come before anything that
        // sign-in uses is removed.
        window = nullptr;
        // This hook and the launcher capture the fixture and would outlive it, so both are
        // cleared.
        VTLoginWindow::quitApplication = nullptr;
        UrlOpener::setLauncher (nullptr);
        SignIn::deleteRecord (vt::test::DevService::demoEmail);
        UserInfoManager::deleteInstance();
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        OnlineChecker::deleteInstance();
        // The address is set on the class and not on the instance just deleted, so the default is
        // put back by hand.
        OnlineChecker::setProbeAddress (OnlineChecker::DEFAULT_PROBE_ADDRESS);
        // Was given a plain pointer to the settings, so it goes before they do.
        VTAPI::deleteInstance();
        CurlShare::deleteInstance();
        UserData::setEncryptionKey ({});
        settings->getFile().deleteFile();
        settings = nullptr;
        service = nullptr;
        root.deleteRecursively();
        snapshot = nullptr;
        vt::test::DrawingTest::TearDown();
    }

    /** A new window, on screen, signing in through the recording protocol. */
    VTLoginWindow& open()
    {
        // A second call replaces the window and deletes the first, so a reference returned earlier
        // must not be used afterwards; tests that open twice go through "window" or the new
        // reference.
        window = std::make_unique<VTLoginWindow>();
        window->setLoginProtocol (protocol.get());
        protocol->window = window.get();
        window->setVisible (true);
        window->toFront (true);
        // Waits until the window is really showing, because clicks and keys need its peer.
        vt::test::runMessageLoopUntil ([this] { return window->isShowing(); }, 2000);
        return *window;
    }

    // Fills the fields without sending change messages, so nothing the window might do on typing
    // takes place.
    void type (const juce::String& email, const juce::String& password)
    {
        window->getEmailEditor().setText (email, false);
        window->getPasswordEditor().setText (password, false);
    }

    /** A real click through the window's peer, at a point of the content. */
    void click (juce::Component& target)
    {
        // Without a peer there is nothing to click through. The assertion leaves only this helper,
        // not the test that called it.
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        // The peer expects positions relative to the window, so the middle of the target is
        // converted from the target's own coordinates.
        const auto at = window->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        // The desktop's pointer is moved as well, so code that asks for the mouse position finds
        // it where the events say it is.
        juce::Desktop::setMousePosition (window->localPointToGlobal (at.toInt()));
        // A move, a press and a release, 50 ms apart: the move puts the pointer over the target
        // before the button goes down.
        for (auto buttons :
             { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    mouseTime += 50);
        // Puts a second of event time between two clicks, so the next one is not taken for a
        // double click.
        mouseTime += 1000;
    }

    // This check and the two below exclude one another: the fields are visible and enabled here,
    // disabled during a sign-in and hidden after a failure. Waiting for one state can therefore
    // not end early in another.
    bool isFormState()
    {
        auto& c = window->getContent();
        return c.getEmailEditor().isVisible() && c.getEmailEditor().isEnabled() && c.getPasswordEditor().isVisible()
            && c.getPasswordEditor().isEnabled() && !c.getFailureLabel().isVisible()
            && c.getSubmitButton().getButtonText() == "LOGIN" && c.getSubmitButton().isEnabled() && !c.getSpinner().isVisible();
    }

    // The fields stay in sight but cannot be edited, and the button loses its text to the spinner.
    bool isSigningInState()
    {
        auto& c = window->getContent();
        return c.getEmailEditor().isVisible() && !c.getEmailEditor().isEnabled() && !c.getPasswordEditor().isEnabled()
            && !c.getFailureLabel().isVisible() && c.getSubmitButton().getButtonText().isEmpty()
            && !c.getSubmitButton().isEnabled() && c.getSpinner().isVisible();
    }

    // The message takes the place of the fields, and the same button now reads OK.
    bool isFailedState()
    {
        auto& c = window->getContent();
        return !c.getEmailEditor().isVisible() && !c.getPasswordEditor().isVisible() && c.getFailureLabel().isVisible()
            && c.getFailureLabel().getText() == "Failed to login user!" && c.getSubmitButton().getButtonText() == "OK"
            && c.getSubmitButton().isEnabled() && !c.getSpinner().isVisible();
    }

    std::unique_ptr<vt::test::SharedStateSnapshot> snapshot;
    std::unique_ptr<vt::test::DevService> service;
    juce::File root;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<LoginRecordingProtocol> protocol;
    // Declared after the protocol and so destroyed before it, as the window keeps a plain pointer
    // to it.
    std::unique_ptr<VTLoginWindow> window;
    juce::StringArray opened;
    int quits = 0;
    // Time stamp for the made-up pointer events. It only moves forward, by fixed steps, so how
    // fast the test runs does not change what counts as a double click.
    juce::int64 mouseTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (VTLoginWindowTest, ThePanelsPartsHaveTheirPlacesAndSizes)
{
    // Never shown and without a protocol: places and sizes must be right from construction on.
    VTLoginWindow login;
    EXPECT_FALSE (login.isVisible());
    EXPECT_EQ (login.getWidth(), 642);
    EXPECT_EQ (login.getHeight(), 402);
    EXPECT_EQ (login.getName(), "Velkora Harbex");
    EXPECT_FALSE (login.isUsingNativeTitleBar());
    ASSERT_NE (login.getCloseButton(), nullptr);
    EXPECT_EQ (login.getCloseButton()->getBounds(), juce::Rectangle<int> (601, 20, 20, 20));

    auto& content = login.getContent();
    // The 640 × 400 panel sits inside a border of 1 px on each side, which makes up the window's
    // 642 × 402.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (1, 1, 640, 400));

    struct Case
    {
        const char* id;
        juce::Rectangle<int> bounds;
        bool visible;
    };
    // These two widths depend on the fonts present, so they are read from the labels, and only the
    // centring on x = 320, half of 640, is fixed: a width of 101 gives 320 - 50 = 270.
    const auto titleWidth = content.getTitleLabel().getWidth();
    const auto versionWidth = content.getVersionLabel().getWidth();
    const Case cases[] = {
        { "titleLabel", { 320 - titleWidth / 2, 104, titleWidth, 22 }, true },
        { "versionLabel", { 320 - versionWidth / 2, 129, versionWidth, 14 }, true },
        { "loginTextEditor", { 195, 168, 250, 42 }, true },
        { "passwordTextEditor", { 195, 222, 250, 42 }, true },
        { "loginFailedLabel", { 195, 195, 250, 42 }, false },
        { "submitButton", { 257, 304, 126, 42 }, true },
    };
    for (const auto& c : cases)
    {
        auto* child = content.findChildWithID (c.id);
        ASSERT_NE (child, nullptr) << c.id;
        EXPECT_EQ (child->getBounds(), c.bounds) << c.id;
        EXPECT_EQ (child->isVisible(), c.visible) << c.id;
    }
    // The links at their places, at least their nominal widths and as wide as their texts, the sign-up link after the
    // caption.
    const auto forgot = content.getForgotPasswordButton().getBounds();
    EXPECT_EQ (forgot.getPosition(), juce::Point<int> (270, 272));
    EXPECT_EQ (forgot.getHeight(), 14);
    EXPECT_GE (forgot.getWidth(), 112);
    const auto signUp = content.getSignUpButton().getBounds();
    EXPECT_GE (signUp.getX(), 350);
    EXPECT_EQ (signUp.getY(), 378);
    EXPECT_EQ (signUp.getHeight(), 13);
    EXPECT_LE (signUp.getRight(), 640);
    const auto caption = content.getVersionLabel().getFont().getStringWidthFloat ("Don't have an account?");
    // The caption starts at x = 216, so the link has to begin after that plus the caption's
    // measured width, or the two would overlap.
    EXPECT_GE (signUp.getX(), 216 + (int)caption);
    // Shares its centre with the submit button: 309 + 11 and 257 + 63 are both 320, and 314 + 11
    // and 304 + 21 are both 325.
    EXPECT_EQ (content.getSpinner().getBounds(), juce::Rectangle<int> (309, 314, 22, 22));
    EXPECT_FALSE (content.getSpinner().isVisible());

    EXPECT_EQ (content.getTitleLabel().getText(), "Velkora Harbex");
    EXPECT_EQ (content.getSubmitButton().getButtonText(), "LOGIN");
    EXPECT_EQ (content.getForgotPasswordButton().getButtonText(), "Forgot password?");
    EXPECT_EQ (content.getSignUpButton().getButtonText(), "Get Started !");
    // The bullet character hides the password; 0 means that the e-mail is shown as typed.
    EXPECT_EQ (content.getPasswordEditor().getPasswordCharacter(), (juce::juce_wchar)0x2022);
    EXPECT_EQ (content.getEmailEditor().getPasswordCharacter(), (juce::juce_wchar)0);
    for (auto* label : { &content.getTitleLabel(), &content.getVersionLabel(), &content.getFailureLabel() })
        EXPECT_EQ (label->findColour (juce::Label::textColourId), COLOUR_CAPTIONS);
}

TEST_F (VTLoginWindowTest, TheBackgroundsFullSizePictureGoesWithThePanel)
{
    // The panel keeps the background rescaled; the full-size picture it was decoded into is of no use after it.
    const auto key = (juce::int64)(juce::pointer_sized_int)BinaryData::LoginBackground_png;
    // A second picture under a neighbouring key, still referenced here. It has to survive, which
    // shows that the panel gives up its own picture and does not simply empty the cache.
    const juce::Image heldElsewhere (juce::Image::ARGB, 4, 4, true);
    juce::ImageCache::addImageToCache (heldElsewhere, key + 1);
    {
        VTLoginWindowContentComponent content;
        // This only looks the key up and never decodes, so a valid image means that the panel's
        // construction put it there.
        EXPECT_TRUE (juce::ImageCache::getFromHashCode (key).isValid());
    }
    EXPECT_FALSE (juce::ImageCache::getFromHashCode (key).isValid());
    EXPECT_TRUE (juce::ImageCache::getFromHashCode (key + 1).isValid());
}

TEST_F (VTLoginWindowTest, TheVersionNamesANonDefaultEnvironment)
{
    // The emulator's environment is selected: "LocalEnvironment" follows the application's own version.
    const auto expected = juce::String ("Version ") + VT_APP_VERSION + " / LocalEnvironment";
    EXPECT_EQ (VTLoginWindowContentComponent::makeVersionText(), expected);

    auto folder = vt::test::makeTempFolder ("environments");
    // The same environment under the default's name: only the file name decides whether the
    // version text mentions it.
    const auto defaultFile = folder.getChildFile (UserSettings::DEFAULT_ENVIRONMENT);
    ASSERT_TRUE (service->environmentFile().copyFileTo (defaultFile));
    const auto previous = VTAPI::getInstance()->getCurrentEnvironmentFile();
    VTAPI::getInstance()->setEnvironment (defaultFile);
    EXPECT_EQ (VTLoginWindowContentComponent::makeVersionText(), juce::String ("Version ") + VT_APP_VERSION);

    // A name with markup and of 250 characters (near the file system's limit) stays plain text and the label
    // stays inside the panel.
    const auto oddFile = folder.getChildFile ("<b>" + juce::String::repeatedString ("x", 244) + "<i>");
    ASSERT_TRUE (service->environmentFile().copyFileTo (oddFile));
    VTAPI::getInstance()->setEnvironment (oddFile);
    {
        VTLoginWindowContentComponent content;
        // The text keeps the full name; it is the label's width that is limited.
        EXPECT_TRUE (content.getVersionLabel().getText().endsWith (" / " + oddFile.getFileName()));
        EXPECT_GE (content.getVersionLabel().getX(), 0);
        EXPECT_LE (content.getVersionLabel().getRight(), 640);
    }
    // Put back before the folder goes, as the selected environment is still a file inside it.
    VTAPI::getInstance()->setEnvironment (previous);
    folder.deleteRecursively();
}

TEST_F (VTLoginWindowTest, ThePanelPaintsItsBackgroundFooterCaptionAndLogo)
{
    // Painted on its own, without a window, so the corner pixel shows what the panel itself leaves
    // clear.
    VTLoginWindowContentComponent content;
    const auto image = vt::test::paintComponent (content);

    // Outside the rounded corner nothing is painted; the footer band is dark; the caption and the logo are white.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // x = 120 is left of the caption, which begins at 216, so this pixel shows the band and not a
    // letter.
    const auto footer = image.getPixelAt (120, 392);
    EXPECT_LT (footer.getBrightness(), 0.2f);
    EXPECT_TRUE (vt::test::hasColourIn (image, { 216, 378, 130, 14 }, juce::Colours::white, 40, 200));
    // The counterpart on the same lines but left of the caption: it shows that the white found
    // above is the text and not the background.
    EXPECT_FALSE (vt::test::hasColourIn (image, { 100, 378, 100, 14 }, juce::Colours::white, 40, 200));
    EXPECT_TRUE (vt::test::hasColourIn (image, { 294, 31, 53, 62 }, juce::Colours::white, 8, 250));
    EXPECT_FALSE (vt::test::hasColourIn (image, { 200, 31, 80, 62 }, juce::Colours::white, 40, 200));

    // The background picture stands behind the fields: not the flat grey alone.
    EXPECT_NE (image.getPixelAt (600, 200).getARGB(), juce::Colour (0xFF808080).withAlpha ((juce::uint8)0xCC).getARGB());

    const auto files = vt::test::renderScreens (content, "LoginWindow");
    EXPECT_EQ (files.size(), 2);
}

TEST_F (VTLoginWindowTest, AWrongPasswordFailsAndOkBringsTheFormBackWithItsText)
{
    auto& login = open();
    type (vt::test::DevService::demoEmail, "wrong password");
    ASSERT_TRUE (isFormState());

    click (login.getLoginButton());
    // Checked without running the message loop in between: the click itself must switch the window
    // over, and no answer can have been handled yet.
    EXPECT_TRUE (isSigningInState());
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([this] { return isFailedState(); }, 10000));
    EXPECT_EQ (protocol->attempts.load(), 1);
    EXPECT_EQ (protocol->postLogins, 0);
    EXPECT_TRUE (login.isVisible());
    EXPECT_TRUE (protocol->lastCredentials.isVoid());
    vt::test::renderScreens (login.getContent(), "LoginWindow-failed");

    // The button now means OK: it brings the form back and must not start another sign-in, so the
    // number of attempts stays at 1.
    click (login.getLoginButton());
    EXPECT_TRUE (isFormState());
    EXPECT_EQ (login.getEmailEditor().getText(), vt::test::DevService::demoEmail);
    EXPECT_EQ (login.getPasswordEditor().getText(), "wrong password");
    EXPECT_EQ (protocol->attempts.load(), 1);
}

TEST_F (VTLoginWindowTest, TheDemoAccountSignsInThenTheWindowHidesWithoutAQuestion)
{
    // In place before the window opens, so the log of the whole sign-in is captured, down to the
    // trace messages.
    vt::test::CapturingLogger logger;
    vt::test::ScopedLogLevel level (LogLevel::Trace);

    auto& login = open();
    type (vt::test::DevService::demoEmail, vt::test::DevService::demoPassword);
    // This click is delivered through the message loop, so its effect is waited for and not
    // checked at once.
    login.getLoginButton().triggerClick();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return protocol->attempts.load() == 1; }, 2000));
    juce::Array<juce::File> signingInScreens;
    // A quick answer may already have ended this state, so the picture is taken only if it still
    // lasts, and its absence is no failure.
    if (isSigningInState())
        signingInScreens = vt::test::renderScreens (login.getContent(), "LoginWindow-signing-in", 0);

    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return !login.isVisible(); }, 10000));
    EXPECT_EQ (protocol->postLogins, 1);
    // The application is told first and the window hides after that.
    EXPECT_TRUE (protocol->windowVisibleAtPostLogin);
    EXPECT_EQ (openQuitQuestion(), nullptr);
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (isFormState());
    // Success empties the password and keeps the e-mail, whereas a failure keeps both for another
    // try.
    EXPECT_TRUE (login.getPasswordEditor().isEmpty());
    EXPECT_EQ (login.getEmailEditor().getText(), vt::test::DevService::demoEmail);

    // A failed attempt too, then: the log never holds either field.
    open();
    type (vt::test::DevService::editorEmail, "a-secret-typed-wrongly");
    window->login();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([this] { return isFailedState(); }, 10000));
    const auto logged = logger.allText();
    // Checked first, since the searches below would also succeed on a log that captured nothing.
    EXPECT_TRUE (logged.isNotEmpty());
    for (const char* field : { vt::test::DevService::demoPassword, "a-secret-typed-wrongly", vt::test::DevService::demoEmail,
                               vt::test::DevService::editorEmail })
        EXPECT_FALSE (logged.contains (field)) << field;
}

TEST_F (VTLoginWindowTest, EmptyFieldsReachTheSignInUnchanged)
{
    auto& login = open();
    // Called directly, without the button; the window passes on what the fields hold and leaves
    // the refusal to the sign-in.
    login.login();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([this] { return isFailedState(); }, 10000));
    // These two are written on the sign-in's thread, so they are read under the same lock.
    const juce::ScopedLock sl (protocol->lock);
    EXPECT_EQ (protocol->lastEmail, "");
    EXPECT_EQ (protocol->lastPassword, "");
}

TEST_F (VTLoginWindowTest, TheOfflineSignInUsesTheStoredRecord)
{
    auto& login = open();
    type (vt::test::DevService::demoEmail, vt::test::DevService::demoPassword);
    login.login();
    // This first sign-in, with the service running, is what stores the record used below.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return protocol->postLogins == 1; }, 10000));

    // The emulator stops: the same account signs in again from the stored record.
    service = nullptr;
    // A new checker has to probe again, so the offline sign-in does not rest on what the old one
    // found while the service was running.
    OnlineChecker::deleteInstance();
    open();
    type (vt::test::DevService::demoEmail, vt::test::DevService::demoPassword);
    window->login();
    // Ends on either outcome, so a refused sign-in shows up at once and not after the full 15
    // seconds.
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return protocol->postLogins == 2 || isFailedState(); }, 15000));
    EXPECT_EQ (protocol->postLogins, 2);
    EXPECT_FALSE (window->isVisible());
    service = std::make_unique<vt::test::DevService>(); // for the tear-down
}

TEST_F (VTLoginWindowTest, AWindowDeletedDuringASlowSignInIsNeverCalledBack)
{
    // The answer is held back for 1.5 seconds, which leaves time to delete the window in the
    // middle of the attempt.
    service->injectFault (juce::JSON::parse (R"({"path": "/api/v3/users/auth/login*", "delay_ms": 1500})"));
    open();
    type (vt::test::DevService::demoEmail, vt::test::DevService::demoPassword);
    window->login();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return protocol->attempts.load() == 1; }, 2000));
    EXPECT_TRUE (isSigningInState());
    window->login(); // a second start while the first runs is dropped
    protocol->window = nullptr;
    window = nullptr; // waits for the attempt; its completion must find no window
    // Already 1 without any run of the message loop, so the window's destructor itself waited for
    // the attempt.
    EXPECT_EQ (protocol->finishedAttempts.load(), 1);
    // Gives a completion that may have been posted the chance to run; it must not lead to
    // postLogin().
    vt::test::runMessageLoopFor (300);
    // Still 1, so the second login() call above started nothing.
    EXPECT_EQ (protocol->attempts.load(), 1);
    EXPECT_EQ (protocol->postLogins, 0);
}

TEST_F (VTLoginWindowTest, KeysMoveFocusSubmitAndAskBeforeQuitting)
{
    auto& login = open();
    type ("nobody@velkora.example", "nothing");
    login.getEmailEditor().grabKeyboardFocus();
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return login.getEmailEditor().hasKeyboardFocus (true); }, 2000));

    // Goes through the peer, so the key reaches whichever component has the focus, as a real one
    // would.
    auto press = [&] (int key) { login.getPeer()->handleKeyPress (juce::KeyPress (key)); };
    // In the e-mail field Return only moves on to the password; the count of 0 below shows that
    // nothing was submitted.
    press (juce::KeyPress::returnKey);
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return login.getPasswordEditor().hasKeyboardFocus (true); }, 2000));
    EXPECT_EQ (protocol->attempts.load(), 0);

    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (vt::test::runMessageLoopUntil ([&] { return isFailedState(); }, 10000));
    EXPECT_EQ (protocol->attempts.load(), 1);
    // Leaves the failed state, because the first case below needs the e-mail field visible to give
    // it the focus.
    click (login.getLoginButton());

    // Escape in a field, Escape on the panel and the close button all ask; Cancel keeps the window, OK quits.
    struct Case
    {
        const char* how;
        std::function<void()> ask;
        // The value the question is closed with: 0 for Cancel and 1 for OK.
        int answer;
        // A running total over the cases, not the number for this one alone.
        int quitsAfter;
    };
    const Case cases[] = {
        { "Escape in the e-mail field",
          [&]
          {
              login.getEmailEditor().grabKeyboardFocus();
              press (juce::KeyPress::escapeKey);
          },
          0, 0 },
        { "Escape on the panel",
          [&]
          {
              login.getContent().grabKeyboardFocus();
              press (juce::KeyPress::escapeKey);
          },
          0, 0 },
        { "the close button", [&] { click (*login.getCloseButton()); }, 1, 1 },
    };
    // Without this the panel would not take the focus itself, and the second case would not test
    // Escape outside a field.
    login.getContent().setWantsKeyboardFocus (true);
    for (const auto& c : cases)
    {
        c.ask();
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([] { return openQuitQuestion() != nullptr; }, 2000)) << c.how;
        auto* alert = openQuitQuestion();
        EXPECT_EQ (alert->getName(), "Close application") << c.how;
        EXPECT_TRUE (alert->getTopLevelComponent() != nullptr);
        alert->exitModalState (c.answer);
        ASSERT_TRUE (vt::test::runMessageLoopUntil ([] { return openQuitQuestion() == nullptr; }, 2000)) << c.how;
        // The answer is handled through the message loop, so it gets a moment to arrive before the
        // count is read; this matters most for Cancel, where nothing else would show it.
        vt::test::runMessageLoopFor (50);
        EXPECT_EQ (quits, c.quitsAfter) << c.how;
        // True even after OK, since quitting is only a call to the hook, which counts here.
        EXPECT_TRUE (login.isVisible()) << c.how;
    }
}

TEST_F (VTLoginWindowTest, TheLinksOpenThroughTheOpenerAndDraggingStaysOnScreen)
{
    auto& login = open();
    click (login.getContent().getForgotPasswordButton());
    click (login.getContent().getSignUpButton());
    ASSERT_EQ (opened.size(), 2);
    // Only the end is compared, as the launcher may receive a program and its arguments in front
    // of the address.
    EXPECT_TRUE (opened[0].endsWith (VTLoginWindowContentComponent::forgotPasswordUrl)) << opened[0];
    EXPECT_TRUE (opened[1].endsWith (VTLoginWindowContentComponent::signUpUrl)) << opened[1];

    // A press without movement leaves the window where it is; a drag far past the display's corner stops at it.
    const auto display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (login.getScreenBounds())->userArea;
    const auto start = login.getPosition();
    auto* peer = login.getPeer();
    // Uses the same running time stamp as click(), so the events of both stay in order.
    auto send = [&] (juce::Point<float> at, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                mouseTime += 50);
    };
    // A point near the top, well left of the close button at x = 601, where the window can be
    // dragged.
    const juce::Point<float> grip (100.0f, 20.0f);
    send (grip, {});
    send (grip, juce::ModifierKeys::leftButtonModifier);
    send (grip, {});
    EXPECT_EQ (login.getPosition(), start);

    // A second of event time keeps this press from counting as a double click with the one before.
    mouseTime += 1000;
    send (grip, {});
    send (grip, juce::ModifierKeys::leftButtonModifier);
    send (grip + juce::Point<float> (-5000.0f, -5000.0f), juce::ModifierKeys::leftButtonModifier);
    send (grip + juce::Point<float> (-5000.0f, -5000.0f), {});
    EXPECT_TRUE (display.contains (login.getBounds())) << login.getBounds().toString() << " in " << display.toString();
    // The window did move, so being inside the display is not merely its starting position.
    EXPECT_NE (login.getPosition(), start);
}
