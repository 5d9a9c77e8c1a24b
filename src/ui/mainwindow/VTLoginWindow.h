#pragma once

#include "app/VTLoginProtocol.h"
#include "ui/lookandfeel/VTModalWindowLookAndFeel.h"
#include "ui/mainwindow/VTMainWindowConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LoadingAnimating;
class VTModalWindowsLinkButton;
class VTModalWindowsTextButton;
class VTModalWindowsTextEditor;

/** The panel of the login window: logo, title, version, the two fields, the login button with its spinner,
    the failure text and the two web links over the background picture. */
class VTLoginWindowContentComponent : public juce::Component, private juce::Button::Listener, private juce::TextEditor::Listener
{
public:
    VTLoginWindowContentComponent();
    ~VTLoginWindowContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The listener of the submit button (replacing the one set before); not owned. */
    void setSubmitButtonListener (juce::Button::Listener* listener);

    /** "Version " and the application's version, with " / " and the environment file's name when it is not
        the default environment. */
    static juce::String makeVersionText();

    /** Where the two web links lead. */
    static const juce::String forgotPasswordUrl, signUpUrl;

    juce::Label& getTitleLabel() { return *m_titleLabel; }
    juce::Label& getVersionLabel() { return *m_versionLabel; }
    juce::Label& getFailureLabel() { return *m_loginFailedLabel; }
    juce::TextEditor& getEmailEditor();
    juce::TextEditor& getPasswordEditor();
    juce::TextButton& getSubmitButton();
    juce::TextButton& getForgotPasswordButton();
    juce::TextButton& getSignUpButton();
    LoadingAnimating& getSpinner() { return *m_spinner; }

private:
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;

    std::unique_ptr<juce::Drawable> m_logo;
    juce::Image m_background;
    std::unique_ptr<LoadingAnimating> m_spinner;
    juce::Button::Listener* m_submitListener = nullptr;

    std::unique_ptr<juce::Label> m_versionLabel;
    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<juce::Label> m_loginFailedLabel;
    std::unique_ptr<VTModalWindowsTextEditor> m_loginTextEditor;
    std::unique_ptr<VTModalWindowsTextEditor> m_passwordTextEditor;
    std::unique_ptr<VTModalWindowsLinkButton> m_forgotPasswordButton;
    std::unique_ptr<VTModalWindowsTextButton> m_submitButton;
    std::unique_ptr<VTModalWindowsLinkButton> m_getStartedButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTLoginWindowContentComponent)
};

/** The frameless, draggable login window. The sign-in runs on the window's worker thread; on success
    postLogin follows on the message thread and the window hides, on failure the window says so. Escape and
    the close button ask whether to quit the application. */
class VTLoginWindow : public juce::DocumentWindow, private juce::KeyListener, private juce::Button::Listener
{
public:
    VTLoginWindow();
    ~VTLoginWindow() override;

    /** The application's sign-in; not owned. */
    void setLoginProtocol (VTLoginProtocol* protocol) { m_protocol = protocol; }

    /** Starts a sign-in with what is typed (as the login button does). */
    void login();

    /** True while a sign-in runs. */
    bool isLoggingIn() const;

    VTLoginWindowContentComponent& getContent() { return *m_content; }
    juce::TextEditor& getEmailEditor();
    juce::TextEditor& getPasswordEditor();
    juce::TextButton& getLoginButton();
    /** The failure text, shown after a failed sign-in. */
    juce::Label& getStatusLabel();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void closeButtonPressed() override;

    /** The text shown after a failed sign-in. */
    static const juce::String failureText;

    /** Ends the application once the user has confirmed; null asks the running application to quit. */
    static std::function<void()> quitApplication;

private:
    class Worker;

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void buttonClicked (juce::Button* button) override;
    void tryLogin (juce::Button* button);
    void loginFinished (bool signedIn);

    bool m_escapeCloses = true;
    bool m_confirmClose = true;
    juce::ComponentDragger m_dragger;
    juce::ComponentBoundsConstrainer m_constrainer;
    std::unique_ptr<VTLoginWindowContentComponent> m_content;
    VTModalWindowLookAndFeel m_lookAndFeel;
    VTLoginProtocol* m_protocol = nullptr;
    std::unique_ptr<Worker> m_worker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTLoginWindow)
    JUCE_DECLARE_NON_COPYABLE (VTLoginWindow)
};
