// The logger comes before the X headers, whose macros (None among them) would clash with its names.
#include "core/VTLogger.h"

// The X headers and JUCE's X window layer are needed to ask the display for OpenGL frame buffers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "core/OpenGLChecker.h"

#include <GL/glx.h>

namespace
{
/** Whether the display offers an OpenGL frame buffer of the kind a default context asks for. Without one
    the framework's OpenGL thread cannot make a context, and on this platform it fails hard trying, so
    the context is never attached then. Message thread. */
bool displayOffersOpenGL()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;
    int errorBase = 0, eventBase = 0;

    if (!glXQueryExtension (display, &errorBase, &eventBase))
        return false;

    const juce::OpenGLPixelFormat format;
    const int attributes[] = { GLX_RENDER_TYPE,
                               GLX_RGBA_BIT,
                               GLX_DOUBLEBUFFER,
                               True,
                               GLX_RED_SIZE,
                               format.redBits,
                               GLX_GREEN_SIZE,
                               format.greenBits,
                               GLX_BLUE_SIZE,
                               format.blueBits,
                               GLX_ALPHA_SIZE,
                               format.alphaBits,
                               GLX_DEPTH_SIZE,
                               format.depthBufferBits,
                               GLX_STENCIL_SIZE,
                               format.stencilBufferBits,
                               None };

    int count = 0;
    auto* configs = glXChooseFBConfig (display, juce::X11Symbols::getInstance()->xDefaultScreen (display), attributes, &count);

    if (configs != nullptr)
        juce::X11Symbols::getInstance()->xFree (configs);

    return configs != nullptr && count > 0;
}

/** Whether the display lets a client draw with a graphics card of its own: the X extensions of direct
    rendering (DRI3, DRI2, or the one of NVIDIA's driver). Without any of them, a client's OpenGL can only be a
    software renderer, which is known here without loading an OpenGL driver (Mesa's, with its compiler, takes
    tens of megabytes). Message thread. */
bool displayOffersDirectRendering()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    const juce::XWindowSystemUtilities::ScopedXLock xLock;

    for (const auto* extension : { "DRI3", "DRI2", "NV-GLX" })
    {
        int opcode = 0, eventBase = 0, errorBase = 0;

        if (juce::X11Symbols::getInstance()->xQueryExtension (display, extension, &opcode, &eventBase, &errorBase))
            return true;
    }

    return false;
}
} // namespace

OpenGLRendererChecker::OpenGLRendererChecker (juce::OpenGLContext* context, OpenGLChecker* checker)
    : m_context (context), m_checker (checker)
{
}

void OpenGLRendererChecker::newOpenGLContextCreated()
{
    // Only what this thread owns is asked: the context active on it. The context's attachment and the
    // test window belong to the message thread, which may still be attaching or already detaching.
    const bool current = juce::OpenGLContext::getCurrentContext() == m_context;
    const bool works = current && juce::OpenGLShaderProgram::getLanguageVersion() > 0;
    const auto* name = current ? reinterpret_cast<const char*> (juce::gl::glGetString (juce::gl::GL_RENDERER)) : nullptr;

    m_checker->rendererAnswered (works, name != nullptr ? juce::String::fromUTF8 (name) : juce::String());
}

//==============================================================================
OpenGLChecker::OpenGLChecker (std::shared_ptr<juce::OpenGLContext> context, int timeoutMs)
    : m_context (std::move (context))
    , m_renderer (std::make_unique<OpenGLRendererChecker> (m_context.get(), this))
    , m_component (std::make_unique<juce::Component>())
    , m_timeoutMs (timeoutMs)
{
}

OpenGLChecker::~OpenGLChecker()
{
    stopTimer();
    cancelPendingUpdate();

    // Detaching waits for the OpenGL thread, so that the renderer is no longer called once it goes.
    if (m_component != nullptr && m_context != nullptr && m_context->getTargetComponent() == m_component.get())
    {
        m_context->detach();
        m_context->setRenderer (nullptr);
    }

    m_component = nullptr;
    m_renderer = nullptr;
}

void OpenGLChecker::addListener (Listener* listener)
{
    const juce::ScopedLock sl (m_listenersLock);

    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void OpenGLChecker::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (m_listenersLock);
    m_listeners.removeAllInstancesOf (listener);
}

void OpenGLChecker::startCheck()
{
    if (m_started)
        return;

    m_started = true;

    if (m_context != nullptr && !m_softwareAccepted && !displayOffersDirectRendering())
    {
        VTLogger::writeToLog ("The display offers no direct rendering, so OpenGL would draw on the processor: the windows "
                              "are painted without OpenGL",
                              LogLevel::Info);
        triggerAsyncUpdate();
        return;
    }

    if (m_context == nullptr || !displayOffersOpenGL())
    {
        VTLogger::writeToLog ("The display offers no OpenGL frame buffer: OpenGL is not available", LogLevel::Error);
        triggerAsyncUpdate();
        return;
    }

    m_component->setBounds (0, 0, 1, 1);
    m_component->setVisible (true);
    m_component->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

    m_context->setRenderer (m_renderer.get());
    m_context->attachTo (*m_component);

    startTimer (m_timeoutMs);
}

juce::String OpenGLChecker::getRendererName() const
{
    const juce::ScopedLock sl (m_rendererLock);
    return m_rendererName;
}

bool OpenGLChecker::isSoftwareRenderer (const juce::String& rendererName)
{
    // Mesa's rasterisers ("llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", the older "Software Rasterizer" and
    // "swrast") and the Vulkan one that a layer may put under OpenGL.
    for (const auto* software : { "llvmpipe", "softpipe", "software rasterizer", "swrast", "lavapipe" })
        if (rendererName.containsIgnoreCase (software))
            return true;

    return false;
}

void OpenGLChecker::rendererAnswered (bool works, const juce::String& rendererName)
{
    {
        const juce::ScopedLock sl (m_rendererLock);
        m_rendererName = rendererName;
    }

    if (works && isSoftwareRenderer (rendererName) && !m_softwareAccepted)
        works = false;

    m_result = works;
    m_answered = true;
    triggerAsyncUpdate();
}

void OpenGLChecker::handleAsyncUpdate()
{
    finish();
}

void OpenGLChecker::timerCallback()
{
    if (m_finished)
        return;

    // An answer that has come but is not handled yet still counts.
    if (m_answered)
    {
        finish();
        return;
    }

    VTLogger::writeToLog ("No OpenGL context could be made within " + juce::String (m_timeoutMs) + " ms: OpenGL is not available",
                          LogLevel::Error);
    m_result = false;
    finish();
}

void OpenGLChecker::finish()
{
    stopTimer();

    if (m_finished)
        return;

    m_finished = true;
    cancelPendingUpdate();

    if (m_context != nullptr)
    {
        m_context->detach();
        m_context->setRenderer (nullptr);
    }

    // The test window disappears before anyone is told.
    m_component = nullptr;

    const bool works = m_result.load();
    const juce::WeakReference<OpenGLChecker> self (this);

    if (!works && m_answered && isSoftwareRenderer (getRendererName()))
        VTLogger::writeToLog ("The OpenGL renderer draws on the processor (" + getRendererName()
                                  + "): the windows are painted without OpenGL",
                              LogLevel::Info);

    // Last to first, reading the count again before each call, so that listeners may remove themselves.
    for (int i =
             [this]
             {
                 const juce::ScopedLock sl (m_listenersLock);
                 return m_listeners.size();
             }()
             - 1;
         i >= 0; --i)
    {
        Listener* listener = nullptr;
        {
            const juce::ScopedLock sl (m_listenersLock);
            i = juce::jmin (i, m_listeners.size() - 1);

            if (i < 0)
                break;

            listener = m_listeners.getUnchecked (i);
        }

        listener->checkingOpenGLFinished (works);

        // A listener may delete the checker.
        if (self == nullptr)
            return;
    }
}
