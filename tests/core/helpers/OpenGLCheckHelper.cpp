// The OpenGL check in an application process of its own (set up like the real application), for the
// checker's tests:
//     vt_opengl_check_helper check <time-out in ms> [software]
//                                                       prints the answer, the renderer and what the test window
//                                                       did; with "software" a software renderer counts as working
//     vt_opengl_check_helper destroy                    destroys the checker before it can answer
// Every mode prints "told: <count>" at the end and quits with 0.
#include "core/OpenGLChecker.h"

#include <iostream>

namespace
{
class CheckApplication : public juce::JUCEApplication, private OpenGLChecker::Listener, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "OpenGLCheckHelper"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto arguments = getCommandLineParameterArray();
        const bool destroy = arguments[0] == "destroy";

        m_checker = std::make_unique<OpenGLChecker> (m_context, destroy ? 10000 : arguments[1].getIntValue());
        m_checker->setSoftwareRendererAccepted (destroy || arguments[2] == "software");
        m_checker->addListener (this);
        m_windowsBefore = juce::Desktop::getInstance().getNumComponents();
        m_started = juce::Time::getMillisecondCounter();
        m_checker->startCheck();
        std::cout << "windows-during: " << juce::Desktop::getInstance().getNumComponents() << std::endl;

        if (destroy)
        {
            m_checker = nullptr;
            startTimer (500);
        }
    }

    void shutdown() override
    {
        m_checker = nullptr;
        std::cout << "told: " << m_told << std::endl;
    }

private:
    void checkingOpenGLFinished (bool works) override
    {
        ++m_told;
        std::cout << "works: " << (works ? 1 : 0) << std::endl;
        std::cout << "renderer: " << m_checker->getRendererName() << std::endl;
        std::cout << "software: " << (OpenGLChecker::isSoftwareRenderer (m_checker->getRendererName()) ? 1 : 0) << std::endl;
        const auto maps = juce::File ("/proc/self/maps").loadFileAsString();
        std::cout << "driver-loaded: " << (maps.contains ("_dri.so") || maps.contains ("libLLVM") ? 1 : 0) << std::endl;
        std::cout << "elapsed: " << (juce::Time::getMillisecondCounter() - m_started) << std::endl;
        std::cout << "windows-before: " << m_windowsBefore << std::endl;
        std::cout << "windows-when-told: " << juce::Desktop::getInstance().getNumComponents() << std::endl;
        std::cout << "attached-when-told: " << (m_context->isAttached() ? 1 : 0) << std::endl;
        startTimer (200);
    }

    void timerCallback() override
    {
        stopTimer();
        quit();
    }

    std::shared_ptr<juce::OpenGLContext> m_context = std::make_shared<juce::OpenGLContext>();
    std::unique_ptr<OpenGLChecker> m_checker;
    int m_windowsBefore = 0;
    int m_told = 0;
    juce::uint32 m_started = 0;
};
} // namespace

START_JUCE_APPLICATION (CheckApplication)
