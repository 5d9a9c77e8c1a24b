#include "ui/mainwindow/VTLoginWindow.h"

#include "app/VTUIModel.h"
#include "ui/lookandfeel/VTFonts.h"

const juce::String VTLoginWindow::failureText { "Login failed: check your e-mail and password" };

class VTLoginWindow::Content : public juce::Component
{
public:
    Content()
    {
        title.setText ("Velkora Harbex", juce::dontSendNotification);
        title.setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (24.0f));
        title.setJustificationType (juce::Justification::centred);
        email.setTextToShowWhenEmpty ("E-mail", juce::Colours::grey);
        password.setTextToShowWhenEmpty ("Password", juce::Colours::grey);
        password.setPasswordCharacter (juce::juce_wchar (0x2022));
        status.setJustificationType (juce::Justification::centred);
        for (auto* component : std::initializer_list<juce::Component*> { &title, &email, &password, &button, &status })
            addAndMakeVisible (component);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getModalWindowBackgroundColour());
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (30, 20);
        title.setBounds (area.removeFromTop (40));
        area.removeFromTop (10);
        email.setBounds (area.removeFromTop (30));
        area.removeFromTop (8);
        password.setBounds (area.removeFromTop (30));
        area.removeFromTop (12);
        button.setBounds (area.removeFromTop (32));
        status.setBounds (area.removeFromTop (30));
    }

    juce::Label title, status;
    juce::TextEditor email, password;
    juce::TextButton button { "Login" };
};

/** Runs one sign-in off the message thread. */
class VTLoginWindow::Worker : public juce::Thread
{
public:
    Worker (VTLoginWindow& owner, juce::String emailText, juce::String passwordText)
        : juce::Thread ("VTLoginWindow"), window (&owner), protocol (owner.m_protocol), email (std::move (emailText)),
          password (std::move (passwordText))
    {
    }

    ~Worker() override { stopThread (-1); }

    void run() override
    {
        const bool signedIn = protocol != nullptr && protocol->tryLogin (email, password, {});
        juce::MessageManager::callAsync ([target = window, signedIn]
                                         {
                                             if (auto* owner = target.get())
                                                 owner->loginFinished (signedIn);
                                         });
    }

    juce::WeakReference<VTLoginWindow> window;
    VTLoginProtocol* protocol;
    const juce::String email, password;
};

VTLoginWindow::VTLoginWindow()
    : juce::DocumentWindow ("Velkora Harbex", juce::Colours::black, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    m_content = new Content();
    m_content->setSize (360, 280);
    setContentOwned (m_content, true);
    m_content->button.onClick = [this] { login(); };
    m_content->password.onReturnKey = [this] { login(); };
    centreWithSize (getWidth(), getHeight());
}

VTLoginWindow::~VTLoginWindow()
{
    m_worker = nullptr;
}

void VTLoginWindow::login()
{
    if (isLoggingIn())
        return;

    m_content->button.setEnabled (false);
    m_content->status.setText ({}, juce::dontSendNotification);
    m_worker = std::make_unique<Worker> (*this, m_content->email.getText().trim(), m_content->password.getText());
    m_worker->startThread();
}

bool VTLoginWindow::isLoggingIn() const
{
    return m_worker != nullptr && m_worker->isThreadRunning();
}

void VTLoginWindow::loginFinished (bool signedIn)
{
    m_content->button.setEnabled (true);

    if (signedIn)
    {
        if (m_protocol != nullptr)
            m_protocol->postLogin();
        return;
    }

    m_content->status.setText (failureText, juce::dontSendNotification);
}

juce::TextEditor& VTLoginWindow::getEmailEditor() { return m_content->email; }
juce::TextEditor& VTLoginWindow::getPasswordEditor() { return m_content->password; }
juce::TextButton& VTLoginWindow::getLoginButton() { return m_content->button; }
juce::Label& VTLoginWindow::getStatusLabel() { return m_content->status; }

void VTLoginWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
