#pragma once

#include "app/VTLoginProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The login window: e-mail, password and a login button. The sign-in runs on the window's worker
    thread; on success postLogin follows on the message thread, on failure the window says so. */
class VTLoginWindow : public juce::DocumentWindow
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

    juce::TextEditor& getEmailEditor();
    juce::TextEditor& getPasswordEditor();
    juce::TextButton& getLoginButton();
    juce::Label& getStatusLabel();

    void closeButtonPressed() override;

    /** The text shown after a failed sign-in. */
    static const juce::String failureText;

private:
    class Content;
    class Worker;
    void loginFinished (bool signedIn);

    VTLoginProtocol* m_protocol = nullptr;
    std::unique_ptr<Worker> m_worker;
    Content* m_content = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VTLoginWindow)
    JUCE_DECLARE_NON_COPYABLE (VTLoginWindow)
};
