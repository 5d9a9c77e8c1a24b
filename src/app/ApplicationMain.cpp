#include "app/ApplicationMain.h"

#include <VTVersion.h>

#include <X11/Xlib.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
/** How long a display whose server is there but refuses the connection (all its client places taken, say) is
    tried again before the start gives up. */
constexpr auto busyDisplayWait = std::chrono::seconds (20);

/** Whether something accepts connections on the local stream socket at that address (a name starting with '@'
    is in the abstract namespace). A full queue of connections still waiting counts: the server is there. */
bool acceptsOn (const std::string& address)
{
    sockaddr_un where {};
    where.sun_family = AF_UNIX;

    if (address.size() >= sizeof (where.sun_path))
        return false;

    std::memcpy (where.sun_path, address.data(), address.size());

    if (address[0] == '@')
        where.sun_path[0] = 0;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    const auto length = (socklen_t)(offsetof (sockaddr_un, sun_path) + address.size());
    const bool accepted = ::connect (fd, reinterpret_cast<const sockaddr*> (&where), length) == 0 || errno == EAGAIN;
    ::close (fd);
    return accepted;
}

/** Whether an X server listens on this machine for the display name (":1", ":1.0", "unix:1"): a socket
    left behind by a server that has ended does not count. False for a name that names another host. */
bool localServerListens (const std::string& name)
{
    auto colon = name.rfind (':');

    if (colon == std::string::npos)
        return false;

    const auto host = name.substr (0, colon);

    if (!host.empty() && host != "unix")
        return false;

    const auto number = name.substr (colon + 1, name.find ('.', colon) - colon - 1);

    if (number.empty() || number.find_first_not_of ("0123456789") != std::string::npos)
        return false;

    const auto path = "/tmp/.X11-unix/X" + number;
    return acceptsOn ("@" + path) || acceptsOn (path);
}
} // namespace

int runApplicationMain (int argc, char* argv[], juce::JUCEApplicationBase* (*createApplication)())
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
    {
        std::fprintf (stderr, "%s cannot open the X display: DISPLAY is not set. It needs a graphical session.\n", VT_APP_NAME);
        return 1;
    }

    // A server that is there may refuse a client for a while (every client place taken on a busy display): that
    // display is tried again, for a bounded time. A display without a server ends the start at once.
    const auto deadline = std::chrono::steady_clock::now() + busyDisplayWait;
    auto pause = std::chrono::milliseconds (50);
    bool refused = false;

    for (;;)
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XCloseDisplay (display);
            break;
        }

        if (!localServerListens (name))
        {
            if (refused)
                std::fprintf (stderr, "%s cannot open the X display \"%s\": its server has ended.\n", VT_APP_NAME, name);
            else
                std::fprintf (stderr, "%s cannot open the X display \"%s\". It needs a graphical session.\n", VT_APP_NAME, name);

            return 1;
        }

        refused = true;

        if (std::chrono::steady_clock::now() >= deadline)
        {
            std::fprintf (stderr, "%s cannot open the X display \"%s\": its server refused the connection for %d s.\n",
                          VT_APP_NAME, name, (int)busyDisplayWait.count());
            return 1;
        }

        std::this_thread::sleep_for (pause);
        pause = std::min (pause * 2, std::chrono::milliseconds (1000));
    }

    juce::JUCEApplicationBase::createInstance = createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
