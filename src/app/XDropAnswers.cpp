// The framework's X11 declarations (its window system, its table of the X library's functions) are only visible with
// the X headers asked for before its module header is read; this file is built without the precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/XDropAnswers.h"

#include <map>

namespace
{
/** What the installed object needs: the framework's own functions it stands in front of, and the last position that a
    drag's source gave for each of the application's windows (in the display's pixels). Message thread only. */
struct Hooks
{
    juce::X11Symbols::XNextEvent nextEvent = nullptr;
    juce::X11Symbols::XSendEvent sendEvent = nullptr;
    std::map<::Window, juce::Point<int>> positions;
};

Hooks* hooks = nullptr;

juce::ComponentPeer* peerOf (::Window window)
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); (::Window) (juce::pointer_sized_uint)peer->getNativeHandle() == window)
            return peer;
    return nullptr;
}

const juce::XWindowSystemUtilities::Atoms& atoms()
{
    return juce::XWindowSystem::getInstance()->getAtoms();
}

/** Keeps the position of each drag message a window of ours receives; a drag that enters or leaves starts afresh. */
void heard (const XClientMessageEvent& message)
{
    const auto& names = atoms();
    if (message.message_type == names.XdndPosition)
        hooks->positions[message.window]
            = { (int)((unsigned long)message.data.l[2] >> 16) & 0xffff, (int)(message.data.l[2] & 0xffff) };
    else if (message.message_type == names.XdndEnter || message.message_type == names.XdndLeave)
        hooks->positions.erase (message.window);
}

/** Sets the framework's answer to a drag's source from what happens to the drop at the window's last position. */
void answering (XClientMessageEvent& message)
{
    const auto& names = atoms();
    const bool status = message.message_type == names.XdndStatus;
    if (!status && message.message_type != names.XdndFinished)
        return;

    const auto window = (::Window)message.data.l[0];
    auto* peer = peerOf (window);
    if (peer == nullptr)
        return;

    std::optional<juce::Point<int>> position;
    if (const auto known = hooks->positions.find (window); known != hooks->positions.end())
    {
        const auto logical = juce::Desktop::getInstance().getDisplays().physicalToLogical (known->second);
        position = peer->getComponent().getLocalPoint (nullptr, logical);
    }
    const bool takes = XDropAnswers::takesDropAt (peer->getComponent(), position);

    if (status)
    {
        // Bit 1 (send every position) stays: the drag is answered again once nothing blocks the place.
        if (!takes)
        {
            message.data.l[1] &= ~1L;
            message.data.l[4] = (long)None;
        }
        return;
    }

    message.data.l[1] = takes ? 1 : 0;
    message.data.l[2] = (long)(takes ? names.XdndActionCopy : None);
    hooks->positions.erase (window);
}

int nextEvent (::Display* display, XEvent* event)
{
    const auto result = hooks->nextEvent (display, event);
    if (event != nullptr && event->type == ClientMessage && juce::MessageManager::existsAndIsCurrentThread())
        heard (event->xclient);
    return result;
}

Status sendEvent (::Display* display, ::Window target, Bool propagate, long mask, XEvent* event)
{
    if (event != nullptr && event->type == ClientMessage && juce::MessageManager::existsAndIsCurrentThread())
        answering (event->xclient);
    return hooks->sendEvent (display, target, propagate, mask, event);
}
} // namespace

XDropAnswers::XDropAnswers()
{
    jassert (hooks == nullptr);
    // The table is filled when the window system first connects to the display.
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();
    hooks = new Hooks { symbols->xNextEvent, symbols->xSendEvent, {} };
    symbols->xNextEvent = &nextEvent;
    symbols->xSendEvent = &sendEvent;
}

XDropAnswers::~XDropAnswers()
{
    if (hooks == nullptr)
        return;

    if (auto* symbols = juce::X11Symbols::getInstanceWithoutCreating())
    {
        if (symbols->xNextEvent == &nextEvent)
            symbols->xNextEvent = hooks->nextEvent;
        if (symbols->xSendEvent == &sendEvent)
            symbols->xSendEvent = hooks->sendEvent;
    }
    delete std::exchange (hooks, nullptr);
}

bool XDropAnswers::takesDropAt (juce::Component& window, std::optional<juce::Point<int>> position)
{
    if (juce::Component::getNumCurrentlyModalComponents() == 0)
        return true;

    auto* at = position.has_value() ? window.getComponentAt (*position) : nullptr;
    for (auto* c = at != nullptr ? at : &window; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::FileDragAndDropTarget*> (c) != nullptr
            || dynamic_cast<juce::TextDragAndDropTarget*> (c) != nullptr)
            return !c->isCurrentlyBlockedByAnotherModalComponent();
    return false;
}
