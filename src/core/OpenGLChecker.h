#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

class OpenGLChecker;

/** The renderer of the check: on the OpenGL thread, once the native context exists, it finds out whether
    shaders can be used and hands the answer to its checker. */
class OpenGLRendererChecker : public juce::OpenGLRenderer
{
public:
    OpenGLRendererChecker (juce::OpenGLContext* context, OpenGLChecker* checker);
    ~OpenGLRendererChecker() override = default;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override { }
    void openGLContextClosing() override { }

private:
    juce::OpenGLContext* m_context;
    OpenGLChecker* m_checker;
};

/** Finds out, before the first window is shown, whether OpenGL rendering with shaders works here: it
    attaches the application's context to a hidden 1 by 1 window and tells its listeners the answer on the
    message thread. When no answer comes within the time-out (the native context could not be made), the
    listeners are told that OpenGL is not available. Create, start and destroy it on the message thread. */
class OpenGLChecker : private juce::AsyncUpdater, private juce::Timer
{
public:
    /** Told once, on the message thread, when the check has ended. */
    class Listener
    {
    public:
        /** Whether OpenGL with shaders is available. */
        virtual void checkingOpenGLFinished (bool works) = 0;
        virtual ~Listener() = default;
    };

    /** How long the check waits for the context before it answers "not available". */
    static constexpr int defaultTimeoutMs = 10000;

    /** Takes a share of the context that the application later uses for its windows. */
    explicit OpenGLChecker (std::shared_ptr<juce::OpenGLContext> context, int timeoutMs = defaultTimeoutMs);
    ~OpenGLChecker() override;

    /** Adds a listener unless it is there already; callable from any thread. */
    void addListener (Listener* listener);

    /** Removes a listener; a listener may remove itself while it is told. */
    void removeListener (Listener* listener);

    /** Starts the probe: shows the test window and attaches the context to it. Call once. */
    void startCheck();

    /** The answer: false until the check has found that OpenGL works. */
    bool isOpenGLWorking() const { return m_result.load(); }

    /** Whether a renderer that draws on the processor (no graphics card) counts as working. It does not by
        default: compiling the shaders and painting each frame there costs the message thread more than the
        framework's own software painting. Set before startCheck. */
    void setSoftwareRendererAccepted (bool accepted) { m_softwareAccepted = accepted; }

    /** The name the OpenGL driver gave its renderer, once the context was made (empty before, or without one). */
    juce::String getRendererName() const;

    /** Whether a renderer of that name draws on the processor: the software rasterisers of Mesa and the like. */
    static bool isSoftwareRenderer (const juce::String& rendererName);

    /** Whether the listeners have been told. */
    bool hasFinished() const { return m_finished; }

private:
    friend class OpenGLRendererChecker;

    /** From the renderer, on the OpenGL thread: whether shaders can be used, and the renderer's name. */
    void rendererAnswered (bool works, const juce::String& rendererName);

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void finish();

    std::shared_ptr<juce::OpenGLContext> m_context;
    std::unique_ptr<OpenGLRendererChecker> m_renderer;
    std::unique_ptr<juce::Component> m_component;
    std::atomic<bool> m_result { false }, m_answered { false };
    int m_timeoutMs;
    std::atomic<bool> m_softwareAccepted { false };
    mutable juce::CriticalSection m_rendererLock;
    juce::String m_rendererName;
    bool m_started = false;
    bool m_finished = false;
    juce::Array<Listener*> m_listeners;
    juce::CriticalSection m_listenersLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OpenGLChecker)
    JUCE_DECLARE_NON_COPYABLE (OpenGLChecker)
};
