// The two servers of bench/run-ipc:
//
//   vt_ipc_bench server <environment file> <email> <password>
//       signs in to the service whose environment file is given, starts the media library manager and the
//       plugin server on a free loopback port, signed in, and prints "port N" once the library's start-up has
//       ended. Serves until its standard input closes.
//   vt_ipc_bench echo <reply file>
//       a bare server on a free loopback port that answers every frame it reads with one frame holding the
//       file's text (the plugin server's own reply to GET_STATE), written as the plugin server writes its
//       replies (one write each, no delay): the transport and the framing without any work. Prints "port N";
//       serves until its standard input closes.
//   vt_ipc_bench json <reply file>
//       a plain C++ server with a common JSON library (nlohmann::ordered_json, from Debian): parses every
//       request frame, builds the reply of the same members and values (the state from the file's "body", copied
//       for every reply as the plugin server builds it anew), writes it as text and sends it in one write. The
//       text is compact (no space after ':' and ','), a few dozen bytes shorter than the plugin server's.
//
// HOME (and the XDG folders) should point at an empty folder: the library and the settings go there.
#include "BenchSession.h"
#include "core/FoldersManager.h"
#include "core/UserSettings.h"
#include "core/VTJson.h"
#include "ipc/IpcFrameReader.h"
#include "ipc/VTIpcServer.h"
#include "library/MediaLibManager.h"
#include "library/UserInfoManager.h"
#include "server/OnlineChecker.h"
#include "server/VTAPI.h"

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
std::atomic<bool> inputClosed { false };

void watchInput()
{
    std::thread ([] {
        std::string line;
        while (std::getline (std::cin, line)) { }
        inputClosed = true;
    }).detach();
}

int fail (const char* what)
{
    std::fprintf (stderr, "vt_ipc_bench: %s\n", what);
    return 1;
}

int runServer (const juce::File& environment, const juce::String& email, const juce::String& password)
{
    std::unique_ptr<juce::PropertiesFile> settings;

    if (!bench::signIn (environment, email, password, settings))
        return fail ("cannot sign in");

    const auto root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Velkora");
    FoldersManager::getInstance()->setUserFolders (email, "LocalEnvironment", root.getFullPathName());
    UserInfoManager::getInstance();

    auto* manager = MediaLibManager::getInstance();
    bench::runUntil ([manager] { return bench::startupEnded (*manager); }, 60000);

    {
        VTIpcServer server;

        if (!server.beginWaitingForSocket (0))
            return fail ("cannot listen");

        server.setSignedIn (true);
        std::printf ("port %d\n", server.getBoundPort());
        std::fflush (stdout);
        bench::runUntil ([] { return inputClosed.load(); }, -1);
    }

    MediaLibManager::deleteInstance();
    UserInfoManager::deleteInstance();
    return 0;
}

void serveEcho (int handle, const std::string& replyFrame)
{
    const int on = 1;
    ::setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
    IpcFrameReader frames;
    std::vector<char> buffer (65536);
    bool open = true;

    // Like the plugin server, one write per reply.
    while (open)
    {
        const auto got = ::recv (handle, buffer.data(), buffer.size(), 0);

        if (got <= 0)
            break;

        frames.feed (buffer.data(), (size_t)got,
                     [&] (juce::MemoryBlock&&)
                     {
                         if (open && ::send (handle, replyFrame.data(), replyFrame.size(), MSG_NOSIGNAL) != (ssize_t)replyFrame.size())
                             open = false;
                     });
    }

    ::close (handle);
}

void appendHeader (std::string& frame, std::uint32_t length)
{
    for (const auto number : { IpcCommon::MAGIC, length })
        for (int shift = 0; shift < 32; shift += 8)
            frame.push_back ((char)((number >> shift) & 0xff));
}

void serveJson (int handle, const nlohmann::ordered_json& state)
{
    const int on = 1;
    ::setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
    IpcFrameReader frames;
    std::vector<char> buffer (65536);
    bool open = true;
    std::int64_t replies = 0;

    while (open)
    {
        const auto got = ::recv (handle, buffer.data(), buffer.size(), 0);

        if (got <= 0)
            break;

        frames.feed (buffer.data(), (size_t)got,
                     [&] (juce::MemoryBlock&& payload)
                     {
                         const auto* text = static_cast<const char*> (payload.getData());
                         const auto request = nlohmann::ordered_json::parse (text, text + payload.getSize(), nullptr, false);

                         if (!open || !request.is_object() || request.value ("type", 0) != 9)
                             return;

                         nlohmann::ordered_json reply;
                         reply["type"] = 9;
                         reply["requestHash"] = request.value ("hash", (std::int64_t)0);
                         reply["body"] = state;
                         reply["hash"] = ++replies;
                         const auto json = reply.dump();
                         std::string frame;
                         frame.reserve (IpcCommon::HEADER_SIZE + json.size());
                         appendHeader (frame, (std::uint32_t)json.size());
                         frame += json;

                         if (::send (handle, frame.data(), frame.size(), MSG_NOSIGNAL) != (ssize_t)frame.size())
                             open = false;
                     });
    }

    ::close (handle);
}

/** Listens on a free loopback port, prints it, and serves each connection on a thread of its own until the
    standard input closes. */
template <typename Serve> int listenAndServe (Serve serve)
{
    const int listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::bind (listener, (sockaddr*)&address, sizeof (address)) != 0 || ::listen (listener, 128) != 0)
        return fail ("cannot listen");

    socklen_t length = sizeof (address);
    ::getsockname (listener, (sockaddr*)&address, &length);
    std::printf ("port %d\n", ntohs (address.sin_port));
    std::fflush (stdout);

    std::thread ([listener, serve] {
        for (;;)
        {
            const int handle = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);

            if (handle < 0)
                return;

            std::thread (serve, handle).detach();
        }
    }).detach();

    while (!inputClosed)
        juce::Thread::sleep (50);

    return 0;
}

int runEcho (const juce::File& replyFile)
{
    const auto text = replyFile.loadFileAsString().trim().toStdString();
    std::string replyFrame;
    appendHeader (replyFrame, (std::uint32_t)text.size());
    replyFrame += text;
    return listenAndServe ([replyFrame] (int handle) { serveEcho (handle, replyFrame); });
}

int runJson (const juce::File& replyFile)
{
    const auto reply = nlohmann::ordered_json::parse (replyFile.loadFileAsString().toStdString(), nullptr, false);

    if (!reply.is_object() || !reply.contains ("body"))
        return fail ("no reply in the file");

    const auto state = reply["body"];
    return listenAndServe ([state] (int handle) { serveJson (handle, state); });
}
} // namespace

int main (int argc, char** argv)
{
    watchInput();

    if (argc == 5 && juce::String (argv[1]) == "server")
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        return runServer (juce::File (juce::String::fromUTF8 (argv[2])), juce::String::fromUTF8 (argv[3]),
                          juce::String::fromUTF8 (argv[4]));
    }

    if (argc == 3 && juce::String (argv[1]) == "echo")
        return runEcho (juce::File (juce::String::fromUTF8 (argv[2])));

    if (argc == 3 && juce::String (argv[1]) == "json")
        return runJson (juce::File (juce::String::fromUTF8 (argv[2])));

    return fail ("usage: vt_ipc_bench server <environment file> <email> <password> | echo <reply file> | json <reply file>");
}
