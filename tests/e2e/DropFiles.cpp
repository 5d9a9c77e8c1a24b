// Drops files on the window under a point of the test display as a file manager does, over the XDND protocol
// (version 5, or the target's own when lower): enter, positions until the target answers, drop, the selection's "text/uri-list"
// handed over, and the target's "finished" awaited:
//     vt_e2e_drop [--hover] X Y PATH...
// With --hover the drag only passes over the point and leaves again (no drop): the target's answers alone.
// Each answer of the target is awaited for at most VT_E2E_DROP_ANSWER_SECONDS (30 unless set); the time each took is
// written to the standard output ("answer N ms").
// Exit code 0 when the target took the drop (or, hovering, accepted every position), 1 when it refused it, 2 on a
// usage or protocol failure, 3 when the target did not answer in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/select.h>

namespace
{
struct Atoms
{
    explicit Atoms (Display* display)
    {
        aware = XInternAtom (display, "XdndAware", False);
        enter = XInternAtom (display, "XdndEnter", False);
        position = XInternAtom (display, "XdndPosition", False);
        status = XInternAtom (display, "XdndStatus", False);
        leave = XInternAtom (display, "XdndLeave", False);
        drop = XInternAtom (display, "XdndDrop", False);
        finished = XInternAtom (display, "XdndFinished", False);
        selection = XInternAtom (display, "XdndSelection", False);
        actionCopy = XInternAtom (display, "XdndActionCopy", False);
        uriList = XInternAtom (display, "text/uri-list", False);
    }

    Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, uriList;
};

std::string fileUri (const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path)
    {
        if (std::isalnum (c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += (char)c;
        else
        {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

/** The XDND version the window says it speaks (its XdndAware property), 0 when it takes no drops. */
long awareVersion (Display* display, Window window, const Atoms& atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long version = 0;
    if (XGetWindowProperty (display, window, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &remaining, &data)
            == Success
        && type != None && count > 0 && format == 32)
        version = *reinterpret_cast<long*> (data);
    if (data != nullptr)
        XFree (data);
    return version;
}

/** The window that takes drops at the point: the deepest window under it that says it is XDND-aware. */
Window findTarget (Display* display, Window root, int x, int y, const Atoms& atoms)
{
    Window target = None, current = root;
    while (current != None)
    {
        if (current != root && awareVersion (display, current, atoms) > 0)
            target = current;
        int childX = 0, childY = 0;
        Window child = None;
        if (!XTranslateCoordinates (display, root, current, x, y, &childX, &childY, &child))
            break;
        current = child;
    }
    return target;
}

void sendMessage (Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent (display, target, False, NoEventMask, &event);
    XFlush (display);
}

/** Hands the file list to a target that asks for it ("text/uri-list"); refuses other types. The target may ask
    while the drag is still moving (to decide whether it wants the files) as well as after the drop. */
bool answerSelectionRequest (Display* display, const XSelectionRequestEvent& request, const Atoms& atoms, const std::string& uris)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    bool handedOver = false;
    if (request.target == atoms.uriList)
    {
        const Atom property = request.property != None ? request.property : request.target;
        XChangeProperty (display, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (uris.data()), (int)uris.size());
        reply.xselection.property = property;
        handedOver = true;
    }
    XSendEvent (display, request.requestor, False, NoEventMask, &reply);
    XFlush (display);
    return handedOver;
}

/** The next event, waiting at most until the deadline; false when none came. */
bool nextEvent (Display* display, std::chrono::steady_clock::time_point deadline, XEvent& event)
{
    while (XPending (display) == 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds> (deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int fd = ConnectionNumber (display);
        fd_set set;
        FD_ZERO (&set);
        FD_SET (fd, &set);
        timeval timeout { (time_t)(left.count() / 1000000), (suseconds_t)(left.count() % 1000000) };
        select (fd + 1, &set, nullptr, nullptr, &timeout);
    }
    XNextEvent (display, &event);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    int first = 1;
    const bool hover = argc > 1 && std::string (argv[1]) == "--hover";
    if (hover)
        ++first;
    if (argc < first + 3)
    {
        std::fprintf (stderr, "usage: %s [--hover] X Y PATH...\n", argv[0]);
        return 2;
    }
    const int x = std::atoi (argv[first]), y = std::atoi (argv[first + 1]);
    std::string uris;
    for (int i = first + 2; i < argc; ++i)
        uris += fileUri (argv[i]) + "\r\n";
    const char* limitText = std::getenv ("VT_E2E_DROP_ANSWER_SECONDS");
    const auto answerTime = std::chrono::seconds (limitText != nullptr && std::atoi (limitText) > 0 ? std::atoi (limitText) : 30);

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;
    const Atoms atoms (display);
    const Window root = DefaultRootWindow (display);
    const Window source = XCreateSimpleWindow (display, root, -10, -10, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, atoms.selection, source, CurrentTime);

    const Window target = findTarget (display, root, x, y, atoms);
    if (target == None)
    {
        std::fprintf (stderr, "no XDND-aware window at %d,%d\n", x, y);
        XCloseDisplay (display);
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    const auto millisecondsSince = [] (Clock::time_point since)
    { return (long long)std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - since).count(); };

    // As a file manager does: the lower of its own version (5) and the one the target speaks.
    const long version = std::min (5L, awareVersion (display, target, atoms));
    sendMessage (display, target, atoms.enter, (long)source, version << 24, (long)atoms.uriList, None, None);
    // A drag comes from a little away and ends on the point, as a hand's does. Each position is answered by a status
    // (the target answers the enter with one too, taken by the first position's wait: statuses come in order).
    const int steps[][2] = { { x - 20, y - 10 }, { x - 5, y - 2 }, { x, y } };
    bool accepted = true;
    int number = 0;
    for (const auto& step : steps)
    {
        ++number;
        const auto asked = Clock::now();
        sendMessage (display, target, atoms.position, (long)source, 0, ((long)step[0] << 16) | (step[1] & 0xffff), CurrentTime,
                     (long)atoms.actionCopy);
        bool answered = false;
        XEvent event {};
        while (!answered && nextEvent (display, asked + answerTime, event))
        {
            if (event.type == SelectionRequest)
                answerSelectionRequest (display, event.xselectionrequest, atoms, uris);
            else if (event.type == ClientMessage && event.xclient.message_type == atoms.status)
            {
                answered = true;
                accepted = accepted && (event.xclient.data.l[1] & 1) != 0;
            }
        }
        if (!answered)
        {
            sendMessage (display, target, atoms.leave, (long)source, 0, 0, 0, 0);
            std::fprintf (stderr, "the target did not answer position %d within %lld s\n", number, (long long)answerTime.count());
            XCloseDisplay (display);
            return 3;
        }
        std::printf ("answer %lld ms\n", millisecondsSince (asked));
    }
    if (!accepted || hover)
    {
        sendMessage (display, target, atoms.leave, (long)source, 0, 0, 0, 0);
        if (!accepted)
            std::fprintf (stderr, "the target refused the drop\n");
        XCloseDisplay (display);
        return accepted ? 0 : 1;
    }

    const auto dropped = Clock::now();
    sendMessage (display, target, atoms.drop, (long)source, 0, CurrentTime, 0, 0);
    bool handedOver = false;
    XEvent event {};
    while (nextEvent (display, dropped + answerTime, event))
    {
        if (event.type == SelectionRequest)
            handedOver = answerSelectionRequest (display, event.xselectionrequest, atoms, uris) || handedOver;
        else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished)
        {
            std::printf ("finished %lld ms\n", millisecondsSince (dropped));
            XCloseDisplay (display);
            return handedOver ? 0 : 1;
        }
    }
    std::fprintf (stderr, handedOver ? "no XdndFinished from the target\n" : "the target never asked for the files\n");
    XCloseDisplay (display);
    // Older targets do not send XdndFinished: the files were handed over all the same.
    return handedOver ? 0 : 3;
}
